/*
 * Drives a whole application with a fake window, a fake GPU and a clock moved by hand, and checks
 * how a running lesson and the editor act on each other. A typical test starts a lesson from a
 * board and a short script, then alternates input events with frames. A frame carries out the
 * lesson's waiting actions, lets it see what changed in the editor and the simulation, and draws
 * its panel, so most effects can be read only after the next frame. Results come from the
 * application's state, the captured log, or the last frame the fake GPU recorded.
 */
#include "sim_shell/runtime/tutorial/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_window_shell.h"
#include "scratch_dir.h"
#include "sim_core/board/json.h"
#include "sim_render/grid/visible_cells.h"
#include "sim_render/labels/text.h"
#include "sim_shell/lessons/progress.h"
#include "sim_shell/runtime/app.h"
#include "sim_shell/runtime/lesson_badge.h"
#include "sim_shell/tutorial/highlight.h"

namespace sim_shell::runtime {
namespace {

using fakes::FakeRenderContext;
using input::MouseButton;
using input::MouseButtonKind;
using input::UiCursor;
using sim_core::board::Board;
using sim_core::board::Port;
using sim_core::board::PortKind;
using sim_core::board::SiliconKind;
using sim_core::board::TraceStep;
using sim_core::cell::Cell;
using sim_render::frame::OverlayQuad;
using sim_render::frame::OverlayTextBlock;
using sim_tutorial::runtime::PointerPhase;
using sim_tutorial::types::PromptState;
using sim_tutorial::types::Rect;
using sim_vocabulary::toolbox::EditorMode;
using sim_vocabulary::toolbox::ToolKind;
using testing::LogCapture;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;
namespace we = window_events;
namespace ue = user_events;
namespace cell = sim_core::cell;

// At 1280 x 720 the panel is 820 wide, from x 230 to 1050, and starts at y 12.
constexpr float kWidth = 1280.0f;
constexpr float kHeight = 720.0f;
// This point lies inside the panel but above its option rows, which start at y 72, and its
// buttons, which start at y 78 or lower, so a click here is a click on the panel itself.
constexpr float kPanelX = 640.0f;
constexpr float kPanelY = 30.0f;
// On the board, clear of the panel and the toolbox.
constexpr float kBoardX = 640.0f;
// The tallest panel measured in these tests, the one with three options, ends at y 276, well above
// this point.
constexpr float kBoardY = 380.0f;

// Wraps the body as a script with one node. The title matters: a lesson begins at the node called
// Start, and a script without one fails to start, as the import test shows with a node called
// Begin.
std::string start_node(std::string_view body) { return "title: Start\n---\n" + std::string(body) + "\n===\n"; }

// The warnings among the captured lines; the lesson's progress is logged too.
std::vector<std::string> warnings(const LogCapture& log) {
  std::vector<std::string> found;
  for (const std::string& line : log.lines) {
    if (line.starts_with("WARN ")) found.push_back(line);
  }
  return found;
}

std::string board_json(const Board& board) { return sim_core::board::to_json(board); }

// A straight three-cell metal line along y = 0 centred on x = 0.
Board metal_line() {
  // Each step names the sides on which its cell connects, and both neighbours must name the side
  // they share: the left cell points east, the middle one both ways, the right one west.
  Board board;
  board.paint_metal_trace(TraceStep{{-1, 0}, cell::kEast});
  board.paint_metal_trace(TraceStep{{0, 0}, cell::kEast | cell::kWest});
  board.paint_metal_trace(TraceStep{{1, 0}, cell::kWest});
  return board;
}

// Only builds the command. The caller pushes it onto the input's command list and the next frame
// applies it, the same way an edit made with the pointer reaches the board.
sim_core::sim::Command paint_metal_at(int32_t x, int32_t y) {
  return sim_core::sim::commands::ApplyEdits{
      {sim_core::board::edits::PaintMetalTrace{{TraceStep{{x, y}, cell::kEast}}}}};
}

class TutorialHostTest : public ::testing::Test {
 protected:
  // A running application with a window and a (fake) GPU of the window's size.
  std::unique_ptr<App> started_app(Board board = metal_line()) {
    // The autosave path lies in the test's scratch directory, so no test touches a real board. The
    // lesson progress file is written beside it, as kelvari/progress.json.
    return fakes::started_app_with_gpu(std::move(board), clock, proxy, shell, dir / "kelvari/board-autosave.json");
  }

  // Starts a lesson that must load.
  void start_lesson(App& app, std::string_view script, const Board& board = Board{}, bool running = false) {
    // By default the lesson's board is empty and the simulation stopped, so a test that needs
    // levels on its ports has to pass true for running.
    app.apply_imported_lesson(board_json(board), script, running);
    ASSERT_TRUE(app.core.tutorial.has_value()) << script;
  }

  void frame(App& app, double seconds = 1.0 / 60.0) {
    // The clock moves before the frame runs, so the frame sees the given time as passed since the
    // last one. Frames of 0 seconds are allowed, and the pulse test uses them.
    clock.advance(seconds);
    app.run_frame(clock.now);
  }

  void send(App& app, WindowEvent event) {
    // Every event gets its own, later time. A click is three events, 12.5 ms in all, so it stays
    // shorter than one default frame.
    clock.advance(1.0 / 240.0);
    app.window_event(shell, std::move(event));
  }
  void move_to(App& app, float x, float y) { send(app, we::CursorMoved{x, y}); }
  void press(App& app) { send(app, we::MouseInput{MouseButton{MouseButtonKind::Left}, true}); }
  void release(App& app) { send(app, we::MouseInput{MouseButton{MouseButtonKind::Left}, false}); }
  void click_at(App& app, float x, float y) {
    move_to(app, x, y);
    press(app);
    release(app);
  }

  // The cast is unchecked. It holds because started_app installs the fake GPU; an app built
  // another way could have no render context to refer to.
  FakeRenderContext& render(App& app) { return static_cast<FakeRenderContext&>(*app.core.render); }
  const FakeRenderContext::Frame& last_frame(App& app) { return render(app).frames.back(); }

  // Needs a running lesson. Tests that may have lost theirs check core.tutorial before they ask
  // for the prompt.
  PromptState prompt(const App& app) { return app.core.tutorial->prompt.state; }

  // A press and a release in the middle of the lesson panel, as a click.
  void click_panel(App& app) {
    // Goes straight to the lesson, past the window and the editor, so the cursor, the hover and
    // the editor's strokes stay as they were. Use click_at to test who gets a click.
    for (const PointerPhase phase : {PointerPhase::Press, PointerPhase::Release}) {
      app.core.tutorial->intercept_pointer_event({phase, 640, 40, 1280, 720});
    }
  }

  // While a lesson's board is on screen, its badge ends the frame's overlay.
  static void expect_lesson_badge_last(const FakeRenderContext::Frame& f) {
    // Checked first because back() on an empty list is undefined; the fatal form leaves this
    // helper before that line.
    ASSERT_FALSE(f.text_blocks.empty());
    EXPECT_EQ(f.text_blocks.back().text, kLessonBoardBadge);
  }

