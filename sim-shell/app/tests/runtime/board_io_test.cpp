/*
 * Drives import, export and reset through a whole App built on fakes, with a scripted file dialog
 * in place of the user. A test queues an action, a window event drains it, and the dialog's result
 * comes back as a user event that the test must deliver by hand before looking at its effect.
 * Imports and resets also start an autosave, whose completion is one more event to deliver.
 * Outcomes are judged by the board's JSON text, its revision, the files in a scratch directory and
 * the captured log lines.
 */
#include "sim_shell/runtime/board_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fake_window_shell.h"
#include "scratch_dir.h"
#include "sim_core/board/json.h"
#include "sim_shell/platform/autosave_store.h"
#include "sim_shell/runtime/app.h"
#include "sim_shell/runtime/default_board.h"

namespace sim_shell::runtime {
namespace {

using input::BoardIoAction;
using platform::file_dialog::DialogChoice;
using platform::file_dialog::DialogRequest;
using sim_core::board::Board;
using sim_core::board::TraceStep;
using testing::LogCapture;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;
namespace we = window_events;
namespace ue = user_events;
namespace fs = std::filesystem;

// Answers every dialog with `choice`. While `hold` is set a dialog stays open until the
// test calls `release`, as a user who has not decided yet.
class ScriptedDialog final : public platform::file_dialog::FileDialog {
 public:
  // Set this before the action is chosen: it is written without the mutex, and the dialog reads it
  // from another thread once it is no longer held. Left at its default it answers as a cancelled
  // dialog.
  DialogChoice choice;

  DialogChoice open(const DialogRequest& request) override { return answer("open", request); }
  DialogChoice save(const DialogRequest& request) override { return answer("save", request); }

  // Call before the action is chosen, or the dialog may have answered already. Nothing is
  // notified, since no waiter is waiting for `held_` to become true.
  void hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      // The inner scope gives the mutex back before the notification, so a woken dialog can take
      // it at once.
      const std::lock_guard lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }
  // Waits until a dialog is showing (it may be held).
  bool wait_shown(size_t count) {
    // `shown_` only grows, so `count` is the total since the fixture was built, not the number of
    // dialogs open now. The time limit turns a dialog that never comes into a false result instead
    // of a hung test.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return shown_.size() >= count; });
  }
  // Returns a copy, so the caller can walk it without the lock while another dialog may still be
  // recorded.
  std::vector<std::pair<std::string, DialogRequest>> shown() {
    const std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  // Records the request before it waits, which is how `wait_shown` can see a dialog that is still
  // held. The wait gives up the mutex, so the test can call `release` or `shown` meanwhile.
  DialogChoice answer(const std::string& kind, const DialogRequest& request) {
    std::unique_lock lock(mutex_);
    shown_.emplace_back(kind, request);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !held_; });
    return choice;
  }

  std::mutex mutex_;
  // Shared by two conditions, a new entry in `shown_` and `held_` going false, so both places that
  // signal it use notify_all: notify_one could wake the waiter whose condition has not changed.
  std::condition_variable changed_;
  std::vector<std::pair<std::string, DialogRequest>> shown_;
  bool held_ = false;
};

// Each join is set on both of its cells: (0,0) points east, (1,0) east and west, (2,0) west. Three
// cells are few enough to be told from the built-in board by size or text.
Board three_cell_line() {
  Board board;
  board.paint_metal_trace(TraceStep{{0, 0}, sim_core::cell::kEast});
  board.paint_metal_trace(TraceStep{{1, 0}, sim_core::cell::kEast | sim_core::cell::kWest});
  board.paint_metal_trace(TraceStep{{2, 0}, sim_core::cell::kWest});
  return board;
}

// One command makes one undo step, which the tests count on when they compare the sizes of the
// histories.
sim_core::sim::Command paint_metal_at(int32_t x, int32_t y) {
  return sim_core::sim::commands::ApplyEdits{
      {sim_core::board::edits::PaintMetalTrace{{TraceStep{{x, y}, sim_core::cell::kEast}}}}};
}

class BoardIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppDependencies deps;
    // Time in the app moves only when a test advances this clock.
    deps.now = clock.source();
    deps.create_render_context = [](std::shared_ptr<Window>) {
      auto context = std::make_unique<fakes::FakeRenderContext>();
      return RenderContextResult(std::unique_ptr<RenderContext>(std::move(context)));
    };
    deps.window_icon = [] { return icon_rasterize::WindowIcon{1, 1, {1, 2, 3, 4}}; };
    // The fixture keeps its own pointer to the same dialog, so a test can change the answer after
    // the app has been built.
    deps.file_dialog = dialog;
    app = std::make_unique<App>(AppCore::start(default_board(), clock.now), proxy, dir / "kelvari/board-autosave.json",
                                std::move(deps));
    app->resumed(shell);
    // `resumed` leads to one posted event. Taking it here means that the first event a test
    // delivers comes from the test's own actions.
    deliver_next();
  }

  // Handles exactly one event, on the test's thread, so a test needs one call for each event it
  // expects. A failed ASSERT leaves only this helper, not the test that called it.
  void deliver_next() {
    std::optional<UserEvent> event = proxy->wait_event();
    ASSERT_TRUE(event.has_value()) << "no event was posted";
    app->user_event(shell, std::move(*event));
  }

  // Queues the actions as the settings menu does and lets a window event drain them.
  void choose(std::vector<BoardIoAction> actions) {
    for (BoardIoAction action : actions) app->core.input.board_io_actions.push_back(action);
    clock.advance(1.0 / 60.0);
    // A focus change is enough to drain the queue; no frame has to be drawn for it.
    app->window_event(shell, we::Focused{true});
  }

  // One edit, drawn and saved: the user's board with an undo step, on disk.
  void edit_and_save(int32_t x) {
    // The command waits in the queue until the redraw applies it, and the same redraw starts the
    // save. The event delivered afterwards is that save's completion, so only then do the saved
    // and current revisions agree. Row 20 lies clear of the built-in board, which fills rows 0 to
    // 2.
    app->core.input.commands.push_back(paint_metal_at(x, 20));
    clock.advance(1.0 / 60.0);
    app->window_event(shell, we::RedrawRequested{});
    ASSERT_TRUE(app->autosave_in_flight);
    deliver_next();
    ASSERT_EQ(app->core.last_saved_revision, app->core.sim.board.revision());
  }

  // Compares boards by content. Two boards with equal cells give equal text even when their
  // revisions differ, so tests that expect no change check the revision too.
  std::string board_text() const { return sim_core::board::to_json(app->core.sim.board); }

  ScratchDir dir;
  fakes::ManualClock clock;
  std::shared_ptr<fakes::FakeProxy> proxy = std::make_shared<fakes::FakeProxy>();
  fakes::FakeShell shell;
  std::shared_ptr<ScriptedDialog> dialog = std::make_shared<ScriptedDialog>();
  // Declared last and so destroyed first, while the clock, proxy, shell and dialog it works with
  // still exist.
  std::unique_ptr<App> app;
};

// Import also offers designs, which it lays out as boards; export writes board files only.
TEST_F(BoardIoTest, DialogsAskForBoardFilesAndExportSuggestsBoardJson) {
  choose({BoardIoAction::Import, BoardIoAction::Export});
  // Both dialogs must be up before either result is delivered, so neither waits for the other to
  // be handled.
  ASSERT_TRUE(dialog->wait_shown(2));
  deliver_next();
  deliver_next();
  // The entries are told apart by kind rather than by position, so the order in which the two
  // dialogs were recorded does not matter.
  for (const auto& [kind, request] : dialog->shown()) {
    ASSERT_EQ(request.filters.size(), kind == "open" ? 3u : 1u) << kind;
    if (kind == "open") {
      EXPECT_EQ(request.filters[1].extensions, (std::vector<std::string>{"v", "sv"}));
      EXPECT_EQ(request.filters[2].extensions, (std::vector<std::string>{"blif", "bench"}));
    }
    EXPECT_EQ(request.filters[0].name, "JSON");
    EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"json"});
    EXPECT_EQ(request.initial_name, kind == "save" ? std::optional<std::string>("board.json") : std::nullopt) << kind;
  }
}

