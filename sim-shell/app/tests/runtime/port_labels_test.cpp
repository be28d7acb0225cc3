#include "sim_shell/runtime/port_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_core/camera/perspective.h"

namespace sim_shell::runtime {
namespace {

using sim_core::board::Board;
using sim_core::board::Port;
using sim_core::board::PortKind;
using sim_core::board::TraceStep;
using sim_render::frame::OverlayText;

constexpr float kWidth = 1280.0f;
constexpr float kHeight = 720.0f;

Board ports(const std::vector<std::pair<sim_core::cell::Cell, std::string>>& labelled) {
  Board board;
  for (const auto& [cell, label] : labelled) {
    board.paint_metal_trace(TraceStep{cell, 0});
    board.set_port(cell, Port{.kind = PortKind::Input, .label = label});
  }
  return board;
}

std::vector<std::string> labels_at(const Board& board, float zoom, sim_core::camera::Vec2 centre = {0, 0}) {
  sim_core::camera::Camera camera;
  camera.zoom = zoom;
  camera.centre = centre;
  std::vector<OverlayText> texts;
  append_port_labels(board, camera, kWidth, kHeight, 1.0f, texts);
  std::vector<std::string> shown;
  for (const OverlayText& text : texts) shown.push_back(text.text);
  return shown;
}

TEST(PortLabels, ALabelSitsBesideItsPortWhileTheZoomLeavesRoom) {
  const Board board = ports({{{0, 0}, "A"}, {{3, 1}, "OUT"}, {{1, -1}, ""}});
  EXPECT_EQ(labels_at(board, sim_core::camera::kResetZoom), (std::vector<std::string>{"A", "OUT"}));

  sim_core::camera::Camera camera;
  std::vector<OverlayText> texts;
  append_port_labels(board, camera, kWidth, kHeight, 1.0f, texts);
  ASSERT_EQ(texts.size(), 2u);
  // Right of the port's centre, vertically centred on it.
  const sim_core::camera::Vec2 port =
      sim_core::camera::perspective::project_world_to_screen(camera, kWidth, kHeight, 0.0f, 0.0f);
  EXPECT_GT(texts[0].x, port.x);
  EXPECT_NEAR(texts[0].y + 0.5f * texts[0].font_size, port.y, 2.0f);

  // Zoomed out until a cell is smaller than a label's line: no labels at all.
  EXPECT_TRUE(labels_at(board, kMinLabelCellPixels / 2.0f - 0.5f).empty());
  EXPECT_EQ(labels_at(board, kMinLabelCellPixels / 2.0f).size(), 2u);
}

TEST(PortLabels, OnlyPortsOnScreenAreLabelledAndAtMostTheCap) {
  const Board far = ports({{{0, 0}, "HERE"}, {{5000, 5000}, "FAR"}});
  EXPECT_EQ(labels_at(far, sim_core::camera::kResetZoom), (std::vector<std::string>{"HERE"}));
  // The camera follows: centred on the far port, only that one shows.
  EXPECT_EQ(labels_at(far, sim_core::camera::kResetZoom, {10000.0f, 10000.0f}), (std::vector<std::string>{"FAR"}));

  std::vector<std::pair<sim_core::cell::Cell, std::string>> many;
  for (int32_t i = 0; i < 2000; ++i) many.push_back({{i % 50 - 25, i / 50 - 20}, "P"});
  EXPECT_EQ(labels_at(ports(many), kMinLabelCellPixels / 2.0f).size(), kMaxPortLabels);
}

}  // namespace
}  // namespace sim_shell::runtime