  // The app is a local of each test body, so it is destroyed before these members, which it was
  // built with and goes on using.
  ScratchDir dir;
  fakes::ManualClock clock;
  std::shared_ptr<fakes::FakeProxy> proxy = std::make_shared<fakes::FakeProxy>();
  fakes::FakeShell shell;
};

// --- Starting a lesson.

TEST_F(TutorialHostTest, AFailedImportLogsOneWarningAndChangesNeitherBoardNorLesson) {
  std::unique_ptr<App> app = started_app();
  // A running lesson with a running simulation gives a failed import something to damage. The
  // imports below ask for a stopped simulation, so one applied halfway would show in the running
  // flag too.
  start_lesson(*app, start_node("The lesson that runs."), metal_line(), true);
  const uint64_t revision = app->core.sim.board.revision();
  const std::string good_board = board_json(Board{});

  const std::string bad_board = "{\"version\": 7}";
  // The expected wording is taken from the board parser itself, so this test fixes only the text
  // put in front of it and not the parser's message.
  const auto board_error = sim_core::board::from_json(bad_board);
  ASSERT_FALSE(board_error.has_value());
  struct Case {
    std::string board;
    std::string script;
    std::string warning_prefix;
    std::string exact;  // the whole warning, when fixed
  };
  // One case for each stage that can fail: reading the board, parsing the script, starting it. The
  // last two come with a good board, so they would catch a board swapped in before the script had
  // proved usable.
  const Case cases[] = {
      {bad_board, start_node("Fine."), "",
       "WARN sim_shell::runtime::app lesson import failed: board import failed: " + board_error.error().message()},
      {good_board, "title: Start\n---\n<<if true>>\n===\n",
       "WARN sim_shell::runtime::app lesson import failed: script parse failed: parse error at <source>:", ""},
      {good_board, "title: Begin\n---\nHello\n===\n", "",
       "WARN sim_shell::runtime::app lesson import failed: script start failed: unknown node 'Start'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    LogCapture log;
    app->apply_imported_lesson(c.board, c.script, false);
    ASSERT_EQ(log.lines.size(), 1u);
    if (!c.exact.empty()) {
      EXPECT_EQ(log.lines[0], c.exact);
    } else {
      EXPECT_TRUE(log.lines[0].starts_with(c.warning_prefix)) << log.lines[0];
    }
    EXPECT_EQ(app->core.sim.board.revision(), revision);
    EXPECT_TRUE(app->core.sim.running);
    ASSERT_TRUE(app->core.tutorial.has_value());
    // The old lesson must still be at its own line, not merely present: a lesson restarted or
    // replaced would also leave the optional filled.
    EXPECT_EQ(app->core.tutorial->line_text, "The lesson that runs.");
    EXPECT_FALSE(app->core.autosave_enabled);
  }
}

TEST_F(TutorialHostTest, TheLessonEventBringsItsBoardKeepsItOutOfTheAutosaveAndReplacesTheLesson) {
  std::unique_ptr<App> app = started_app();
  // The event arrives outside a frame, so it has to ask for a redraw itself, or the new board
  // would not show until something else caused a frame. The count is compared because starting up
  // has already asked for some.
  const int redraws = shell.window->redraw_requests;
  Board lesson_board;
  lesson_board.paint_metal_trace(TraceStep{{5, 5}, cell::kEast});
  app->user_event(shell, UserEvent{ue::LessonImported{board_json(lesson_board), start_node("First lesson."), true}});
  ASSERT_TRUE(app->core.tutorial.has_value());
  EXPECT_EQ(app->core.tutorial->line_text, "First lesson.");
  ASSERT_NE(app->core.sim.board.get({5, 5}), nullptr);
  EXPECT_EQ(app->core.sim.board.size(), 1u);
  EXPECT_TRUE(app->core.sim.running);
  EXPECT_FALSE(app->core.autosave_enabled);
  EXPECT_GT(shell.window->redraw_requests, redraws);

  // Edits on the lesson board are never saved.
  app->core.input.commands.push_back(paint_metal_at(9, 9));
  frame(*app);
  // A save would post an event when it finished. That none comes can be shown only by waiting, so
  // this line costs a real tenth of a second, whatever the fake clock says.
  EXPECT_FALSE(proxy->wait_event(std::chrono::milliseconds(100)).has_value());

  app->user_event(shell, UserEvent{ue::LessonImported{board_json(Board{}), start_node("Second lesson."), false}});
  EXPECT_EQ(app->core.tutorial->line_text, "Second lesson.");
  EXPECT_FALSE(app->core.sim.running);

  // A board without a script ends the lesson and still stays out of the autosave.
  app->user_event(shell, UserEvent{ue::LessonImported{board_json(lesson_board), std::nullopt, false}});
  EXPECT_FALSE(app->core.tutorial.has_value());
  EXPECT_EQ(app->core.sim.board.size(), 1u);
  EXPECT_FALSE(app->core.autosave_enabled);
}

// The user's own board coming back ends the lesson: a clear_board still to come would
// empty it and save that over the autosave.
TEST_F(TutorialHostTest, TheUsersOwnBoardEndsTheLessonAndItsPanel) {
  // The clear_board stands behind the first line, so it is still to come when the user's board
  // returns. If the lesson lived on, the click on the old panel position would advance it and the
  // next frame would empty the board.
  const std::string script = start_node("Look.\n<<clear_board>>\nCleared.");
  // Three routes bring back a board of the user's own: the host's restore event, an imported file
  // and the reset action. Each gets a fresh app, and all must end in the same state.
  const std::vector<std::pair<std::string, std::function<void(App&)>>> returns = {
      {"host restore", [&](App& app) { app.user_event(shell, UserEvent{ue::RestoreBoard{}}); }},
      {"import",
       [&](App& app) {
         app.user_event(shell, UserEvent{ue::BoardImported{ue::BoardImported::Outcome::Loaded, board_json(metal_line()),
                                                           std::nullopt}});
       }},
      {"reset board", [&](App& app) { app.handle_board_io_action(input::BoardIoAction::Reset); }},
  };
  for (const auto& [name, bring_back] : returns) {
    SCOPED_TRACE(name);
    std::unique_ptr<App> app = started_app();
    start_lesson(*app, script);
    frame(*app);
    ASSERT_FALSE(last_frame(*app).quads.empty());
    bring_back(*app);
    EXPECT_TRUE(app->core.autosave_enabled);
    EXPECT_FALSE(app->core.tutorial.has_value());
    // The routes bring boards of different sizes, so the size is taken here and compared after the
    // click rather than written out.
    const size_t cells = app->core.sim.board.size();
    EXPECT_GT(cells, 0u);
    // Clicks where the panel was reach the board, and the next frames draw no panel.
    click_at(*app, kPanelX, kPanelY);
    frame(*app);
    frame(*app);
    EXPECT_EQ(app->core.sim.board.size(), cells);
    EXPECT_TRUE(last_frame(*app).quads.empty());
  }
}

TEST_F(TutorialHostTest, SuspendingDropsTheLessonAndResumingDoesNotBringItBack) {
  std::unique_ptr<App> app = started_app();
  start_lesson(*app, start_node("Hello."));
  // Resuming without having been suspended must leave the lesson alone; only the change to
  // suspended ends it.
  app->user_event(shell, UserEvent{ue::SetSuspended{false}});
  EXPECT_TRUE(app->core.tutorial.has_value());
  app->user_event(shell, UserEvent{ue::SetSuspended{true}});
  EXPECT_FALSE(app->core.tutorial.has_value());
  app->user_event(shell, UserEvent{ue::SetSuspended{false}});
  EXPECT_FALSE(app->core.tutorial.has_value());
}

// --- Actions.

TEST_F(TutorialHostTest, ActionsSteerTheEditor) {
  std::unique_ptr<App> app = started_app();
  // One toolbox serves every lesson in this test and keeps its state between them. Each step
  // therefore starts from what the last one left: the metal picker opened here is still open when
  // the second lesson changes the tool.
  toolbox::ToolboxState& toolbox = app->core.input.toolbox;

  // The tool already chosen: its open picker stays open.
  toolbox.tool = ToolKind::Metal;
  toolbox.metal_picker_open = true;
  start_lesson(*app, start_node("<<set_tool 0>>\nHi."));
  frame(*app);
  EXPECT_EQ(toolbox.tool, ToolKind::Metal);
  EXPECT_TRUE(toolbox.metal_picker_open);

  // Another tool closes every picker.
  toolbox.mode_picker_open = true;
  toolbox.port_picker_open = true;
  // The index counts the tools from 0: 0 is Metal, 1 is N silicon, 2 is P silicon. Choosing a
  // different tool is what closes the pickers, so index 0 above left the open one alone.
  start_lesson(*app, start_node("<<set_tool 2>>\nHi."));
  frame(*app);
  EXPECT_EQ(toolbox.tool, ToolKind::SiliconP);
  EXPECT_FALSE(toolbox.metal_picker_open);
  EXPECT_FALSE(toolbox.mode_picker_open);
  EXPECT_FALSE(toolbox.port_picker_open);

  {
    LogCapture log;
    // An index that names no tool is skipped with one warning, and the actions after it still run:
    // 5 changes nothing, then 1 selects N silicon.
    start_lesson(*app, start_node("<<set_tool 5>>\n<<set_tool 1>>\nHi."));
    frame(*app);
    EXPECT_EQ(warnings(log),
              std::vector<std::string>{"WARN sim_shell::runtime::core::tutorial invalid tutorial tool index: 5"});
    EXPECT_EQ(toolbox.tool, ToolKind::SiliconN);
  }

  toolbox.port_picker_open = true;
  // Setting a port kind also selects the Port tool, so a script needs no set_tool before it. N
  // silicon was selected until now.
  start_lesson(*app, start_node("<<set_port_kind clock>>\n<<set_editor_mode paint>>\nHi."));
  frame(*app);
  EXPECT_EQ(toolbox.tool, ToolKind::Port);
  EXPECT_EQ(toolbox.port_kind, PortKind::Clock);
  EXPECT_FALSE(toolbox.port_picker_open);
  EXPECT_EQ(toolbox.mode, EditorMode::Paint);

  start_lesson(*app, start_node("<<clear_tool>>\nHi."));
  frame(*app);
  EXPECT_FALSE(toolbox.tool.has_value());

  // The lesson runs and stops the simulation directly, and clears its board without
  // starting it or saving it.
  start_lesson(*app, start_node("<<set_sim_running on>>\nHi."), metal_line(), false);
  frame(*app);
  EXPECT_TRUE(app->core.sim.running);
  EXPECT_FALSE(app->core.sim.paused);
  // The start did not go through a step the user could undo, so an undo made during the lesson
  // cannot reach behind it.
  EXPECT_TRUE(app->core.sim.undo_stack.empty());
  start_lesson(*app, start_node("<<set_sim_running off>>\n<<clear_board>>\nHi."), metal_line(), true);
  frame(*app);
  EXPECT_FALSE(app->core.sim.running);
  EXPECT_EQ(app->core.sim.board.size(), 0u);
  EXPECT_FALSE(app->core.autosave_enabled);
  // The frame has taken every action off the list. Any left behind would be carried out again in
  // the next frame.
  EXPECT_TRUE(app->core.tutorial->actions.empty());
}

// --- Notifications and conditions.

TEST_F(TutorialHostTest, AWaitForTheModeAlreadyChosenGoesOnInTheFrameItStarts) {
  std::unique_ptr<App> app = started_app();
  // Chosen before the lesson starts, so no change of mode will follow. The wait can end only if
  // the mode is compared as it stands, not just when it changes.
  app->core.input.toolbox.mode = EditorMode::Select;
  // The line tagged ui_continue becomes the label of the button, and the line after it is the text
  // shown. The prompt is therefore the line "Look." with a button reading "Ready?".
  start_lesson(*app, start_node("Ready? #ui_continue\nLook.\n<<wait_for mode_select>>\nDone."));
  frame(*app);
  ASSERT_EQ(prompt(*app), PromptState::Line);
  // The Continue button of a one-line prompt at 1280 x 720: x 566..714, y 78..114.
  click_at(*app, 640.0f, 96.0f);
  // The click alone moves the lesson to the wait, with no frame in between. The one frame that
  // follows must both start the wait and end it.
  ASSERT_EQ(prompt(*app), PromptState::Wait);
  frame(*app);
  EXPECT_EQ(prompt(*app), PromptState::Line);
  EXPECT_EQ(app->core.tutorial->line_text, "Done.");
}

TEST_F(TutorialHostTest, ToolModeAndRunChangesAreReported) {
  std::unique_ptr<App> app = started_app();
  // With no tool chosen, picking the via is a real change and the first wait cannot be over before
  // it.
  app->core.input.toolbox.tool.reset();
  // Four waits in a row with no text between them. After each change a single frame must pass
  // exactly one wait, and the kind of the wait now open shows which one that was.
  start_lesson(*app, start_node("<<wait_for tool_via>>\n<<wait_for mode_erase>>\n<<wait_for sim_running>>\n"
                                "<<wait_for sim_stopped>>\nDone."));
  frame(*app);
  ASSERT_EQ(prompt(*app), PromptState::Wait);
  app->core.input.toolbox.select_tool(ToolKind::Via);
  frame(*app);
  EXPECT_EQ(app->core.tutorial->prompt.wait_condition.kind, sim_tutorial::types::WaitKind::ModeSelected);
  app->core.input.toolbox.mode = EditorMode::Erase;
  frame(*app);
  EXPECT_EQ(app->core.tutorial->prompt.wait_condition.kind, sim_tutorial::types::WaitKind::SimRunning);
  // The lesson began with the simulation stopped, so clearing the pause is what sets it running.
  app->core.input.commands.emplace_back(sim_core::sim::commands::SetPaused{false});
  frame(*app);
  EXPECT_EQ(app->core.tutorial->prompt.wait_condition.kind, sim_tutorial::types::WaitKind::SimStopped);
  app->core.input.commands.emplace_back(sim_core::sim::commands::Stop{});
  frame(*app);
  EXPECT_EQ(app->core.tutorial->line_text, "Done.");
}

TEST_F(TutorialHostTest, PlacedMetalIsReportedOnlyForAnEditThatChangedTheBoardInPaint) {
  std::unique_ptr<App> app = started_app();
  toolbox::ToolboxState& toolbox = app->core.input.toolbox;
  toolbox.tool = ToolKind::Metal;
  // Metal is the selected tool throughout, so in each step below only the mode and the kind of
  // command decide whether the edit counts as placed metal.
  toolbox.mode = EditorMode::Interact;
  start_lesson(*app, start_node("<<wait_for placed_metal>>\nDone."));
  frame(*app);

  // An edit outside Paint mode.
  app->core.input.commands.push_back(paint_metal_at(4, 4));
  frame(*app);
  EXPECT_EQ(prompt(*app), PromptState::Wait);

  // An undo in Paint mode moves the revision without an ApplyEdits.
  toolbox.mode = EditorMode::Paint;
  app->core.input.commands.emplace_back(sim_core::sim::commands::Undo{});
  // The undo is queued but not yet applied, so this is the revision before it. The later check
  // that the revision moved matters: an undo that changed nothing would leave the lesson waiting
  // too, and would prove nothing.
  const uint64_t before_undo = app->core.sim.board.revision();
  frame(*app);
  ASSERT_NE(app->core.sim.board.revision(), before_undo);
  EXPECT_EQ(prompt(*app), PromptState::Wait);

  // Painting again in Paint mode: the undone metal comes back.
  app->core.input.commands.push_back(paint_metal_at(4, 4));
  frame(*app);
  EXPECT_EQ(prompt(*app), PromptState::Line);
  EXPECT_EQ(app->core.tutorial->line_text, "Done.");
}

TEST_F(TutorialHostTest, BoardConditionsAdvanceOnTheRightCellOnly) {
  // A transistor at (0, 0): N silicon east-west, P silicon north-south across it.
  Board transistor;
  transistor.paint_silicon_trace(SiliconKind::N, TraceStep{{-1, 0}, cell::kEast});
  transistor.paint_silicon_trace(SiliconKind::N, TraceStep{{0, 0}, cell::kEast | cell::kWest});
  transistor.paint_silicon_trace(SiliconKind::N, TraceStep{{1, 0}, cell::kWest});
  // North is the direction of growing y: the cell at y -1 points north to reach the one at y 0.
  // The arms of the crossing read the other way round if this is mistaken.
  transistor.paint_silicon_trace(SiliconKind::P, TraceStep{{0, -1}, cell::kNorth});
  transistor.paint_silicon_trace(SiliconKind::P, TraceStep{{0, 0}, cell::kNorth | cell::kSouth});
  transistor.paint_silicon_trace(SiliconKind::P, TraceStep{{0, 1}, cell::kSouth});
  const sim_core::board::BoardCell* crossing = transistor.get({0, 0});
  ASSERT_NE(crossing, nullptr);
  // Guards the setup. The crossing cell must hold both kinds of silicon, one in each layer, or the
  // cases that look for N and for P on the same cell would fail for the wrong reason.
  ASSERT_TRUE(crossing->silicon_primary && crossing->silicon_overlay);

  // A via at (3, 3); a power port at (5, 5) and a low input at (8, 5), each on its own
  // metal, which gives a port its net.
  Board via_and_ports;
  // The via's cell gets metal and silicon before the via is placed, since a via joins those two
  // layers. Its neighbours to the east and north give each layer something to connect to.
  via_and_ports.paint_metal_trace(TraceStep{{3, 3}, cell::kEast});
  via_and_ports.paint_metal_trace(TraceStep{{4, 3}, cell::kWest});
  via_and_ports.paint_silicon_trace(SiliconKind::N, TraceStep{{3, 3}, cell::kNorth});
  via_and_ports.paint_silicon_trace(SiliconKind::N, TraceStep{{3, 4}, cell::kSouth});
  via_and_ports.place_via({3, 3});
  for (const int32_t x : {5, 8}) {
    via_and_ports.paint_metal_trace(TraceStep{{x, 5}, cell::kNorth});
    via_and_ports.paint_metal_trace(TraceStep{{x, 6}, cell::kSouth});
  }
  via_and_ports.set_port({5, 5}, Port{.kind = PortKind::PowerHigh, .label = ""});
  via_and_ports.set_port({8, 5}, Port{.kind = PortKind::Input, .label = "", .initial_state = false});
  // The results of place_via and set_port are not looked at above, so a refused one would show up
  // here rather than as a puzzling case below.
  ASSERT_TRUE(via_and_ports.get({3, 3})->via);
  ASSERT_TRUE(via_and_ports.get({5, 5})->port && via_and_ports.get({8, 5})->port);

  struct Case {
    const char* wait;
    // A reference, so the boards must be declared before the table and outlive it.
    const Board& board;
    bool advances;
  };
  // The failing cases each miss by one thing: the right cell with the wrong sides, the wrong kind
  // of silicon, the wrong level, or a neighbouring cell. Silicon P at (-1, 0) is such a case,
  // because only N reaches that cell.
  const Board line = metal_line();
  const Case cases[] = {
      {"cell_has_metal 0 0 east west", line, true},
      {"cell_has_metal 0 0 east east", line, false},  // the mask must match exactly
      {"cell_has_metal 1 1 east west", line, false},  // an empty cell
      {"cell_has_silicon_n 0 0 east west", transistor, true},
      {"cell_has_silicon_p 0 0 north south", transistor, true},
      {"cell_has_silicon_n 0 0 north south", transistor, false},
      {"cell_has_silicon_p -1 0 east", transistor, false},
      {"cell_has_via 3 3", via_and_ports, true},
      {"cell_has_via 5 5", via_and_ports, false},
      {"cell_has_port 5 5", via_and_ports, true},
      {"cell_has_port 3 3", via_and_ports, false},
      {"port_high 5 5", via_and_ports, true},
      {"port_low 5 5", via_and_ports, false},
      {"port_low 8 5", via_and_ports, true},
      {"port_high 8 5", via_and_ports, false},
      {"port_low 3 3", via_and_ports, false},  // a via is no port
      {"levels 5 5 high 8 5 low", via_and_ports, true},
      {"levels 5 5 high 8 5 high", via_and_ports, false},  // every level must hold at once
      {"levels 5 5 high 3 3 low", via_and_ports, false},
  };
  std::unique_ptr<App> app = started_app();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    // One app serves all cases; each lesson replaces the one before, board and all. The simulation
    // runs because port levels come from it.
    start_lesson(*app, start_node("<<wait_for " + std::string(c.wait) + ">>\nDone."), c.board, true);
    // Long enough for a few ticks, so that the ports show their levels.
    frame(*app, 0.2);
    frame(*app);
    ASSERT_TRUE(app->core.tutorial.has_value());
    // Both outcomes are checked. A case that should not advance must still be waiting after the
    // same two frames that are enough for the others.
    EXPECT_EQ(prompt(*app), c.advances ? PromptState::Line : PromptState::Wait);
  }
}

TEST_F(TutorialHostTest, MetalBridgeIsNotTheMetalALessonAsksForAndClearToolResetsIt) {
  std::unique_ptr<App> app = started_app();
  // The text tagged wait_prompt is shown while the wait after it is open, so the lesson goes
  // straight to the wait without a click.
  start_lesson(*app, start_node("Pick Metal. #wait_prompt\n<<wait_for tool_metal>>\nDone.\n<<clear_tool>>\nAgain"),
               Board{}, true);
  app->core.input.toolbox.tool = ToolKind::Metal;
  // The bridge is a setting beside the tool, so the selected tool is Metal either way. The wait
  // has to look at both, or a lesson asking for plain metal would accept this.
  app->core.input.toolbox.metal_bridge = true;
  frame(*app);
  EXPECT_EQ(prompt(*app), PromptState::Wait);

  app->core.input.toolbox.metal_bridge = false;
  frame(*app);
  ASSERT_EQ(prompt(*app), PromptState::Line);

  // The next Metal the lesson asks for starts from plain metal.
  app->core.input.toolbox.metal_bridge = true;
  // The click leaves the line "Done."; the clear_tool behind it is then carried out by the frame.
  click_panel(*app);
  frame(*app);
  EXPECT_FALSE(app->core.input.toolbox.tool.has_value());
  EXPECT_FALSE(app->core.input.toolbox.metal_bridge);
}

TEST_F(TutorialHostTest, ALessonPausesTheRunAndWaitsForItToCarryOn) {
  std::unique_ptr<App> app = started_app();
  start_lesson(*app, start_node("<<set_sim_paused on>>\nPaused. #wait_prompt\n<<wait_for sim_unpaused>>\nOn."), Board{},
               true);
  frame(*app);
  EXPECT_TRUE(app->core.sim.paused);
  EXPECT_EQ(prompt(*app), PromptState::Wait);
  // Set directly on the simulation, not through a command, so the lesson must notice the change by
  // comparing the state from frame to frame.
  app->core.sim.paused = false;
  frame(*app);
  EXPECT_EQ(prompt(*app), PromptState::Line);
}

TEST_F(TutorialHostTest, ALessonFitsItsBoardToTheWindow) {
  std::unique_ptr<App> app = started_app();
  // Two cells far wider apart than the start-up view shows.
  auto board = sim_core::board::from_json(R"({"version": 1, "cells": [
      {"x": 0, "y": 0, "metal": {"connections": []}}, {"x": 999, "y": 0, "metal": {"connections": []}}]})");
  ASSERT_TRUE(board.has_value());
  start_lesson(*app, start_node("<<fit_board>>\nThere it is."), std::move(*board), false);
  // Two seconds of frames, enough for a camera that takes several frames to travel to its place.
  for (int i = 0; i < 120; ++i) frame(*app);
  // The board spans 1,000 columns in a window 1,280 pixels wide, so a cell may take at most 1.28
  // pixels. That is why the zoom ends below kMinZoom.
  const auto view = sim_render::grid::visible_cell_range(app->core.sim.camera, 1280.0f, 720.0f);
  ASSERT_TRUE(view.has_value());
  EXPECT_LE(view->min.x, 0);
  EXPECT_GE(view->max.x, 999);
  EXPECT_LT(app->core.sim.camera.zoom, sim_core::camera::kMinZoom);  // out in the overview
}