TEST_F(BoardIoTest, CancellingEitherDialogLogsNothingAndChangesNothing) {
  // Leaves something to lose: an undo step, a changed board and an autosave file on disk.
  edit_and_save(30);
  const std::string before = board_text();
  const uint64_t revision = app->core.sim.board.revision();
  const std::optional<std::string> saved = read_file(app->autosave_path);
  const int redraws = shell.window->redraw_requests;

  LogCapture log;
  choose({BoardIoAction::Import, BoardIoAction::Export});
  // One redraw for each action.
  EXPECT_EQ(shell.window->redraw_requests, redraws + 2);
  EXPECT_TRUE(app->core.input.board_io_actions.empty());
  // A cancelled dialog still posts its event, so there are two to deliver.
  deliver_next();
  deliver_next();

  // The message is evaluated only when the check fails, that is when there is a first line to
  // read, so indexing an empty list cannot happen.
  EXPECT_TRUE(log.lines.empty()) << log.lines[0];
  EXPECT_EQ(board_text(), before);
  EXPECT_EQ(app->core.sim.board.revision(), revision);
  EXPECT_EQ(app->core.sim.undo_stack.size(), 1u);
  EXPECT_FALSE(app->autosave_in_flight);
  EXPECT_EQ(read_file(app->autosave_path), saved);
  EXPECT_FALSE(fs::exists(dir / "board.json"));
}

TEST_F(BoardIoTest, AnInvalidBoardFileLogsOneWarningAndLeavesEverythingAlone) {
  edit_and_save(30);
  const std::string before = board_text();
  const uint64_t revision = app->core.sim.board.revision();
  const std::optional<std::string> saved = read_file(app->autosave_path);
  // A successful import switches to Interact, so finding Paint afterwards shows that the refused
  // one never reached the toolbox.
  app->core.input.toolbox.mode = toolbox::EditorMode::Paint;

  const std::string invalid = R"({"version": 1, "cells": [)";
  write_file(dir / "broken.json", invalid);
  dialog->choice = dir / "broken.json";
  LogCapture log;
  choose({BoardIoAction::Import});
  deliver_next();

  // The expected reason is taken from the parser itself on the same text, which keeps its wording
  // out of this test.
  auto expected_error = sim_core::board::from_json(invalid);
  ASSERT_FALSE(expected_error.has_value());
  EXPECT_EQ(log.lines, std::vector<std::string>{"WARN sim_shell::runtime::app board import failed: " +
                                                expected_error.error().message()});
  EXPECT_EQ(board_text(), before);
  EXPECT_EQ(app->core.sim.board.revision(), revision);
  EXPECT_EQ(app->core.sim.undo_stack.size(), 1u);
  EXPECT_EQ(app->core.input.toolbox.mode, toolbox::EditorMode::Paint);
  EXPECT_FALSE(app->autosave_in_flight);
  EXPECT_EQ(read_file(app->autosave_path), saved);
}

TEST_F(BoardIoTest, AFileThatCannotBeReadLogsTheImportFailure) {
  // A directory with a board file's name exists but is no regular file, so it fails for a
  // different reason than a missing path.
  fs::create_directories(dir / "a-directory.json");
  const struct {
    fs::path path;
    std::string reason;
  } cases[] = {
      {dir / "a-directory.json", "not a regular file"},
      {dir / "missing.json", "No such file or directory"},
  };
  for (const auto& c : cases) {
    dialog->choice = c.path;
    // A fresh capture in each round, so the exact comparison sees only this case's line.
    LogCapture log;
    choose({BoardIoAction::Import});
    deliver_next();
    EXPECT_EQ(log.lines, std::vector<std::string>{
                             "WARN sim_shell::runtime::app board import failed: " + c.path.string() + ": " + c.reason});
    // No edit was made in this test, so an untouched board is still the built-in one.
    EXPECT_EQ(board_text(), sim_core::board::to_json(default_board()));
  }
}

