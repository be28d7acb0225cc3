// The frame's label list with the embedded fonts: raster caching, drawing order and
// styles, overflow with its single warning, and overlay-only frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_internals.h"
#include "sim_core/log.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/frame/labels.h"

namespace sim_render::frame::labels {
namespace {

using sim_render::label_atlas::mesh::LabelVertex;

constexpr float kWidth = 1280.0f;
constexpr float kHeight = 720.0f;

struct Fixture {
  sim_core::sim::SimState sim;
  sim_core::camera::Camera camera = sim.camera;
  LabelCaches caches;

  FrameInput input() const { return FrameInput{.scene = {sim, camera}}; }
};

std::vector<uint32_t> styles(const std::vector<LabelVertex>& vertices, size_t from, size_t count) {
  std::vector<uint32_t> out;
  for (size_t i = from; i < from + count && i < vertices.size(); i += 6) out.push_back(vertices[i].style);
  return out;
}

TEST(FrameLabels, RastersAreMadeOnlyWhenTheirKeysChange) {
  Fixture f;
  const FrameInput input = f.input();
  const FrameLabels first = assemble_frame_labels(f.caches, input, kWidth, kHeight);
  // Coordinate label + ten slot icons + two history icons.
  EXPECT_EQ(first.rasterized, 13u);
  EXPECT_GT(first.vertex_count, first.split);
  EXPECT_EQ(first.split, 6u);

  EXPECT_EQ(assemble_frame_labels(f.caches, input, kWidth, kHeight).rasterized, 0u);
  // A move inside the same cell keeps the coordinate label; another cell remakes it.
  f.camera.centre = {0.9f, -0.9f};
  EXPECT_EQ(assemble_frame_labels(f.caches, f.input(), kWidth, kHeight).rasterized, 0u);
  f.camera.centre = {1.1f, -0.9f};
  EXPECT_EQ(assemble_frame_labels(f.caches, f.input(), kWidth, kHeight).rasterized, 1u);
  // A window 8 logical pixels taller is another height bucket: every icon again.
  EXPECT_EQ(assemble_frame_labels(f.caches, f.input(), kWidth, kHeight + 8).rasterized, 12u);
  // The running state changes the slot icons only.
  FrameInput running = f.input();
  running.toolbox.running = true;
  EXPECT_EQ(assemble_frame_labels(f.caches, running, kWidth, kHeight + 8).rasterized, 10u);
  // A steady frame repacks from the top-left corner; only the packed band is uploaded.
  f.caches.atlas.dirty.reset();
  assemble_frame_labels(f.caches, running, kWidth, kHeight + 8);
  ASSERT_TRUE(f.caches.atlas.dirty);
  EXPECT_EQ(f.caches.atlas.dirty->y, 0u);
  EXPECT_LT(f.caches.atlas.dirty->h, 256u);
}

TEST(FrameLabels, ToolboxLabelsFollowTheCoordinateLabelInDrawingOrder) {
  Fixture f;
  FrameInput input = f.input();
  input.toolbox.metal_bridge = true;
  input.toolbox.can_undo = false;
  input.toolbox.can_redo = true;
  const FrameLabels labels = assemble_frame_labels(f.caches, input, kWidth, kHeight);
  const std::vector<LabelVertex>& v = f.caches.vertex_list;
  ASSERT_EQ(labels.vertex_count, v.size());
  EXPECT_EQ(v[0].style, 1u);
  EXPECT_FLOAT_EQ(v[0].alpha, 0.7f);
  // Slots 0 and 1 plain; slots 2..5 each an outline of four quads then the icon, slot 2
  // in the Metal Bridge colour; slot 6 has no glyph; slots 7, 8, 9 (Blocks); undo, redo.
  const std::vector<uint32_t> expected = {2, 2, 3, 3, 3, 3, 4, 3, 3, 3, 3, 2, 3, 3,
                                          3, 3, 2, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2};
  EXPECT_EQ(styles(v, labels.split, v.size() - labels.split), expected);
  const size_t undo = v.size() - 12;
  EXPECT_FLOAT_EQ(v[undo].alpha, 0.45f);
  EXPECT_FLOAT_EQ(v[undo + 6].alpha, 1.0f);
  EXPECT_FLOAT_EQ(v[labels.split + 6 * 2].alpha, 0.9f);  // outline
}

TEST(FrameLabels, TooltipSettingsAndAHiddenToolbox) {
  Fixture f;
  FrameInput input = f.input();
  input.toolbox.tooltip = toolbox::ToolboxHit::tool_item(toolbox::ToolKind::Metal);
  input.toolbox.settings_open = true;
  input.toolbox.run_speed_label = "10\u00d7";
  const FrameLabels shown = assemble_frame_labels(f.caches, input, kWidth, kHeight);
  // After the 27 icon quads: the tooltip, then five outlined settings labels.
  const std::vector<uint32_t> tail = styles(f.caches.vertex_list, shown.split + 27 * 6, 26 * 6);
  EXPECT_EQ(tail,
            (std::vector<uint32_t>{1, 3, 3, 3, 3, 1, 3, 3, 3, 3, 1, 3, 3, 3, 3, 1, 3, 3, 3, 3, 1, 3, 3, 3, 3, 1}));
  EXPECT_EQ(shown.vertex_count, shown.split + (27 + 26) * 6);

  // The speed's label follows the speed: only the menu's labels are made again.
  const uint64_t made = f.caches.hud.rasterizations;
  input.toolbox.run_speed_label = "Fastest";
  assemble_frame_labels(f.caches, input, kWidth, kHeight);
  EXPECT_EQ(f.caches.hud.rasterizations, made + toolbox::kSettingsItemCount);

  // Without the toolbox only the coordinate label is drawn.
  input.toolbox.opacity = 0.0f;
  const FrameLabels hidden = assemble_frame_labels(f.caches, input, kWidth, kHeight);
  EXPECT_EQ(hidden.vertex_count, 6u);
}

TEST(FrameLabels, OverflowRefillsOnceAndWarnsOncePerProcess) {
  std::vector<std::string> warnings;
  const sim_core::log::Sink previous = sim_core::log::set_sink([&](const sim_core::log::Record& r) {
    if (r.target == "sim_render::frame::labels") warnings.emplace_back(r.message);
  });
  const bool warned_before = atlas_clip_warned();

  Fixture f;
  // Far wider than the atlas at any font: never fits.
  const std::vector<OverlayText> texts = {{std::string(120, 'W'), 0, 0, 40, 1}, {"fits", 10, 300, 20, 1}};
  FrameInput input = f.input();
  input.overlay.texts = texts;
  const FrameLabels first = assemble_frame_labels(f.caches, input, kWidth, kHeight);
  const FrameLabels second = assemble_frame_labels(f.caches, input, kWidth, kHeight);
  EXPECT_TRUE(first.clipped);
  EXPECT_TRUE(second.clipped);
  // What fits is still drawn: the last quad is the "fits" line at its corner.
  EXPECT_EQ(f.caches.vertex_list[first.vertex_count - 6].pos[1], 300.0f);
  EXPECT_EQ(f.caches.vertex_list[first.vertex_count - 6].style, 1u);

  sim_core::log::set_sink(previous);
  if (warned_before) {
    EXPECT_TRUE(warnings.empty());
  } else {
    EXPECT_EQ(warnings,
              std::vector<std::string>{"label atlas clipped: requested content exceeded cache capacity 2048x2048 px"});
  }
  EXPECT_TRUE(atlas_clip_warned());
}

TEST(FrameLabels, BoardLabelsStayInTheAtlasAndDrawBeneathTheToolbox) {
  Fixture f;
  std::vector<OverlayText> ports = {{"A", 100, 200, 12, 1}, {"OUT", 300, 200, 12, 1}, {"A", 500, 240, 12, 1}};
  FrameInput input = f.input();
  input.board_labels = ports;
  const FrameLabels first = assemble_frame_labels(f.caches, input, kWidth, kHeight);
  // The heads-up labels (coordinate, ten slot icons, two history icons) and each text once.
  EXPECT_EQ(first.rasterized, 13u + 2u);
  // Beneath the toolbox with the coordinate label, in list order, text style.
  ASSERT_EQ(first.split, 6u * 4);
  const std::vector<LabelVertex> board(f.caches.vertex_list.begin(), f.caches.vertex_list.begin() + 18);
  EXPECT_EQ(board[0].pos[0], 100.0f);
  EXPECT_EQ(board[6].pos[0], 300.0f);
  EXPECT_EQ(board[12].pos[1], 240.0f);
  EXPECT_EQ(board[12].uv[0], board[0].uv[0]);
  EXPECT_EQ(styles(board, 0, 18), (std::vector<uint32_t>{1, 1, 1}));
  const uint32_t kept_top = f.caches.atlas.kept_top;
  EXPECT_LT(kept_top, f.caches.atlas.height);

  // A steady frame rasterises nothing and writes no kept texel: what is uploaded lies
  // above the kept shelves.
  f.caches.atlas.dirty.reset();
  const FrameLabels steady = assemble_frame_labels(f.caches, input, kWidth, kHeight);
  EXPECT_EQ(steady.rasterized, 0u);
  ASSERT_TRUE(f.caches.atlas.dirty);
  EXPECT_LE(f.caches.atlas.dirty->y + f.caches.atlas.dirty->h, kept_top);
  EXPECT_EQ(f.caches.vertex_list[0].uv[0], board[0].uv[0]);

  // Moved labels keep their texels; a new text is written onto the kept shelves.
  ports[0].x = 130;
  ports.push_back({"B", 700, 200, 12, 1});
  input.board_labels = ports;
  f.caches.atlas.dirty.reset();
  const FrameLabels moved = assemble_frame_labels(f.caches, input, kWidth, kHeight);
  EXPECT_EQ(moved.rasterized, 1u);
  EXPECT_EQ(moved.split, 6u * 5);
  EXPECT_EQ(f.caches.vertex_list[0].pos[0], 130.0f);
  EXPECT_EQ(f.caches.vertex_list[0].uv[0], board[0].uv[0]);
  ASSERT_TRUE(f.caches.atlas.dirty);
  EXPECT_GT(f.caches.atlas.dirty->y + f.caches.atlas.dirty->h, kept_top);
}

TEST(FrameLabels, FullKeptShelvesAreEmptiedOnceThenWhatDoesNotFitIsLeftOut) {
  Fixture f;
  // Labels about 1,800 x 70 texels, one to a shelf: two dozen fill the atlas.
  const auto wide_labels = [](const std::string& prefix, size_t count) {
    std::vector<OverlayText> out;
    for (size_t i = 0; i < count; ++i) out.push_back({prefix + std::to_string(i) + std::string(36, 'M'), 0, 0, 40, 1});
    return out;
  };
  const std::vector<OverlayText> first_set = wide_labels("A", 18);
  const std::vector<OverlayText> second_set = wide_labels("B", 18);
  FrameInput input = f.input();
  input.board_labels = first_set;
  EXPECT_FALSE(assemble_frame_labels(f.caches, input, kWidth, kHeight).clipped);
  // Another screen of labels does not fit beside the first: the shelves are emptied and
  // refilled with this frame's labels only.
  const uint64_t generation = f.caches.atlas.kept_generation;
  input.board_labels = second_set;
  const FrameLabels second = assemble_frame_labels(f.caches, input, kWidth, kHeight);
  EXPECT_FALSE(second.clipped);
  EXPECT_EQ(f.caches.atlas.kept_generation, generation + 1);
  EXPECT_EQ(second.split, 6u * 19);
  // More than the atlas holds at once: what fits is drawn, the rest left out.
  const std::vector<OverlayText> too_many = wide_labels("C", 60);
  input.board_labels = too_many;
  const FrameLabels third = assemble_frame_labels(f.caches, input, kWidth, kHeight);
  EXPECT_TRUE(third.clipped);
  EXPECT_GT(third.split, 6u * 2);
  EXPECT_LT(third.split, 6u * 61);
}

TEST(FrameLabels, OverlayOnlyFrameHoldsJustTheOverlayText) {
  Fixture f;
  const std::vector<OverlayTextBlock> blocks = {{"Switch to landscape mode to play.", 0, 0, 0, 300, 600, 20, 1, kWrapOn,
                                                 align_value(HorizontalAlign::Centre),
                                                 align_value(VerticalAlign::Middle)}};
  Overlay overlay;
  overlay.text_blocks = blocks;
  const FrameLabels labels = assemble_overlay_only_labels(f.caches, overlay);
  EXPECT_EQ(labels.split, 0u);
  EXPECT_FALSE(labels.clipped);
  // Wrapped into a few lines inside 300 pixels, each one quad, all text style.
  EXPECT_GE(labels.vertex_count, 12u);
  EXPECT_EQ(labels.vertex_count % 6, 0u);
  for (const LabelVertex& vertex : f.caches.vertex_list) {
    EXPECT_EQ(vertex.style, 1u);
    EXPECT_GE(vertex.pos[0], 0.0f);
    EXPECT_LE(vertex.pos[0], 300.0f);
  }
  EXPECT_EQ(f.caches.hud.rasterizations, 0u);
}

}  // namespace
}  // namespace sim_render::frame::labels