TEST_F(TutorialHostTest, AStoppedRunDuringAWaitForLevelsHighlightsRun) {
  std::unique_ptr<App> app = started_app();
  // The board is empty, so port (5, 5) does not exist and the wait cannot end by itself. The
  // lesson stays on it while the run is stopped.
  start_lesson(*app, start_node("Watch. #wait_prompt\n<<wait_for port_high 5 5>>\nLit."), Board{}, true);
  frame(*app);
  EXPECT_FALSE(app->core.tutorial->element_highlight.has_value());
  // Stops the run without a command. Levels no longer change once the simulation has stopped, so
  // the lesson points at the Run button and says why nothing happens.
  app->core.sim.reset_runtime();
  frame(*app);
  EXPECT_EQ(app->core.tutorial->element_highlight, sim_tutorial::runtime::kRunStopElement);
  EXPECT_NE(app->core.tutorial->prompt.wait_text.find("The simulation is stopped"), std::string::npos);
}

// A lesson's checks look at the board on screen: painting the missing wire of a one-wire
// puzzle makes its table pass.
TEST_F(TutorialHostTest, AVectorsWaitChecksTheBoardAfterEveryEdit) {
  // The two ports face each other across the empty cell (1, 0). Each has a bit of metal pointing
  // at the gap, so one cell of metal joins them.
  Board puzzle;
  puzzle.paint_metal_trace(TraceStep{{0, 0}, cell::kEast});
  puzzle.set_port({0, 0}, Port{.kind = PortKind::Input, .label = "A"});
  puzzle.paint_metal_trace(TraceStep{{2, 0}, cell::kWest});
  puzzle.set_port({2, 0}, Port{.kind = PortKind::Output, .label = "OUT"});
  // A row gives the tick, the value of A, and the OUT expected then. Without the wire OUT stays
  // low, so the row for tick 0 passes and the row for tick 5 is the first to fail. With the wire,
  // the high that A had from tick 0 reaches OUT, and the second row holds although A has gone low
  // by then.
  const std::string table = "# tick A | OUT\n0 1 | 0\n5 0 | 1\n";
  std::unique_ptr<App> app = started_app();
  app->apply_imported_lesson(
      ue::LessonImported{board_json(puzzle),
                         start_node("Wire it. #wait_prompt\n<<wait_for vectors_pass wire>>\nDone."),
                         true,
                         {{"wire", table}}});
  ASSERT_TRUE(app->core.tutorial.has_value());
  frame(*app);
  ASSERT_EQ(prompt(*app), PromptState::Wait);
  EXPECT_EQ(app->core.tutorial->check_message, "tick 5: OUT expected 1, got 0");

  // Joins both sides at once. One frame has to apply the edit, check the table again and move the
  // lesson on.
  app->core.input.commands.push_back(sim_core::sim::commands::ApplyEdits{
      {sim_core::board::edits::PaintMetalTrace{{TraceStep{{1, 0}, cell::kEast | cell::kWest}}}}});
  frame(*app);
  EXPECT_EQ(prompt(*app), PromptState::Line);
}