// kelvari FILE reads the file as the open dialog's choice is read, so the event it posts
// is handled as Import JSON's: a good board replaces the user's board, anything else only
// logs.
TEST_F(BoardIoTest, ABoardFileGivenWithoutTheDialogIsReadAsTheDialogsChoice) {
  write_file(dir / "line.json", sim_core::board::to_json(three_cell_line()));
  write_file(dir / "broken.json", R"({"version": 1, "cells": [)");
  for (const char* name : {"line.json", "broken.json", "missing.json"}) {
    dialog->choice = dir / name;
    // Both readers run right here on the test's thread; the dialog is not held and answers
    // immediately.
    const ue::BoardImported by_dialog = import_board_file(*dialog);
    const ue::BoardImported by_path = read_board_file(dir / name);
    EXPECT_EQ(by_path.outcome, by_dialog.outcome) << name;
    EXPECT_EQ(by_path.text, by_dialog.text) << name;
    // No value means the file has no say in whether the simulation runs; the app then starts it,
    // as the last check of this test shows.
    EXPECT_EQ(by_path.start_running, std::nullopt) << name;
  }

  proxy->send_event(read_board_file(dir / "line.json"));
  deliver_next();
  EXPECT_EQ(board_text(), sim_core::board::to_json(three_cell_line()));
  EXPECT_EQ(app->core.input.toolbox.mode, toolbox::EditorMode::Interact);
  EXPECT_TRUE(app->core.sim.running);
}

TEST_F(BoardIoTest, AnImportedBoardIsShownInInteractModeRunningAndSavedAtOnce) {
  // From here to the import, each piece of state is set to the opposite of what a loaded board
  // must leave behind, so that none of the checks below can pass by default.
  edit_and_save(30);
  input::InputState& input = app->core.input;
  input.toolbox.mode = toolbox::EditorMode::Select;
  input.toolbox.tool = toolbox::ToolKind::Port;
  input.toolbox.mode_picker_open = true;
  input.toolbox.mode_picker_hover = toolbox::ModePickerItem::Erase;
  input.toolbox.port_picker_open = true;
  input.select_press = input::SelectPress{{1, 1}, {10.0f, 10.0f}, input::PressKind::Marquee};
  input.selection.selected = {{0, 0}};
  // A selection is tied to the revision it was made on; both parts have to go with the old board.
  input.selection.revision = app->core.sim.board.revision();
  app->core.autosave_enabled = false;
  app->core.sim.running = false;
  app->core.sim.paused = true;

  write_file(dir / "line.json", sim_core::board::to_json(three_cell_line()));
  dialog->choice = dir / "line.json";
  LogCapture log;
  choose({BoardIoAction::Import});
  // Counted after `choose`, which asks for a redraw of its own, so the one extra below belongs to
  // the arrival of the board.
  const int redraws = shell.window->redraw_requests;
  deliver_next();

  EXPECT_TRUE(log.lines.empty()) << log.lines[0];
  EXPECT_EQ(board_text(), sim_core::board::to_json(three_cell_line()));
  EXPECT_TRUE(app->core.sim.undo_stack.empty());
  EXPECT_TRUE(app->core.sim.redo_stack.empty());
  EXPECT_TRUE(app->core.sim.running);
  EXPECT_FALSE(app->core.sim.paused);
  EXPECT_EQ(input.toolbox.mode, toolbox::EditorMode::Interact);
  EXPECT_EQ(input.toolbox.tool, std::nullopt);
  EXPECT_FALSE(input.toolbox.mode_picker_open);
  EXPECT_EQ(input.toolbox.mode_picker_hover, toolbox::ModePickerItem::None);
  EXPECT_FALSE(input.toolbox.port_picker_open);
  EXPECT_FALSE(input.select_press.has_value());
  EXPECT_TRUE(input.selection.selected.empty());
  EXPECT_EQ(input.selection.revision, std::nullopt);
  EXPECT_TRUE(app->core.autosave_enabled);
  EXPECT_EQ(shell.window->redraw_requests, redraws + 1);

  // Written without waiting for a frame.
  ASSERT_TRUE(app->autosave_in_flight);
  // The first event carried the board and this one ends its save, so the file is complete from
  // here on.
  deliver_next();
  const std::optional<std::string> primary = read_file(app->autosave_path);
  ASSERT_TRUE(primary.has_value());
  auto stored = sim_core::board::from_json(*primary);
  ASSERT_TRUE(stored.has_value()) << stored.error().message();
  EXPECT_EQ(sim_core::board::to_json(*stored), sim_core::board::to_json(three_cell_line()));
}

