/*
 * Checks how a stroke turns pointer movement into board edits. World points extend or retract a
 * path of cells, the path yields a connection mask per cell, and the masks become the edits of the
 * active tool. The later tests run the whole chain from begin_stroke through updates to
 * finish_stroke, where a valid stroke is queued as a command and an invalid one is dropped.
 * Bridges also look at the metal already on the board to choose their direction.
 */
#include "sim_shell/input/stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "input_fixture.h"

namespace sim_shell::input {
namespace {

namespace cell = sim_core::cell;
namespace edits = sim_core::board::edits;
using sim_core::board::EraseTarget;
using sim_core::board::SiliconKind;
using namespace testing_support;

// A mask names the sides on which a cell joins its neighbours, so every joint shows up twice in
// the tables: E on the western cell and W on the eastern one. North is the direction of growing y.
constexpr cell::Connections E = cell::kEast;
constexpr cell::Connections N = cell::kNorth;
constexpr cell::Connections W = cell::kWest;
constexpr cell::Connections S = cell::kSouth;

PreviewStroke stroke_at(Cell start, ActiveTool tool = ActiveTool::PaintMetal) {
  PreviewStroke stroke;
  stroke.cells = {start};
  stroke.tool = tool;
  return stroke;
}

// Each point is one update of the same stroke, so the order matters: the path so far and the
// direction last taken affect the next step. Every call starts a new stroke at (0,0), and no case
// inherits from another.
std::vector<Cell> path_after(std::vector<Vec2> pointer_worlds) {
  PreviewStroke stroke = stroke_at({0, 0});
  for (const Vec2 w : pointer_worlds) stroke.extend_toward(w);
  return stroke.cells;
}

// Cells are two world units wide and centred on even coordinates: cell 1 reaches from x = 1 to x =
// 3. To enter it from cell 0 the pointer must get a quarter unit past the edge, to 1.25, which
// itself counts as passed. The two points of the north case, 1.24 and 1.25, pin that limit down.
struct PathCase {
  const char* name;
  std::vector<Vec2> pointer;  // world points, one per update
  std::vector<Cell> path;
};

TEST(StrokePath, GrowsTurnsAndShrinksUnderThePointer) {
  const std::vector<PathCase> cases = {
      // Inside cell 1 but less than a quarter unit past the shared edge at x = 1.
      {"margin not reached", {{1.1f, 0.0f}}, {{0, 0}}},
      {"margin passed", {{1.3f, 0.0f}}, {{0, 0}, {1, 0}}},
      {"margin west", {{-1.2f, 0.0f}, {-1.26f, 0.0f}}, {{0, 0}, {-1, 0}}},
      {"margin north", {{0.0f, 1.24f}, {0.0f, 1.25f}}, {{0, 0}, {0, 1}}},
      // A target in line is reached within one update.
      {"straight run", {{10.0f, 0.0f}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      // In line, the margin still stops the run one cell short.
      {"run stops at margin", {{9.1f, 0.0f}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      // A diagonal target advances one cell; equal distances go east first.
      {"diagonal, tie goes east", {{6.0f, 6.0f}}, {{0, 0}, {1, 0}}},
      {"diagonal, nearer north", {{5.0f, 6.0f}}, {{0, 0}, {0, 1}}},
      // Axis memory: after an east step a diagonal target keeps going east, even when
      // the pointer is further north than east.
      {"axis memory horizontal", {{2.0f, 0.0f}, {4.0f, 8.0f}}, {{0, 0}, {1, 0}, {2, 0}}},
      {"axis memory vertical", {{0.0f, 2.0f}, {8.0f, 4.0f}}, {{0, 0}, {0, 1}, {0, 2}}},
      // Back-tracking retracts the path instead of doubling it.
      {"back to (1,0)", {{4.0f, 0.0f}, {2.0f, 0.0f}}, {{0, 0}, {1, 0}}},
      {"back to the start", {{6.0f, 0.0f}, {0.0f, 0.0f}}, {{0, 0}}},
      {"L then back", {{2.0f, 0.0f}, {2.0f, 4.0f}, {2.0f, 0.0f}}, {{0, 0}, {1, 0}}},
  };
  // The nearer-north case shows that distance is measured in world units. The point (5,6) lies in
  // cell (3,3), three cells away on both axes, yet 6 is more than 5 and the path goes north.
  for (const PathCase& c : cases) {
    EXPECT_EQ(path_after(c.pointer), c.path) << c.name;
  }
}

TEST(StrokePath, TracesJoinEachCellToItsNeighbours) {
  PreviewStroke straight = stroke_at({0, 0});
  straight.extend_toward({10.0f, 0.0f});
  const std::vector<TraceStep> expected_straight = {{{0, 0}, E},     {{1, 0}, E | W}, {{2, 0}, E | W},
                                                    {{3, 0}, E | W}, {{4, 0}, E | W}, {{5, 0}, W}};
  // Without a board, the masks follow from the path alone: an end joins its one neighbour, a
  // middle cell both.
  EXPECT_EQ(straight.path_traces(nullptr), expected_straight);

  PreviewStroke corner = stroke_at({0, 0});
  // The cells are set directly, so the corner masks are tested apart from the rules for following
  // the pointer. The path runs east, north twice and then west, and the last cell therefore joins
  // back to the east.
  corner.cells = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {0, 2}};
  const std::vector<TraceStep> expected_corner = {
      {{0, 0}, E}, {{1, 0}, W | N}, {{1, 1}, S | N}, {{1, 2}, S | W}, {{0, 2}, E}};
  EXPECT_EQ(corner.path_traces(nullptr), expected_corner);

  // A single cell has no neighbour in the path, so its mask is 0.
  EXPECT_EQ(stroke_at({4, -3}).path_traces(nullptr), (std::vector<TraceStep>{{{4, -3}, 0}}));
}

// Painting tools put the whole path into one edit, while vias and erasers make one edit per cell,
// in path order. The tool parameter ends up as the last value of the erase edits, as the silicon
// case with 1 and the port case with 2 show.
TEST(StrokeEdits, EachToolBuildsItsBatchInPathOrder) {
  const std::vector<TraceStep> traces = {{{0, 0}, E}, {{1, 0}, W}};
  struct Case {
    ActiveTool tool;
    uint8_t param;
    std::vector<BoardEdit> batch;
  };
  const std::vector<Case> cases = {
      {ActiveTool::PaintMetal, 0, {edits::PaintMetalTrace{traces}}},
      {ActiveTool::PaintMetalBridge, 0, {edits::PaintMetalBridgeTrace{traces}}},
      {ActiveTool::PaintNSilicon, 0, {edits::PaintSiliconTrace{SiliconKind::N, traces}}},
      {ActiveTool::PaintPSilicon, 0, {edits::PaintSiliconTrace{SiliconKind::P, traces}}},
      {ActiveTool::PlaceVia, 0, {edits::PlaceVia{{0, 0}}, edits::PlaceVia{{1, 0}}}},
      {ActiveTool::EraseMetal,
       0,
       {edits::EraseLayer{{0, 0}, EraseTarget::Metal, 0}, edits::EraseLayer{{1, 0}, EraseTarget::Metal, 0}}},
      {ActiveTool::EraseMetalBridge,
       0,
       {edits::EraseLayer{{0, 0}, EraseTarget::MetalBridge, 0},
        edits::EraseLayer{{1, 0}, EraseTarget::MetalBridge, 0}}},
      {ActiveTool::EraseSilicon,
       1,
       {edits::EraseLayer{{0, 0}, EraseTarget::Silicon, 1}, edits::EraseLayer{{1, 0}, EraseTarget::Silicon, 1}}},
      {ActiveTool::EraseVia,
       0,
       {edits::EraseLayer{{0, 0}, EraseTarget::Via, 0}, edits::EraseLayer{{1, 0}, EraseTarget::Via, 0}}},
      {ActiveTool::ErasePort,
       2,
       {edits::EraseLayer{{0, 0}, EraseTarget::Port, 2}, edits::EraseLayer{{1, 0}, EraseTarget::Port, 2}}},
  };
  for (const Case& c : cases) {
    PreviewStroke stroke = stroke_at({0, 0}, c.tool);
    stroke.tool_param = c.param;
    stroke.cells = {{0, 0}, {1, 0}};
    // The traces have to be filled in before edits() is called, because the painting edits are
    // expected to carry these steps.
    stroke.traces = stroke.path_traces(nullptr);
    EXPECT_EQ(stroke.edits(), c.batch) << static_cast<int>(c.tool);
  }
}

class BridgeStrokeTest : public InputFixture {
 protected:
  // Metal running east-west through (0,0)..(2,0), north-south through (5,0)..(5,2), and
  // a corner at (8,0)-(9,0)-(9,1).
  BridgeStrokeTest() {
    // The end cells carry one direction and the middle cells two opposite ones, so the cases below
    // can tell an end, a through run and a corner apart.
    edit_board({edits::PaintMetalTrace{{{{0, 0}, E}, {{1, 0}, E | W}, {{2, 0}, W}}},
                edits::PaintMetalTrace{{{{5, 0}, N}, {{5, 1}, N | S}, {{5, 2}, S}}},
                edits::PaintMetalTrace{{{{8, 0}, E}, {{9, 0}, W | N}, {{9, 1}, S}}}});
  }
};

// A bridge with no neighbours in its stroke takes its direction from the metal below and runs
// across it. One direction is enough to decide: metal that only runs east still counts as
// horizontal. A corner or an empty cell gives no single direction, so the mask stays 0.
TEST_F(BridgeStrokeTest, LoneBridgeCrossesStraightMetalAtRightAngles) {
  struct Case {
    Cell cell;
    cell::Connections expected;
  };
  const std::vector<Case> cases = {
      {{1, 0}, N | S},  // metal east-west
      {{0, 0}, N | S},  // metal end running east only
      {{5, 1}, E | W},  // metal north-south
      {{9, 0}, 0},      // corner
      {{20, 20}, 0},    // empty
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bridge_trace_connections(&sim_.board, c.cell, 0), c.expected) << c.cell.x << "," << c.cell.y;
    // A stroke of one cell straightens to the same mask.
    PreviewStroke stroke = stroke_at(c.cell, ActiveTool::PaintMetalBridge);
    EXPECT_EQ(stroke.path_traces(&sim_.board), (std::vector<TraceStep>{{c.cell, c.expected}}));
  }
  // A mask of its own is kept whatever lies below.
  EXPECT_EQ(bridge_trace_connections(&sim_.board, {1, 0}, E), E);
}

TEST_F(BridgeStrokeTest, LongerBridgesRunStraightThroughEveryCell) {
  PreviewStroke stroke = stroke_at({5, -1}, ActiveTool::PaintMetalBridge);
  stroke.cells = {{5, -1}, {5, 0}, {5, 1}};
  // By the path alone the two ends would be N and S. Straightening gives them the opposite side as
  // well, even at (5,-1), where there is no metal below.
  EXPECT_EQ(stroke.path_traces(&sim_.board),
            (std::vector<TraceStep>{{{5, -1}, N | S}, {{5, 0}, N | S}, {{5, 1}, N | S}}));
  // A turning bridge keeps its corner (the board refuses it).
  stroke.cells = {{4, 1}, {5, 1}, {5, 2}};
  EXPECT_EQ(stroke.path_traces(&sim_.board)[1].connections, W | N);
}

TEST_F(InputFixture, StrokeEditorRevalidatesOnEveryUpdate) {
  // A port at (2,0): N silicon may not run through it.
  put_port({2, 0}, Port{PortKind::Output, "O1", false, 1});
  begin_stroke(input_, ActiveTool::PaintNSilicon, 0, screen_of_cell({0, 0}), context());
  EXPECT_TRUE(input_.stroke.valid);
  input_.stroke.update(screen_of_cell({1, 0}), context());
  EXPECT_TRUE(input_.stroke.valid);
  input_.stroke.update(screen_of_cell({3, 0}), context());
  // The path still grows to the pointer through the port at (2,0). Only the valid flag reports the
  // refusal, so the stroke can recover when it is pulled back.
  EXPECT_EQ(input_.stroke.stroke->cells.size(), 4u);
  EXPECT_FALSE(input_.stroke.valid);
  // Pulling back off the port makes it acceptable again.
  input_.stroke.update(screen_of_cell({1, 0}), context());
  EXPECT_TRUE(input_.stroke.valid);

  // Ending the stroke while it is refused queues nothing, and valid returns to true so that the
  // next stroke does not start out refused.
  input_.stroke.update(screen_of_cell({3, 0}), context());
  finish_stroke(input_, context().board);
  EXPECT_TRUE(input_.commands.empty());
  EXPECT_FALSE(input_.stroke.active());
  EXPECT_TRUE(input_.stroke.valid);
}

// The four cells travel as one edit inside one command, so the whole stroke takes a single entry
// on the undo stack instead of one per cell.
TEST_F(InputFixture, FinishedStrokeIsOneRecordedCommand) {
  begin_stroke(input_, ActiveTool::PaintMetal, 0, screen_of_cell({0, 0}), context());
  input_.stroke.update(screen_of_cell({3, 0}), context());
  finish_stroke(input_, context().board);
  const auto* apply = only_command_as<sim_core::sim::commands::ApplyEdits>(input_.commands);
  ASSERT_NE(apply, nullptr);
  ASSERT_EQ(apply->edits.size(), 1u);
  const auto* paint = std::get_if<edits::PaintMetalTrace>(&apply->edits[0]);
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(paint->steps, (std::vector<TraceStep>{{{0, 0}, E}, {{1, 0}, E | W}, {{2, 0}, E | W}, {{3, 0}, W}}));

  apply_queued();
  EXPECT_EQ(sim_.undo_stack.size(), 1u);
  EXPECT_EQ(sim_.board.size(), 4u);
}

// With no board there is nothing to check a stroke against, so it counts as valid, and finishing
// it with a null board still queues its command.
TEST_F(InputFixture, WithoutABoardEveryStrokeCounts) {
  const InputContext boardless{
      .viewport_width = kWidth, .viewport_height = kHeight, .board = nullptr, .camera = sim_.camera};
  begin_stroke(input_, ActiveTool::PlaceVia, 0, screen_of_cell({0, 0}), boardless);
  EXPECT_TRUE(input_.stroke.valid);
  finish_stroke(input_, nullptr);
  EXPECT_EQ(input_.commands.size(), 1u);
}

TEST(ScreenToCell, SaturatesAndMapsNaNToZero) {
  EXPECT_EQ(world_to_cell({0.99f, -0.99f}), (Cell{0, 0}));
  EXPECT_EQ(world_to_cell({1.0f, -1.01f}), (Cell{1, -1}));
  // The lowest int is written as a subtraction because the literal 2147483648 does not fit into an
  // int.
  EXPECT_EQ(world_to_cell({1e20f, -1e20f}), (Cell{2147483647, -2147483647 - 1}));
  EXPECT_EQ(world_to_cell({std::nanf(""), 3.0f}), (Cell{0, 2}));
}

}  // namespace
}  // namespace sim_shell::input