TEST_F(TutorialHostTest, TheLessonsLastChoiceMovesOnOrBringsTheUsersBoardBack) {
  const Board own = metal_line();
  std::unique_ptr<App> app = started_app(own);
  std::vector<std::string> opened;
  // Replaces the loader of course lessons, so no course files are read. It records each name it is
  // asked for and refuses "missing". The lesson it returns names no next lesson of its own.
  app->dependencies.open_course_lesson =
      [&](const std::string& name) -> sim_core::Expected<ue::LessonImported, std::string> {
    opened.push_back(name);
    if (name == "missing") return sim_core::Unexpected{std::string("no lesson missing")};
    return ue::LessonImported{board_json(Board{}), start_node("Second lesson."), true};
  };
  const std::string script = start_node("-> Next\n    <<next_lesson>>\n-> Back\n    <<restore_board>>");
  // The layout is worked out anew for each choice, since the rows belong to the prompt now open.
  // The press and release pick the row; the frame then carries out the action behind it.
  const auto choose = [&](size_t row) {
    const auto layout = app->core.tutorial->compute_layout(1280, 720);
    const auto& rect = layout.option_rows.at(row).rect;
    app->core.tutorial->intercept_pointer_event({PointerPhase::Press, rect.center_x(), rect.center_y(), 1280, 720});
    app->core.tutorial->intercept_pointer_event({PointerPhase::Release, rect.center_x(), rect.center_y(), 1280, 720});
    frame(*app);
  };

  // The last field names the lesson that next_lesson opens. The empty braces before it stand for
  // no check tables.
  app->apply_imported_lesson(ue::LessonImported{board_json(Board{}), script, true, {}, "second"});
  choose(0);
  EXPECT_EQ(opened, std::vector<std::string>{"second"});
  ASSERT_TRUE(app->core.tutorial.has_value());
  EXPECT_EQ(app->core.tutorial->line_text, "Second lesson.");
  EXPECT_FALSE(app->core.autosave_enabled);

  // Back to the board: the lesson ends and the user's own board is on screen, saved again.
  app->apply_imported_lesson(ue::LessonImported{board_json(Board{}), script, true, {}, "second"});
  choose(1);
  EXPECT_FALSE(app->core.tutorial.has_value());
  EXPECT_TRUE(app->core.autosave_enabled);

  // A next lesson that cannot be read, or none at all, lands on the user's board as well.
  for (const std::optional<std::string> next : {std::optional<std::string>("missing"), std::optional<std::string>()}) {
    LogCapture log;
    app->apply_imported_lesson(ue::LessonImported{board_json(Board{}), script, true, {}, next});
    choose(0);
    EXPECT_FALSE(app->core.tutorial.has_value());
    EXPECT_TRUE(app->core.autosave_enabled);
    // Only a lesson that could not be read is worth a warning. Having no next lesson is the
    // ordinary end of a course and stays silent.
    EXPECT_EQ(warnings(log).size(), next ? 1u : 0u);
  }
}