TEST_F(BoardIoTest, AnImportMayAskNotToStartRunning) {
  // Handed straight to the app, past dialog and proxy, because the last field, false, is what
  // matters: the board loads but stays stopped.
  app->user_event(
      shell, ue::BoardImported{ue::BoardImported::Outcome::Loaded, sim_core::board::to_json(three_cell_line()), false});
  EXPECT_EQ(app->core.sim.board.size(), 3u);
  EXPECT_FALSE(app->core.sim.running);
  deliver_next();  // its autosave
}

TEST_F(BoardIoTest, ExportWritesTheBoardAsItWasWhenExportWasChosen) {
  const std::string at_export = board_text();
  // Held before Export is chosen; otherwise the dialog could answer before the edit below is made
  // and the test would prove nothing.
  dialog->hold();
  dialog->choice = dir / "exported.json";
  choose({BoardIoAction::Export});
  ASSERT_TRUE(dialog->wait_shown(1));

  // The user keeps editing while the save dialog is open.
  app->core.input.commands.push_back(paint_metal_at(40, 40));
  clock.advance(1.0 / 60.0);
  app->window_event(shell, we::RedrawRequested{});
  // Makes sure the board really moved on, or the comparison with the exported file would hold for
  // either moment.
  ASSERT_NE(board_text(), at_export);
  deliver_next();  // the autosave of that edit

  LogCapture log;
  dialog->release();
  // Delivered once the export has finished, so the file can be read and its temporary name must be
  // gone.
  deliver_next();
  EXPECT_TRUE(log.lines.empty()) << log.lines[0];
  EXPECT_EQ(read_file(dir / "exported.json"), at_export);
  EXPECT_FALSE(fs::exists(dir / "exported.json.tmp"));
}

TEST_F(BoardIoTest, AFailedExportIsLoggedAndLeavesTheTargetIntact) {
  // The write goes through "<name>.tmp": a directory in its way stops it before the
  // target is touched.
  write_file(dir / "kept.json", "previous export");
  // Takes the temporary name of the second target. The first target fails earlier still, as its
  // parent directory does not exist.
  fs::create_directories(dir / "kept.json.tmp");
  const struct {
    fs::path target;
    std::string expected;
  } cases[] = {
      {dir / "no-such-dir" / "board.json",
       "WARN sim_shell::runtime::app board export failed: board export temp open failed (" +
           (dir / "no-such-dir" / "board.json.tmp").string() + "): No such file or directory"},
      {dir / "kept.json", "WARN sim_shell::runtime::app board export failed: board export temp open failed (" +
                              (dir / "kept.json.tmp").string() + "): Is a directory"},
  };
  for (const auto& c : cases) {
    dialog->choice = c.target;
    LogCapture log;
    choose({BoardIoAction::Export});
    deliver_next();
    EXPECT_EQ(log.lines, std::vector<std::string>{c.expected});
  }
  // The old content surviving is the point of writing to a temporary name first.
  EXPECT_EQ(read_file(dir / "kept.json"), "previous export");
}

