#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim_core/board/json.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/grid/colors.h"
#include "sim_render/grid/grid_vertex.h"

namespace sim_render::grid::testing {

// An axis-aligned rectangle as the builders push it: [x0, x1] x [y0, y1] in one colour.
struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Rgba color;
};

// Centre and half-size, a shorter way to write squares around a point.
inline Rect square(float cx, float cy, float half, Rgba color) {
  return {cx - half, cy - half, cx + half, cy + half, color};
}

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "[" << r.x0 << ", " << r.x1 << "] x [" << r.y0 << ", " << r.y1 << "] " << r.color;
}

// Reads a mesh back as rectangles: six vertices per quad, corners top-left, top-right,
// bottom-right / top-left, bottom-right, bottom-left, one colour. Fails the test on any
// other layout.
inline std::vector<Rect> rects_of(const GridMesh& mesh) {
  std::vector<Rect> rects;
  EXPECT_EQ(mesh.size() % 6, 0u);
  for (size_t i = 0; i + 6 <= mesh.size(); i += 6) {
    const GridVertex* v = &mesh[i];
    Rect r{v[0].pos[0],
           v[2].pos[1],
           v[2].pos[0],
           v[0].pos[1],
           {v[0].color[0], v[0].color[1], v[0].color[2], v[0].color[3]}};
    const bool layout = v[1].pos[0] == r.x1 && v[1].pos[1] == r.y1 && v[3].pos[0] == r.x0 && v[3].pos[1] == r.y1 &&
                        v[4].pos[0] == r.x1 && v[4].pos[1] == r.y0 && v[5].pos[0] == r.x0 && v[5].pos[1] == r.y0;
    EXPECT_TRUE(layout) << "quad " << i / 6 << " is not an axis-aligned rectangle";
    for (int k = 1; k < 6; ++k) {
      for (int c = 0; c < 4; ++c) EXPECT_EQ(v[k].color[c], v[0].color[c]) << "quad " << i / 6;
    }
    rects.push_back(r);
  }
  return rects;
}

inline void expect_color_near(const Rgba& actual, const Rgba& expected, const std::string& where) {
  EXPECT_NEAR(actual.r, expected.r, 1e-6f) << where;
  EXPECT_NEAR(actual.g, expected.g, 1e-6f) << where;
  EXPECT_NEAR(actual.b, expected.b, 1e-6f) << where;
  EXPECT_NEAR(actual.a, expected.a, 1e-6f) << where;
}

// Rectangles equal up to float rounding of the coordinates, in order.
inline void expect_rects(const GridMesh& mesh, const std::vector<Rect>& expected) {
  const std::vector<Rect> actual = rects_of(mesh);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    const std::string where = "rect " + std::to_string(i) + ": " + ::testing::PrintToString(actual[i]);
    EXPECT_NEAR(actual[i].x0, expected[i].x0, 1e-5f) << where;
    EXPECT_NEAR(actual[i].y0, expected[i].y0, 1e-5f) << where;
    EXPECT_NEAR(actual[i].x1, expected[i].x1, 1e-5f) << where;
    EXPECT_NEAR(actual[i].y1, expected[i].y1, 1e-5f) << where;
    expect_color_near(actual[i].color, expected[i].color, where);
  }
}

// A simulation state holding the board of a board file; running and settled when asked.
inline sim_core::sim::SimState sim_with_board(const std::string& json, bool running) {
  auto board = sim_core::board::from_json(json);
  sim_core::sim::SimState sim;
  if (!board) {
    ADD_FAILURE() << board.error().message();
    return sim;
  }
  std::vector<sim_core::sim::Command> commands;
  commands.emplace_back(sim_core::sim::commands::LoadBoard{std::move(*board)});
  if (running) commands.emplace_back(sim_core::sim::commands::SetPaused{false});
  sim_core::sim::apply_commands(sim, std::move(commands));
  return sim;
}

}  // namespace sim_render::grid::testing