TEST_F(TutorialHostTest, AFinishedLessonOfTheCourseIsKeptInTheProgressFileWithItsBestDesign) {
  std::unique_ptr<App> app = started_app();
  const std::filesystem::path progress_file = dir / "kelvari/progress.json";
  // Plays a lesson of the course to its end. The last field is the name under which it is recorded
  // as finished; the field before it says that no lesson follows.
  const auto play = [&](const std::string& name, const std::string& body, const std::string& table) {
    app->apply_imported_lesson(
        ue::LessonImported{board_json(Board{}), start_node(body), true, {{"t", table}}, std::nullopt, name});
    // The loop is bounded so that a lesson that gets stuck fails the check below instead of
    // hanging the test. It stops early once the lesson is gone, as a click needs one to go to.
    for (int i = 0; i < 3 && app->core.tutorial; ++i) {
      click_panel(*app);
      frame(*app);
    }
    EXPECT_FALSE(app->core.tutorial.has_value());
  };
  // One row at tick 0 with no inputs and no outputs. There is nothing to disagree with, so even an
  // empty board passes.
  const std::string passes = "# tick | \n0 |\n";
  play("wires", "Hello.", passes);
  play("xor", "<<wait_for vectors_pass t>>\n<<show_score>>", passes);
  auto read = sim_shell::lessons::progress_from_json(*read_file(progress_file));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->finished, (std::set<std::string>{"wires", "xor"}));
  // All three figures are 0 because the design that passed was the empty board.
  EXPECT_EQ(read->best.at("xor"), (sim_shell::lessons::LessonBest{0, 0, 0}));

  // A lesson that is not the course's leaves the file as it is; so does one that failed.
  const std::string before = *read_file(progress_file);
  // This overload takes no lesson name, so finishing the lesson leaves nothing to record.
  app->apply_imported_lesson(board_json(Board{}), start_node("Mine."), true);
  click_panel(*app);
  frame(*app);
  EXPECT_EQ(*read_file(progress_file), before);

  // A damaged file is one warning; the lesson's own progress is kept from then on.
  write_file(progress_file, "{broken");
  LogCapture log;
  play("nand", "Hello.", passes);
  EXPECT_EQ(warnings(log).size(), 1u);
  read = sim_shell::lessons::progress_from_json(*read_file(progress_file));
  ASSERT_TRUE(read);
  // The earlier names are gone with the damaged text. This also shows that progress is built on
  // what the file holds at that moment, not on a copy kept in memory since the start.
  EXPECT_EQ(read->finished, (std::set<std::string>{"nand"}));
}

TEST_F(TutorialHostTest, TheHeadsUpDisplaySaysWhileALessonBoardIsOnScreen) {
  std::unique_ptr<App> app = started_app();
  const auto badges = [&] {
    // Runs a requested frame with the clock standing still, so the count is taken from a frame
    // made after the latest change and no time passes for the lesson.
    app->run_frame(clock.now, FrameTrigger::Requested);
    size_t found = 0;
    // Counts every match instead of stopping at the first, so a badge drawn twice would fail as
    // well.
    for (const auto& block : last_frame(*app).text_blocks) found += block.text == kLessonBoardBadge ? 1 : 0;
    return found;
  };
  EXPECT_EQ(badges(), 0u);
  start_lesson(*app, start_node("Hello."));
  EXPECT_EQ(badges(), 1u);
  // The lesson over, its board stays, and so does the badge, until the user's board is back.
  click_panel(*app);
  frame(*app);
  ASSERT_FALSE(app->core.tutorial.has_value());
  EXPECT_EQ(badges(), 1u);
  app->user_event(shell, ue::RestoreBoard{});
  EXPECT_EQ(badges(), 0u);
}

// --- Pointer.

TEST_F(TutorialHostTest, TheEditorSeesClicksOffThePanelAndNoPressOnIt) {
  std::unique_ptr<App> app = started_app();
  toolbox::ToolboxState& toolbox = app->core.input.toolbox;
  toolbox.mode = EditorMode::Paint;
  toolbox.tool = ToolKind::Metal;
  start_lesson(*app, start_node("Read me.\nNext."));
  frame(*app);

  // Off the panel: a stroke starts.
  move_to(*app, kBoardX, kBoardY);
  press(*app);
  EXPECT_TRUE(app->core.input.stroke.active());
  release(*app);
  EXPECT_FALSE(app->core.input.stroke.active());
  EXPECT_EQ(app->core.tutorial->line_text, "Read me.");
  // Releasing the stroke queued its paint command. It is dropped here so that the empty list
  // checked below speaks only of the press on the panel.
  app->core.input.commands.clear();

  // A press on the panel is the panel's, even when released over the board.
  move_to(*app, kPanelX, kPanelY);
  press(*app);
  EXPECT_FALSE(app->core.input.stroke.active());
  move_to(*app, kBoardX, kBoardY);
  // The editor was not given the press, so the release has no stroke to finish. The panel in turn
  // does not count a release outside itself as a click, so the line stays.
  release(*app);
  EXPECT_FALSE(app->core.input.stroke.active());
  EXPECT_TRUE(app->core.input.commands.empty());
  EXPECT_EQ(app->core.tutorial->line_text, "Read me.");
}

// A stroke begun on the board ends where it is released, on a Line, Options or Wait panel
// alike, and the panel does not take that release for a click.
TEST_F(TutorialHostTest, AStrokeReleasedOnAnyPanelEnds) {
  // The three kinds of prompt treat clicks differently, so the same gesture is tried on each. The
  // wait is for a via, which a metal stroke cannot satisfy.
  const std::pair<std::string, PromptState> lessons[] = {
      {start_node("Read me.\nNext."), PromptState::Line},
      {start_node("-> One\n-> Two"), PromptState::Options},
      {start_node("Paint. #wait_prompt\n<<wait_for placed_via>>"), PromptState::Wait},
  };
  for (const auto& [script, state] : lessons) {
    SCOPED_TRACE(script);
    std::unique_ptr<App> app = started_app();
    app->core.input.toolbox.mode = EditorMode::Paint;
    app->core.input.toolbox.tool = ToolKind::Metal;
    start_lesson(*app, script);
    frame(*app);
    ASSERT_EQ(prompt(*app), state);
    // The serial goes up with every new prompt. If it is the same after the release, the release
    // neither advanced the line nor chose an option.
    const uint64_t serial = app->core.tutorial->prompt_serial;
    move_to(*app, kBoardX, kBoardY);
    press(*app);
    move_to(*app, kBoardX + 60, kBoardY);
    ASSERT_TRUE(app->core.input.stroke.active());
    const sim_tutorial::types::TutorialLayout layout = app->core.tutorial->compute_layout(kWidth, kHeight);
    // With options open, the release is aimed at the first row and not at the middle of the panel,
    // since a row is where a release could wrongly choose something.
    const Rect& target = state == PromptState::Options ? layout.option_rows[0].rect : layout.panel;
    move_to(*app, target.center_x(), target.center_y());
    release(*app);
    EXPECT_FALSE(app->core.input.stroke.active());
    EXPECT_EQ(app->core.tutorial->prompt_serial, serial);
    // The stroke was committed, and the pointer moving on drags no preview.
    EXPECT_FALSE(app->core.input.commands.empty());
    move_to(*app, kBoardX, kBoardY + 60);
    EXPECT_FALSE(app->core.input.stroke.active());
  }
}