TEST_F(BoardIoTest, ResetBoardRestoresTheBuiltInBoardAndKeepsThePreviousOnlyAsBackup) {
  // Two edits and one undo leave one step in each history. The board then holds the built-in cells
  // and the trace at x 30, but not the one at x 32.
  edit_and_save(30);
  edit_and_save(32);
  // One step undone: both histories hold something.
  app->core.input.commands.push_back(sim_core::sim::commands::Undo{});
  clock.advance(1.0 / 60.0);
  app->window_event(shell, we::RedrawRequested{});
  // An undo changes the board as an edit does, so it is saved too, and `before_reset` matches the
  // file on disk.
  deliver_next();
  ASSERT_EQ(app->core.sim.undo_stack.size(), 1u);
  ASSERT_EQ(app->core.sim.redo_stack.size(), 1u);
  const std::string before_reset = board_text();
  app->core.input.selection.selected = {{0, 0}};
  app->core.input.selection.revision = app->core.sim.board.revision();
  app->core.sim.running = false;
  app->core.autosave_enabled = false;

  // Reset asks no dialog, so its effects are visible as soon as `choose` returns; only the save is
  // left to deliver.
  choose({BoardIoAction::Reset});
  EXPECT_EQ(board_text(), sim_core::board::to_json(default_board()));
  EXPECT_TRUE(app->core.sim.undo_stack.empty());
  EXPECT_TRUE(app->core.sim.redo_stack.empty());
  EXPECT_TRUE(app->core.sim.running);
  EXPECT_TRUE(app->core.autosave_enabled);
  // The selection belonged to the replaced board.
  EXPECT_TRUE(app->core.input.selection.selected.empty());
  ASSERT_TRUE(app->autosave_in_flight);
  deliver_next();
  EXPECT_EQ(read_file(app->autosave_path), sim_core::board::to_json(default_board()));
  // The save moved the earlier autosave to the backup path, which is now the only copy of the
  // user's board, since both histories are empty.
  EXPECT_EQ(read_file(platform::autosave_backup_path(app->autosave_path)), before_reset);
}

}  // namespace
}  // namespace sim_shell::runtime

namespace sim_shell::runtime {
namespace {

// A design picked in the Import dialog is announced, laid out in the background and then
// loads as a board file does; the heads-up note lasts until its board arrives. A design
// that cannot be laid out is one warning and changes nothing.
TEST_F(BoardIoTest, ADesignIsLaidOutAndLoadsAsABoardFile) {
  write_file(dir / "nand.bench", "INPUT(a)\nINPUT(b)\nOUTPUT(y)\ny = NAND(a, b)\n");
  write_file(dir / "bad.bench", "INPUT(a)\nOUTPUT(y)\ny = MAJ(a, a, a)\n");
  dialog->choice = dir / "nand.bench";
  choose({BoardIoAction::Import});
  // The first event for a design only announces the layout; the board comes with the second.
  deliver_next();
  ASSERT_TRUE(app->core.busy_note);
  EXPECT_EQ(*app->core.busy_note, "Laying out nand.bench\u2026");
  // Builds the overlay without presenting it, to see that the note reaches the screen and is not
  // just stored.
  const FrameInput frame = app->core.frame_input();
  bool shown = false;
  for (const auto& block : frame.overlay.text_blocks) shown = shown || block.text == *app->core.busy_note;
  EXPECT_TRUE(shown);
  deliver_next();
  EXPECT_FALSE(app->core.busy_note);
  auto board = sim_core::board::from_json(board_text());
  ASSERT_TRUE(board) << board.error().message();
  size_t ports = 0;
  for (const auto& entry : board->cells()) ports += entry.value.port ? 1 : 0;
  EXPECT_EQ(ports, 4u);  // a, b, y and the power port

  const std::string before = board_text();
  LogCapture log;
  // Read directly, so the refusal can be checked before the app sees it. The 3 in its text is the
  // line of the file that holds the MAJ gate.
  const ue::BoardImported refused = read_board_file(dir / "bad.bench");
  ASSERT_EQ(refused.outcome, ue::BoardImported::Outcome::Failed);
  EXPECT_EQ(refused.text, (dir / "bad.bench").string() + ":3: unsupported gate types: MAJ");
  proxy->send_event(refused);
  deliver_next();
  EXPECT_EQ(board_text(), before);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "WARN sim_shell::runtime::app board import failed: " + refused.text);
}

}  // namespace
}  // namespace sim_shell::runtime
