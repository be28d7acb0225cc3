// The CPU side of frame encoding: when the grid mesh cache rebuilds what, the per-frame
// meshes of a frame input, the grid view matrix and how surface acquisitions are read.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "render_internals.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/frame/frame_meshes.h"
#include "sim_render/frame/grid_mesh_cache.h"
#include "sim_render/frame/grid_view.h"
#include "sim_render/grid/mesh.h"
#include "sim_render/grid/overview.h"
#include "sim_render/grid/visible_cells.h"

namespace sim_render::frame {
namespace {

using sim_core::cell::Cell;
using sim_core::sim::SimState;
namespace cell = sim_core::cell;
namespace edits = sim_core::board::edits;
namespace commands = sim_core::sim::commands;

// Viewport in pixels shared by the cache and frame mesh tests; the view matrix test passes its own
// size.
constexpr float kWidth = 320.0f;
constexpr float kHeight = 240.0f;

// Paints through the command path instead of writing to the board, so the board revision that the
// cache keys on moves as it does for an edit.
void paint_metal(SimState& sim, std::vector<sim_core::board::TraceStep> steps) {
  std::vector<sim_core::sim::Command> list;
  list.emplace_back(commands::ApplyEdits{{edits::PaintMetalTrace{std::move(steps)}}});
  sim_core::sim::apply_commands(sim, std::move(list));
}

// A short horizontal metal trace through the origin, seen from the reset camera.
SimState small_board() {
  SimState sim;
  // Neighbouring steps name each other: (-1, 0) points east and (0, 0) points back west. A mask of
  // 0, used by later tests, paints a cell joined to no neighbour.
  paint_metal(sim, {{{-1, 0}, cell::kEast}, {{0, 0}, cell::kEast | cell::kWest}, {{1, 0}, cell::kWest}});
  return sim;
}

// Everything but the scene stays at its default, which gives the frame without editor state that
// the tests below add to.
FrameInput input_for(const SimState& sim, const sim_core::camera::Camera& camera) {
  return FrameInput{.scene = {sim, camera}};
}

// One cache and one set of inputs run through the whole table, so each step is judged against what
// the earlier ones left behind. In the expected pairs the first flag stands for the background and
// the second for the content.
TEST(GridMeshCache, RebuildsOnlyWhatItsKeysSayChanged) {
  SimState sim = small_board();
  sim_core::camera::Camera camera = sim.camera;
  float width = kWidth;
  GridMeshCache cache;
  // A cache that was never filled must build both parts. The two checks after it make sure that
  // the later comparisons are not between empty meshes.
  ASSERT_EQ(refresh_grid_mesh_cache(cache, sim, camera, width, kHeight), (GridMeshRefresh{true, true}));
  ASSERT_FALSE(cache.background.empty());
  ASSERT_FALSE(cache.content.empty());

  // apply is a plain function pointer, so the lambdas in the table can't capture anything; they
  // change the test's state through the references they are given.
  struct Step {
    const char* change;
    void (*apply)(SimState&, sim_core::camera::Camera&, float&);
    GridMeshRefresh expected;
  };
  // The tiny pan and zoom must stay below the resolution of the keys, and the 0.01 steps above it.
  // Changes are not undone between rows, so further tiny steps would add up and could cross a
  // rounding boundary.
  const Step steps[] = {
      {"nothing", [](SimState&, sim_core::camera::Camera&, float&) {}, {false, false}},
      {"pan by 0.00004",
       [](SimState&, sim_core::camera::Camera& c, float&) { c.centre.x += 0.00004f; },
       {false, false}},
      {"zoom by 0.0004", [](SimState&, sim_core::camera::Camera& c, float&) { c.zoom += 0.0004f; }, {false, false}},
      {"animation state only",
       [](SimState&, sim_core::camera::Camera& c, float&) {
         // These fields steer the camera's motion but don't alter the view of this frame, which
         // depends on centre and zoom, so they must not cause a rebuild.
         c.zoom_target = 40.0f;
         c.pan_velocity = {3.0f, 1.0f};
       },
       {false, false}},
      {"live levels",
       [](SimState& s, sim_core::camera::Camera&, float&) { s.electrical.advance_live_revision(); },
       {false, true}},
      {"pan by 0.01", [](SimState&, sim_core::camera::Camera& c, float&) { c.centre.y += 0.01f; }, {true, true}},
      {"zoom by 0.01", [](SimState&, sim_core::camera::Camera& c, float&) { c.zoom += 0.01f; }, {true, true}},
      {"window width", [](SimState&, sim_core::camera::Camera&, float& w) { w += 10.0f; }, {true, true}},
      {"edit far outside the view",
       [](SimState& s, sim_core::camera::Camera&, float&) {
         // The cell is out of sight, yet both parts rebuild: the keys hold the revision of the
         // whole board, not which cells an edit touched.
         paint_metal(s, {{{5000, 5000}, 0}});
       },
       {true, true}},
      {"nothing again", [](SimState&, sim_core::camera::Camera&, float&) {}, {false, false}},
  };
  for (const Step& step : steps) {
    step.apply(sim, camera, width);
    EXPECT_EQ(refresh_grid_mesh_cache(cache, sim, camera, width, kHeight), step.expected) << step.change;
    // Whatever was reused or rebuilt matches a fresh build for the current inputs
    // (the keys quantise the camera, so the fresh build uses the cache's own cells).
    EXPECT_EQ(cache.keys, grid::grid_mesh_keys(camera, width, kHeight, sim.board.revision())) << step.change;
    // The fresh content is compared by vertex count; that the cache is current with the live
    // levels is checked through key_live_revision below.
    grid::GridMesh content;
    grid::mesh::build_cell_content_fill(cache.visible_cells, sim, content);
    ASSERT_EQ(content.size(), cache.content.size()) << step.change;
    EXPECT_EQ(cache.key_live_revision, sim.electrical.live_revision) << step.change;
  }
}

// Zoomed out past the cells the cache holds the overview: no visible-cell list, the
// board's extent as background, and a picture that follows the live levels and edits
// (also an edit made while the cells were shown).
TEST(GridMeshCache, FarOutItHoldsTheOverviewPicture) {
  SimState sim = small_board();
  sim_core::camera::Camera camera = sim.camera;
  GridMeshCache cache;
  refresh_grid_mesh_cache(cache, sim, camera, kWidth, kHeight);
  // The cache has to hold cells first, so that the zoom below tests the switch to the overview and
  // not a first fill.
  ASSERT_FALSE(cache.visible_cells.empty());

  // At one pixel per world unit, and with cell centres two units apart, the 320 x 240 view spans
  // about 160 x 120 cells.
  camera.zoom = camera.zoom_target = 1.0f;
  EXPECT_EQ(refresh_grid_mesh_cache(cache, sim, camera, kWidth, kHeight), (GridMeshRefresh{true, true}));
  EXPECT_TRUE(cache.visible_cells.empty());
  EXPECT_EQ(cache.background.size(), 6u);  // one quad: the board's extent
  grid::GridMesh picture;
  grid::overview::build_overview_fill(sim, sim.board.cells().occupied_extent(), camera, kWidth, kHeight, picture);
  EXPECT_EQ(cache.content.size(), picture.size());
  ASSERT_FALSE(cache.content.empty());

  // New live levels recolour the picture but leave the board's extent alone, so only the content
  // is rebuilt.
  sim.electrical.advance_live_revision();
  EXPECT_EQ(refresh_grid_mesh_cache(cache, sim, camera, kWidth, kHeight), (GridMeshRefresh{false, true}));

  // An edit while the cells are shown, then back out: the extent is the new board's.
  sim_core::camera::Camera near = sim.camera;
  refresh_grid_mesh_cache(cache, sim, near, kWidth, kHeight);
  paint_metal(sim, {{{30, 20}, 0}});
  // This refresh brings the cache up to date with the edit while the cells are shown. The switch
  // back out must therefore not rely on a changed board revision to find the new extent.
  refresh_grid_mesh_cache(cache, sim, near, kWidth, kHeight);
  refresh_grid_mesh_cache(cache, sim, camera, kWidth, kHeight);
  ASSERT_TRUE(cache.board_extent.has_value());
  // The first trace ends at cell (1, 0), so the new cell alone sets both maxima.
  EXPECT_EQ(cache.board_extent->max, (Cell{30, 20}));
  const std::vector<grid::GridVertex> quad(cache.background.begin(), cache.background.end());
  // Cell 30 is centred at 2 * 30 = 60 world units, so a quad that covers the whole cell has to end
  // beyond 60. Vertex 1 lies on its right-hand side.
  EXPECT_GT(quad[1].pos[0], 60.0f);  // the extent quad reaches past cell 30
}

TEST(GridMeshCache, RebuildsRefillTheKeptListsWithoutReallocating) {
  const SimState sim = small_board();
  sim_core::camera::Camera a = sim.camera;
  sim_core::camera::Camera b = sim.camera;
  // The second view has to differ by more than the keys' resolution, or switching between the two
  // would rebuild nothing.
  b.centre = {7.3f, -2.1f};
  GridMeshCache cache;
  refresh_grid_mesh_cache(cache, sim, a, kWidth, kHeight);
  refresh_grid_mesh_cache(cache, sim, b, kWidth, kHeight);
  // The addresses are taken only after both views were built once, when each list has grown to the
  // larger of the two sizes. Taken earlier, a legitimate first growth would fail the test.
  const auto* cells = cache.visible_cells.data();
  const auto* background = cache.background.data();
  const auto* content = cache.content.data();
  for (int i = 0; i < 3; ++i) {
    // Swapping views makes each refresh a real rebuild, so the unchanged addresses below are not
    // just the result of a cache hit.
    EXPECT_EQ(refresh_grid_mesh_cache(cache, sim, a, kWidth, kHeight), (GridMeshRefresh{true, true}));
    EXPECT_EQ(refresh_grid_mesh_cache(cache, sim, b, kWidth, kHeight), (GridMeshRefresh{true, true}));
    EXPECT_EQ(cache.visible_cells.data(), cells);
    EXPECT_EQ(cache.background.data(), background);
    EXPECT_EQ(cache.content.data(), content);
  }
  // The last refresh was for b, so no cells of a may remain in the reused storage.
  EXPECT_EQ(cache.visible_cells, grid::visible_cells(b, kWidth, kHeight));
}

TEST(PrepareFrameMeshes, AFrameWithoutEditorStateDrawsOnlyBackgroundContentAndToolbox) {
  const SimState sim = small_board();
  FrameMeshes meshes;
  const PreparedFrame prepared = prepare_frame_meshes(meshes, input_for(sim, sim.camera), kWidth, kHeight);
  EXPECT_TRUE(prepared.draw_board);
  EXPECT_EQ(prepared.grid, (GridMeshRefresh{true, true}));
  EXPECT_FALSE(meshes.grid.background.empty());
  EXPECT_FALSE(meshes.grid.content.empty());
  EXPECT_TRUE(meshes.preview.empty());
  EXPECT_TRUE(meshes.selection.empty());
  EXPECT_TRUE(meshes.tutorial_highlights.empty());
  EXPECT_TRUE(meshes.hover.empty());
  // The toolbox is drawn without any editor input, unlike the four meshes above.
  EXPECT_FALSE(meshes.toolbox.empty());
}

TEST(PrepareFrameMeshes, EditorStateFillsItsMeshesAndAnOverlayOnlyFrameLeavesTheBoardAlone) {
  const SimState sim = small_board();
  const std::vector<grid::PreviewEntry> stroke{{{3, 3}, cell::kEast}, {{4, 3}, cell::kWest}};
  const std::vector<Cell> selected{{0, 0}};
  const std::vector<Cell> highlighted{{1, 1}, {2, 1}};
  // The rectangles are given as left, top, right, bottom; the second quad runs from x 50 to x 50
  // and so has no width.
  const std::vector<OverlayQuad> quads{{0.05f, 0.07f, 0.09f, 0.92f, {10, 20, 110, 70}, 0.0f},
                                       {1, 1, 1, 1, {50, 50, 50, 90}, 0.0f}};  // empty: not drawn
  FrameInput input = input_for(sim, sim.camera);
  input.preview.entries = stroke;
  input.preview.kind = grid::PreviewKind::Metal;
  input.selection.cells = selected;
  input.tutorial_highlights = {highlighted, 1.0f};
  input.hover = grid::HoverView{{2, 2}, 1.0f, true};
  input.overlay.quads = quads;

  FrameMeshes meshes;
  prepare_frame_meshes(meshes, input, kWidth, kHeight);
  EXPECT_FALSE(meshes.preview.empty());
  EXPECT_FALSE(meshes.selection.empty());
  // Two highlighted cells at 24 vertices each make 48; the single hovered cell below makes 24.
  EXPECT_EQ(meshes.tutorial_highlights.size(), 2u * 24u);
  EXPECT_EQ(meshes.hover.size(), 24u);
  // Copies are needed because the second frame refills the same FrameMeshes object.
  const size_t with_toolbox = meshes.toolbox.size();
  const grid::GridMeshKeys keys = meshes.grid.keys;
  const size_t background = meshes.grid.background.size();

  // Portrait: the camera moved and the board changed meanwhile, yet nothing of the board
  // is rebuilt; only the overlay panel is left for the toolbox pipeline.
  SimState edited = small_board();
  // Both the board and the camera differ from the first frame, so an accidental grid refresh would
  // show up as changed keys.
  paint_metal(edited, {{{9, 9}, 0}});
  sim_core::camera::Camera moved = sim.camera;
  moved.centre = {40.0f, 40.0f};
  // This input carries no preview, selection, highlights or hover, so the empty meshes below show
  // that those of the first frame were cleared and not merely left undrawn.
  FrameInput portrait{.scene = {edited, moved}, .overlay = input.overlay, .toolbox = input.toolbox};
  portrait.overlay_only = true;
  const PreparedFrame prepared = prepare_frame_meshes(meshes, portrait, kWidth, kHeight);
  EXPECT_FALSE(prepared.draw_board);
  EXPECT_EQ(prepared.grid, (GridMeshRefresh{false, false}));
  EXPECT_EQ(meshes.grid.keys, keys);
  EXPECT_EQ(meshes.grid.background.size(), background);
  EXPECT_TRUE(meshes.preview.empty());
  EXPECT_TRUE(meshes.selection.empty());
  EXPECT_TRUE(meshes.tutorial_highlights.empty());
  EXPECT_TRUE(meshes.hover.empty());
  // One quad of two triangles has 6 vertices: the zero-width panel adds none, and neither does the
  // toolbox bar.
  ASSERT_EQ(meshes.toolbox.size(), 6u);
  EXPECT_LT(meshes.toolbox.size(), with_toolbox);
  for (const toolbox::ToolboxVertex& v : meshes.toolbox) {
    // Each vertex must sit on a corner of the first panel, {10, 20, 110, 70}, in unscaled pixels.
    EXPECT_TRUE((v.pos[0] == 10.0f || v.pos[0] == 110.0f) && (v.pos[1] == 20.0f || v.pos[1] == 70.0f));
    EXPECT_EQ(v.shape, static_cast<uint32_t>(toolbox::Shape::RoundedBox));
    EXPECT_FLOAT_EQ(v.color[3], 0.92f);
  }
}

TEST(GridViewMatrix, IsTheOrthographicProjectionOfTheWorldRectangleInView) {
  sim_core::camera::Camera camera;
  camera.centre = {3.0f, -2.0f};
  camera.zoom = 10.0f;
  // 200 x 100 pixels at 10 pixels per unit: half extents 10 and 5 world units.
  const std::array<float, 16> m = grid_view_matrix(camera, 200.0f, 100.0f);
  // The matrix is stored by columns, so the translation sits in elements 12 and 13. The scales are
  // 1/10 and 1/5, and the offsets are -3 * 0.1 = -0.3 and 2 * 0.2 = 0.4.
  const std::array<float, 16> expected{0.1f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, -1, 0, -0.3f, 0.4f, 0, 1};
  for (size_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << "element " << i;
  // The corners of the visible rectangle land on the corners of clip space.
  const auto clip = [&](float x, float y) { return std::array<float, 2>{m[0] * x + m[12], m[5] * y + m[13]}; };
  // The lower left corner is (3 - 10, -2 - 5) = (-7, -7), which gives -0.7 - 0.3 = -1 and -1.4 +
  // 0.4 = -1.
  EXPECT_FLOAT_EQ(clip(-7.0f, -7.0f)[0], -1.0f);
  EXPECT_FLOAT_EQ(clip(-7.0f, -7.0f)[1], -1.0f);
  EXPECT_FLOAT_EQ(clip(13.0f, 3.0f)[0], 1.0f);
  EXPECT_FLOAT_EQ(clip(13.0f, 3.0f)[1], 1.0f);
}

// The last row casts a raw number, so that a status none of the other rows names is also read as a
// lost surface.
TEST(Acquisition, OnlyATimeoutSkipsTheFrameAndEveryOtherFailureIsALostSurface) {
  const struct {
    WGPUSurfaceGetCurrentTextureStatus status;
    AcquireVerdict verdict;
  } cases[] = {
      {WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal, AcquireVerdict::Draw},
      {WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal, AcquireVerdict::DrawSuboptimal},
      {WGPUSurfaceGetCurrentTextureStatus_Timeout, AcquireVerdict::Skip},
      {WGPUSurfaceGetCurrentTextureStatus_Outdated, AcquireVerdict::Lost},
      {WGPUSurfaceGetCurrentTextureStatus_Lost, AcquireVerdict::Lost},
      {WGPUSurfaceGetCurrentTextureStatus_Error, AcquireVerdict::Lost},
      {static_cast<WGPUSurfaceGetCurrentTextureStatus>(0x50), AcquireVerdict::Lost},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_acquisition(c.status), c.verdict) << static_cast<int>(c.status);
}

TEST(VertexCountDeathTest, ACountBeyond32BitsStopsTheProcess) {
  EXPECT_EQ(vertex_count(std::numeric_limits<uint32_t>::max()), std::numeric_limits<uint32_t>::max());
  // Widening to size_t before adding 1 keeps the sum from wrapping to 0 in 32 bits. EXPECT_DEATH
  // runs the call in a child process and also matches the message it prints.
  EXPECT_DEATH(vertex_count(size_t{std::numeric_limits<uint32_t>::max()} + 1), "mesh vertex count must fit in u32");
}

}  // namespace
}  // namespace sim_render::frame