TEST_F(TutorialHostTest, DuringAWaitAClickOnThePanelIsThePanelsAndDoesNothing) {
  std::unique_ptr<App> app = started_app();
  toolbox::ToolboxState& toolbox = app->core.input.toolbox;
  toolbox.mode = EditorMode::Paint;
  toolbox.tool = ToolKind::Metal;
  start_lesson(*app, start_node("Paint. #wait_prompt\n<<wait_for placed_via>>\nDone."));
  frame(*app);
  ASSERT_EQ(prompt(*app), PromptState::Wait);

  // A panel that is waiting has nothing to do on a click, yet it must still keep the press from
  // the editor. Passed on, it would start painting on cells hidden under the panel.
  move_to(*app, kPanelX, kPanelY);
  press(*app);
  EXPECT_FALSE(app->core.input.stroke.active());
  move_to(*app, kBoardX, kBoardY);
  release(*app);
  EXPECT_FALSE(app->core.input.stroke.active());
  EXPECT_TRUE(app->core.input.commands.empty());
  EXPECT_EQ(prompt(*app), PromptState::Wait);
}

// A tap on the panel with the wobble of a real finger advances the lesson, and leaves no
// finger behind: the mouse, the keys and one-finger painting all work afterwards.
TEST_F(TutorialHostTest, ATapOnThePanelLeavesEveryInputWorking) {
  std::unique_ptr<App> app = started_app();
  start_lesson(*app, start_node("Tap me.\nNext.\nLast."));
  frame(*app);
  // Refers into the optional that holds the lesson, so it is good only while this lesson lives.
  // The script has three lines and gets one tap, which keeps the lesson from ending before the
  // last check.
  const sim_tutorial::runtime::TutorialRuntime& lesson = *app->core.tutorial;
  send(*app, we::Touch{1, input::TouchPhase::Started, kPanelX, kPanelY});
  send(*app, we::Touch{1, input::TouchPhase::Moved, kPanelX + 1, kPanelY + 2});
  EXPECT_EQ(lesson.line_text, "Tap me.");
  send(*app, we::Touch{1, input::TouchPhase::Ended, kPanelX + 1, kPanelY + 2});
  // The lesson moves on when the finger lifts, not when it lands or moves. A drift of 1 by 2
  // pixels still counts as a tap.
  EXPECT_EQ(lesson.line_text, "Next.");
  // A finger left in this list would make the next touch look like a second finger, and one-finger
  // painting below would not start.
  EXPECT_TRUE(app->core.input.touches.empty());
  frame(*app);

  // Keys: 2 chooses N silicon.
  send(*app, we::KeyboardInput{input::LogicalKey{input::NamedKey::Character, "2"}, true, false, 0});
  send(*app, we::KeyboardInput{input::LogicalKey{input::NamedKey::Character, "2"}, false, false, 0});
  EXPECT_EQ(app->core.input.toolbox.tool, ToolKind::SiliconN);
  app->core.input.toolbox.mode = EditorMode::Paint;

  // The mouse paints a stroke.
  move_to(*app, kBoardX, kBoardY);
  press(*app);
  EXPECT_TRUE(app->core.input.stroke.active());
  move_to(*app, kBoardX + 60, kBoardY);
  release(*app);
  EXPECT_FALSE(app->core.input.stroke.active());
  frame(*app);
  // The size to beat. The finger then paints 80 pixels further down, on cells the mouse did not
  // touch, so the board has to grow.
  const size_t after_mouse = app->core.sim.board.size();
  EXPECT_GT(after_mouse, 0u);

  // One finger paints a stroke too.
  send(*app, we::Touch{2, input::TouchPhase::Started, kBoardX, kBoardY + 80});
  send(*app, we::Touch{2, input::TouchPhase::Moved, kBoardX + 80, kBoardY + 80});
  send(*app, we::Touch{2, input::TouchPhase::Ended, kBoardX + 80, kBoardY + 80});
  frame(*app);
  EXPECT_GT(app->core.sim.board.size(), after_mouse);
  EXPECT_TRUE(app->core.input.touches.empty());
  EXPECT_EQ(lesson.line_text, "Next.");
}

TEST_F(TutorialHostTest, InPortraitThePanelGetsNoPointerAndIsNotDrawn) {
  std::unique_ptr<App> app = started_app();
  start_lesson(*app, start_node("Hidden.\nNext."));
  // Nothing tells the app about the new size; the frame reads it from the window and switches to
  // portrait by itself.
  shell.window->size = {720, 1280};
  frame(*app);
  ASSERT_TRUE(app->core.portrait);
  click_at(*app, kPanelX, kPanelY);
  // The panel is centred in the window, so both the middle of a landscape window and the middle of
  // this narrow one are tried.
  click_at(*app, 360.0f, kPanelY);
  EXPECT_EQ(app->core.tutorial->line_text, "Hidden.");
  EXPECT_TRUE(last_frame(*app).overlay_only);
  ASSERT_EQ(last_frame(*app).text_blocks.size(), 1u);
  EXPECT_EQ(last_frame(*app).text_blocks[0].text, "Switch to landscape mode to play.");
  EXPECT_TRUE(last_frame(*app).tutorial_cells.empty());
}

TEST_F(TutorialHostTest, ThePanelChoosesTheCursorAndHidesTheHover) {
  std::unique_ptr<App> app = started_app();
  app->core.input.toolbox.mode = EditorMode::Interact;
  // Blue's condition is false, so it is listed but cannot be chosen. It keeps its place between
  // the others, and the points below depend on that.
  start_lesson(*app, start_node("Pick one.\n-> Red\n    Red.\n-> Blue <<if false>>\n    Blue.\n-> Green\n    Green."));
  frame(*app);
  click_at(*app, kPanelX, kPanelY);
  frame(*app);
  ASSERT_EQ(prompt(*app), PromptState::Options);

  // Rows at x 246..1034, y 72..108, 116..152 and 160..196 under a panel ending at 276.
  const struct {
    float x, y;
    UiCursor cursor;
    bool hover;
  } points[] = {
      {640, 90, UiCursor::Pointer, false},   // Red
      {640, 134, UiCursor::Default, false},  // Blue, not available
      {640, 178, UiCursor::Pointer, false},  // Green
      {240, 40, UiCursor::Default, false},   // the panel's edge, off every row
      {kBoardX, kBoardY, UiCursor::Default, true},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
    move_to(*app, p.x, p.y);
    // Checked before the frame runs, because the pointer's move sets the cursor at once. The hover
    // is part of the drawing and can be read only after the frame.
    EXPECT_EQ(shell.window->cursors.back(), p.cursor);
    frame(*app);
    EXPECT_EQ(last_frame(*app).hover.has_value(), p.hover);
  }
}

// --- Overlay.

void expect_quad(const OverlayQuad& quad, float r, float g, float b, float a, const Rect& rect, float radius) {
  EXPECT_FLOAT_EQ(quad.r, r);
  EXPECT_FLOAT_EQ(quad.g, g);
  EXPECT_FLOAT_EQ(quad.b, b);
  EXPECT_FLOAT_EQ(quad.a, a);
  EXPECT_FLOAT_EQ(quad.rect.x0, rect.x0);
  EXPECT_FLOAT_EQ(quad.rect.y0, rect.y0);
  EXPECT_FLOAT_EQ(quad.rect.x1, rect.x1);
  EXPECT_FLOAT_EQ(quad.rect.y1, rect.y1);
  EXPECT_FLOAT_EQ(quad.corner_radius, radius);
}

// One flag stands for both directions: a block is centred across and down, or in neither.
// Positions are compared as floats with a small tolerance, while text, ids and flags must match
// exactly.
void expect_text(const OverlayTextBlock& block, std::string_view text, uint64_t id, const Rect& rect, float size,
                 float opacity, uint8_t wrap, uint8_t centred) {
  EXPECT_EQ(block.text, text);
  EXPECT_EQ(block.ordering_id, id);
  EXPECT_FLOAT_EQ(block.x0, rect.x0);
  EXPECT_FLOAT_EQ(block.y0, rect.y0);
  EXPECT_FLOAT_EQ(block.x1, rect.x1);
  EXPECT_FLOAT_EQ(block.y1, rect.y1);
  EXPECT_FLOAT_EQ(block.font_size, size);
  EXPECT_FLOAT_EQ(block.opacity, opacity);
  EXPECT_EQ(block.wrap, wrap);
  EXPECT_EQ(block.align_h, centred);
  EXPECT_EQ(block.align_v, centred);
}

TEST_F(TutorialHostTest, ALinePanelWithSpeakerAndContinueButton) {
  std::unique_ptr<App> app = started_app();
  start_lesson(*app, start_node("Got it #ui_continue\nAda: Hello there."));
  frame(*app);
  const FakeRenderContext::Frame& f = last_frame(*app);
  // One line with the speaker's row and a button: content 27 + 40 + 44 + 27 = 138.
  // The panel, its button, then the lesson board's badge.
  ASSERT_EQ(f.quads.size(), 3u);
  expect_lesson_badge_last(f);
  // The content of 138 puts the lower edge at 12 + 138 = 150. The button is 148 by 36, centred on
  // x 640, and ends 10 above that edge.
  expect_quad(f.quads[0], 0.08f, 0.10f, 0.14f, 0.92f, {230, 12, 1050, 150}, 12);
  expect_quad(f.quads[1], 0.2f, 0.31f, 0.58f, 0.94f, {566, 104, 714, 140}, 8);
  // Speaker, line, button label and badge, in drawing order. The line's row is 27 tall and centred
  // between 59 and 94: the middle is 76.5, so it runs from 63 to 90.
  ASSERT_EQ(f.text_blocks.size(), 4u);
  expect_text(f.text_blocks[0], "Ada", 20, {250, 24, 1030, 48}, 20, 1.0f, 0, 0);
  // Below the speaker (12 + 20 + 27 = 59) down to 10 above the button (94): the line's
  // row is centred there, laid out by the panel and drawn unwrapped.
  expect_text(f.text_blocks[1], "Hello there.", core::tutorial::kPromptLineId, {250, 63, 1030, 90}, 20, 0.98f, 0, 1);
  expect_text(f.text_blocks[2], "Got it", 40, {566, 104, 714, 140}, 18, 1.0f, 0, 1);
  // The button is also listed as an element, with the same rectangle as its quad, so what is drawn
  // and what can be clicked agree.
  ASSERT_EQ(f.elements.size(), 1u);
  EXPECT_EQ(f.elements[0].label, "Got it");
  EXPECT_EQ(f.elements[0].rect, (Rect{566, 104, 714, 140}));
  EXPECT_TRUE(f.tutorial_cells.empty());
  EXPECT_EQ(f.tutorial_intensity, 0.0f);
}

TEST_F(TutorialHostTest, ABlankLineOrOneWithoutRoomShowsNoLineText) {
  std::unique_ptr<App> app = started_app();
  // 200 pixels tall: the panel is cut to 76, the button's top at y 42 lies above the
  // text's top at 59.
  start_lesson(*app, start_node("Got it #ui_continue\nAda: Hi."));
  // Set after the lesson has started, so it is the frame that has to work out the layout again for
  // the smaller window.
  shell.window->size = {1280, 200};
  frame(*app);
  for (const OverlayTextBlock& block : last_frame(*app).text_blocks)
    EXPECT_NE(block.ordering_id, core::tutorial::kPromptLineId);

  shell.window->size = {1280, 720};
  // The spaces come from an expression in the script, so they reach the prompt as a line with text
  // in it. The prompt is a Line all the same; only the drawing leaves the text out.
  start_lesson(*app, start_node("{\"   \"}"));
  frame(*app);
  ASSERT_EQ(prompt(*app), PromptState::Line);
  for (const OverlayTextBlock& block : last_frame(*app).text_blocks)
    EXPECT_NE(block.ordering_id, core::tutorial::kPromptLineId);
}

// The panel draws exactly the lines its layout counted, with the renderer's own measure,
// and a speaker only on the Line it belongs to.
TEST_F(TutorialHostTest, ThePanelDrawsTheLinesItsLayoutCountedAndNoStaleSpeaker) {
  std::unique_ptr<App> app = started_app();
  // Two of these 40-letter words do not fit side by side into the 780 pixels of the text area, so
  // each takes a line of its own and three lines are certain.
  start_lesson(*app, start_node("Ada: " + std::string(40, 'a') + " " + std::string(40, 'b') + " " +
                                std::string(40, 'c') + "\n-> Fine\n-> Good"));
  frame(*app);
  const sim_tutorial::runtime::TutorialRuntime& lesson = *app->core.tutorial;
  // Compares the function itself. If the layout measured text in another way than the renderer,
  // its line breaks could leave a drawn line wider than its row.
  EXPECT_EQ(lesson.text_measure, &sim_render::labels::text::measure_text_width);
  const sim_tutorial::types::TutorialLayout layout = lesson.compute_layout(kWidth, kHeight);
  ASSERT_EQ(layout.text_lines.size(), 3u);
  std::vector<std::string> drawn;
  for (const OverlayTextBlock& block : last_frame(*app).text_blocks) {
    // Wrapped lines carry ids from kPromptLineId upward, so this picks them out and leaves the
    // speaker and the badge aside.
    if (block.ordering_id >= core::tutorial::kPromptLineId) {
      drawn.push_back(block.text);
      EXPECT_LE(sim_render::labels::text::measure_text_width(block.text, block.font_size), block.x1 - block.x0);
      EXPECT_GE(block.y0, layout.text_area.y0);
      EXPECT_LE(block.y1, layout.text_area.y1);
    }
  }
  EXPECT_EQ(drawn, layout.text_lines);

  click_at(*app, kPanelX, kPanelY);
  frame(*app);
  ASSERT_EQ(prompt(*app), PromptState::Options);
  EXPECT_FALSE(app->core.tutorial->speaker.has_value());
  for (const OverlayTextBlock& block : last_frame(*app).text_blocks)
    EXPECT_NE(block.ordering_id, core::tutorial::kSpeakerTextId);
}

TEST_F(TutorialHostTest, AnOptionsPanelListsEveryRowDimmingTheUnavailable) {
  std::unique_ptr<App> app = started_app();
  start_lesson(*app, start_node("-> Red\n    Red.\n-> Blue <<if false>>\n    Blue.\n-> Green\n    Green."));
  frame(*app);
  const FakeRenderContext::Frame& f = last_frame(*app);
  // Three options: content 3 x 48 + 120 = 264.
  ASSERT_EQ(f.quads.size(), 5u);
  // The lower edge is 12 + 264 = 276. Rows are inset by 16 on both sides, 36 tall and 8 apart, so
  // their tops lie at 72, 116 and 160. The fifth quad is the badge.
  expect_quad(f.quads[0], 0.08f, 0.10f, 0.14f, 0.92f, {230, 12, 1050, 276}, 12);
  expect_quad(f.quads[1], 0.16f, 0.19f, 0.28f, 0.94f, {246, 72, 1034, 108}, 8);
  expect_quad(f.quads[2], 0.16f, 0.19f, 0.28f, 0.5f, {246, 116, 1034, 152}, 8);
  expect_quad(f.quads[3], 0.16f, 0.19f, 0.28f, 0.94f, {246, 160, 1034, 196}, 8);
  ASSERT_EQ(f.text_blocks.size(), 4u);
  // Text ids are 100 plus the row's index among all options. Blue uses up 101 although it cannot
  // be chosen, so Green is 102.
  expect_text(f.text_blocks[0], "Red", 100, {246, 72, 1034, 108}, 18, 0.98f, 0, 1);
  expect_text(f.text_blocks[1], "Blue", 101, {246, 116, 1034, 152}, 18, 0.6f, 0, 1);
  expect_text(f.text_blocks[2], "Green", 102, {246, 160, 1034, 196}, 18, 0.98f, 0, 1);
  // An option that is not available is listed too, marked as such, rather than left out.
  ASSERT_EQ(f.elements.size(), 3u);
  EXPECT_FALSE(f.elements[1].available);
  EXPECT_TRUE(f.elements[2].available);
}

TEST_F(TutorialHostTest, AWaitPanelPulsesWithItsHighlights) {
  std::unique_ptr<App> app = started_app();
  // The numbers after highlight_cells are read in pairs, x then y, so four of them give the cells
  // (1, 2) and (3, 4).
  start_lesson(*app, start_node("Paint a wire. #wait_prompt\n<<highlight tool_1>>\n<<highlight_cells 1 2 3 4>>\n"
                                "<<wait_for placed_metal>>\nDone."));
  frame(*app);
  const FakeRenderContext::Frame& f = last_frame(*app);
  // The first pulsing frame starts at phase 0: p = 0.5 and the pulse 0.775.
  const float pulse = 0.775f;
  // The pulse runs from 0.55 to 1, so the middle of its swing is 0.55 + 0.45 x 0.5 = 0.775.
  EXPECT_FLOAT_EQ(app->core.tutorial->highlight_pulse, pulse);
  // One wrapped line: content 27 + 62 = 89.
  ASSERT_EQ(f.quads.size(), 5u);
  expect_quad(f.quads[0], 0.08f, 0.10f, 0.14f, 0.92f, {230, 12, 1050, 101}, 12);
  // A bar 2 pixels high near the lower edge marks the panel as waiting. Its opacity follows the
  // same swing: 0.12 + 0.22 x 0.5 = 0.23. The two quads after it are the glow around the tool's
  // slot.
  expect_quad(f.quads[1], 0.0f, 0.87f, 1.0f, 0.12f + 0.22f * 0.5f, {246, 90, 1034, 92}, 0);
  const auto glow = tutorial::highlight_overlay_quads_with_density(kWidth, kHeight, 1.0f, 3, pulse);
  EXPECT_EQ(f.quads[2], glow[0]);
  EXPECT_EQ(f.quads[3], glow[1]);
  ASSERT_EQ(f.text_blocks.size(), 2u);
  expect_text(f.text_blocks[0], "Paint a wire.", core::tutorial::kPromptLineId, {250, 43, 1030, 70}, 20,
              0.92f + 0.08f * 0.5f, 0, 1);
  // A waiting panel has no button and no rows, so there is nothing to list.
  EXPECT_TRUE(f.elements.empty());
  EXPECT_EQ(f.tutorial_cells, (std::vector<Cell>{{1, 2}, {3, 4}}));
  EXPECT_FLOAT_EQ(f.tutorial_intensity, pulse);
}

TEST_F(TutorialHostTest, ToolsBeyondTheFourthAndBarElementsHighlightTheirSlots) {
  std::unique_ptr<App> app = started_app();
  start_lesson(*app, start_node("<<highlight tool_9>>\nOne.\n<<highlight pause>>\nTwo."));
  frame(*app);
  const float pulse = app->core.tutorial->highlight_pulse;
  // The slot is not the number in the script: tool_9 sits in slot 6, and pause in slot 7. The
  // expected glow comes from the same function the panel uses, so only the slot and the pulse are
  // checked.
  auto glow = tutorial::highlight_overlay_quads_with_density(kWidth, kHeight, 1.0f, 6, pulse);
  ASSERT_EQ(last_frame(*app).quads.size(), 4u);
  EXPECT_EQ(last_frame(*app).quads[1], glow[0]);
  EXPECT_EQ(last_frame(*app).quads[2], glow[1]);

  // Moves on to the second line, whose highlight replaces the first. The number of quads stays at
  // four: panel, two for the glow, badge.
  click_at(*app, kPanelX, kPanelY);
  frame(*app);
  glow = tutorial::highlight_overlay_quads_with_density(kWidth, kHeight, 1.0f, 7, app->core.tutorial->highlight_pulse);
  ASSERT_EQ(last_frame(*app).quads.size(), 4u);
  EXPECT_EQ(last_frame(*app).quads[1], glow[0]);
  EXPECT_EQ(last_frame(*app).quads[2], glow[1]);
}

TEST_F(TutorialHostTest, ThePulseStaysInItsRangeAndRestsWithoutHighlights) {
  std::unique_ptr<App> app = started_app();
  start_lesson(*app, start_node("Wait. #wait_prompt\n<<wait_for erased>>\nDone."));
  const sim_tutorial::runtime::TutorialRuntime& lesson = *app->core.tutorial;
  float low = 1.0f;
  float high = 0.0f;
  // Frame times run from 0 to 48 ms, about 9.5 s in all. At 6 radians a second that is about nine
  // pulses, so both ends of the swing are met with uneven and even empty frames.
  for (int i = 0; i < 400; ++i) {
    // Someone at the window: the pulse never comes to rest.
    if (i % 50 == 0) move_to(*app, kBoardX, kBoardY);
    frame(*app, 0.004 * (i % 13));
    low = std::min(low, lesson.highlight_pulse);
    high = std::max(high, lesson.highlight_pulse);
    ASSERT_GE(lesson.highlight_phase, 0.0f);
    // The phase is kept within one full turn, 2 pi, so it does not lose precision in a long
    // lesson.
    ASSERT_LT(lesson.highlight_phase, 6.2831855f);
  }
  EXPECT_GE(low, 0.55f);
  EXPECT_LE(high, 1.0f);
  // The limits above would also hold for a pulse that stood still. These two make sure that it
  // swings almost all the way.
  EXPECT_LT(low, 0.6f);
  EXPECT_GT(high, 0.95f);

  // A stall advances the phase by at most a quarter second's worth.
  const float phase = lesson.highlight_phase;
  frame(*app, 2.0);
  // A quarter second at 6 radians a second is 1.5; the full 2 s would have been 12. A full turn is
  // added before the remainder is taken, so the difference stays positive when the phase has
  // wrapped.
  EXPECT_NEAR(std::fmod(lesson.highlight_phase - phase + 6.2831855f, 6.2831855f), 1.5f, 1e-4f);

  // A plain line with nothing highlighted rests the pulse.
  start_lesson(*app, start_node("Plain."));
  frame(*app);
  EXPECT_EQ(app->core.tutorial->highlight_pulse, 0.0f);
  EXPECT_EQ(app->core.tutorial->highlight_phase, 0.0f);
  // With the start time cleared, the next highlight begins its pulse afresh and not somewhere in
  // the middle.
  EXPECT_FALSE(app->core.tutorial->highlight_started.has_value());
}

TEST_F(TutorialHostTest, AnEndedLessonIsDroppedAndItsBoardStaysUnsaved) {
  std::unique_ptr<App> app = started_app();
  Board lesson_board;
  lesson_board.paint_metal_trace(TraceStep{{2, 2}, cell::kEast});
  start_lesson(*app, start_node("Last words."), lesson_board);
  frame(*app);
  click_at(*app, kPanelX, kPanelY);
  // The click finishes the lesson but does not remove it. The object stays until the next frame
  // has seen the finished prompt and drops it.
  ASSERT_EQ(prompt(*app), PromptState::Finished);
  frame(*app);
  EXPECT_FALSE(app->core.tutorial.has_value());
  // Only the badge is left: the board on screen is still the lesson's.
  EXPECT_EQ(last_frame(*app).quads.size(), 1u);
  expect_lesson_badge_last(last_frame(*app));
  EXPECT_NE(app->core.sim.board.get({2, 2}), nullptr);
  EXPECT_FALSE(app->core.autosave_enabled);

  // A lesson that ends before showing anything is gone after its first frame.
  start_lesson(*app, start_node("<<stop>>"));
  // One frame is enough although no prompt was shown; no click is needed to get rid of such a
  // lesson.
  frame(*app);
  EXPECT_FALSE(app->core.tutorial.has_value());
}

TEST_F(TutorialHostTest, TheLogFollowsTheLessonFromStartToEnd) {
  std::unique_ptr<App> app = started_app();
  {
    LogCapture log;
    start_lesson(*app, start_node("First.\nSecond."));
    frame(*app);
    click_at(*app, kPanelX, kPanelY);
    frame(*app);
    click_at(*app, kPanelX, kPanelY);
    frame(*app);
    // The whole log is compared, order included, so an extra line fails too. Each prompt is logged
    // with a serial one higher, and the end counts as a prompt of its own, number 3, with empty
    // text.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "INFO sim_shell::runtime::app lesson started cells=0 script=yes",
                             "DEBUG sim_shell::runtime::core::tutorial lesson prompt prompt=line serial=1 text=First.",
                             "DEBUG sim_shell::runtime::core::tutorial lesson prompt prompt=line serial=2 text=Second.",
                             "DEBUG sim_shell::runtime::core::tutorial lesson prompt prompt=finished serial=3 text=",
                             "INFO sim_shell::runtime::core::tutorial lesson finished",
                         }));
  }
  {
    // A lesson that fails while running says why it ended.
    LogCapture log;
    // The bad expression stands behind the first line, so the script parses and starts, and the
    // error appears only when the click moves past "Sure.".
    start_lesson(*app, start_node("Sure.\n<<set $x = 5 % 0>>"));
    frame(*app);
    click_at(*app, kPanelX, kPanelY);
    frame(*app);
    EXPECT_FALSE(app->core.tutorial.has_value());
    ASSERT_FALSE(log.lines.empty());
    // The reason is logged as information and is the last line; the lesson is dropped just like
    // one that ended normally.
    EXPECT_EQ(log.lines.back(),
              "INFO sim_shell::runtime::core::tutorial lesson ended early error=protocol violation: modulo by zero");
  }
}

}  // namespace
}  // namespace sim_shell::runtime
