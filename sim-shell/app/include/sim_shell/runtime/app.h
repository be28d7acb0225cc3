#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sim_shell/icon_rasterize.h"
#include "sim_shell/platform/file_dialog.h"
#include "sim_shell/runtime/core.h"
#include "sim_shell/runtime/render_seam.h"
#include "sim_shell/runtime/save_tracker.h"
#include "sim_shell/runtime/user_events.h"
#include "sim_shell/runtime/window_shell.h"

// The application as the event loop drives it: owns the window, the core, the proxy the
// background threads report through, and the GPU start-up and autosave bookkeeping.
namespace sim_shell::runtime {

inline constexpr std::string_view kAppLogTarget = "sim_shell::runtime::app";
inline constexpr std::string_view kWindowTitle = "Kelvari";
inline constexpr uint32_t kInitialLogicalWidth = 1280;
inline constexpr uint32_t kInitialLogicalHeight = 720;
// A failed autosave is tried again after the first wait, each further failure doubling
// it up to the longest; a success starts over.
inline constexpr std::chrono::milliseconds kAutosaveRetryFirst{1000};
inline constexpr std::chrono::milliseconds kAutosaveRetryLongest{60000};
// How long a close waits for the last edit to be written before it gives up.
inline constexpr std::chrono::milliseconds kExitSaveTimeout{10000};

using RenderContextFactory = std::function<RenderContextResult(std::shared_ptr<Window>)>;

// What the application takes from its surroundings; tests replace them.
// The lesson `name` of the course beside the executable, as `kelvari --lesson NAME` reads it.
sim_core::Expected<user_events::LessonImported, std::string> read_course_lesson(const std::string& name);

struct AppDependencies {
  std::function<Instant()> now = [] { return Clock::now(); };
  // Runs on the GPU start-up thread.
  RenderContextFactory create_render_context = runtime::create_render_context;
  std::function<icon_rasterize::WindowIcon()> window_icon = icon_rasterize::rasterize_window_icon;
  // Shown by the import and export threads.
  std::shared_ptr<platform::file_dialog::FileDialog> file_dialog = platform::file_dialog::native_file_dialog();
  // Reads a lesson of the installed course by name, for a lesson's "next_lesson"; the
  // failure is the message to log.
  std::function<sim_core::Expected<user_events::LessonImported, std::string>(const std::string& name)>
      open_course_lesson = read_course_lesson;
};

// Why a frame runs: an event or a request asked for it, or a sleep ended at its deadline
// (a tick or a timer came due) with nothing else to do.
enum class FrameTrigger : uint8_t { Requested = 0, Woken = 1 };

struct App final : EventHandler {
  AppCore core;
  std::shared_ptr<EventProxy> proxy;
  std::filesystem::path autosave_path;
  // Shared with the GPU start-up thread.
  std::shared_ptr<Window> window;
  bool gpu_init_started = false;
  bool autosave_in_flight = false;
  // The board the running save writes, held here as well so that its pages are always
  // released on this thread, where edits decide whether a page is shared.
  std::shared_ptr<const sim_core::board::Board> autosave_snapshot;
  // Where the autosave thread also reports, for the wait at exit.
  std::shared_ptr<SaveTracker<user_events::AutosaveFinished>> save_tracker =
      std::make_shared<SaveTracker<user_events::AutosaveFinished>>();
  // After a failed save: no new attempt before `autosave_retry_at`; the wait doubles
  // with every failure.
  std::optional<Instant> autosave_retry_at;
  std::chrono::milliseconds autosave_retry_wait{0};
  // The probes file beside the autosave: the probes' revision it holds, and whether a
  // save of it runs.
  uint64_t probes_saved_revision = 0;
  bool probes_save_in_flight = false;
  std::shared_ptr<SaveTracker<user_events::ProbesSaved>> probes_tracker =
      std::make_shared<SaveTracker<user_events::ProbesSaved>>();
  // When the loop is to wake without an event; absent to sleep until one comes.
  std::optional<Instant> sleep_deadline;
  AppDependencies dependencies;
  // The blocks the open picker lists, in its order.
  std::vector<sim_core::board::Board> picker_blocks;
  // The platform's text input runs for the block name field.
  bool text_input_started = false;

  App(AppCore core, std::shared_ptr<EventProxy> proxy, std::filesystem::path autosave_path,
      AppDependencies dependencies = {});

  void resumed(WindowShell& shell) override;
  void window_event(WindowShell& shell, WindowEvent event) override;
  void user_event(WindowShell& shell, UserEvent event) override;
  void events_drained(WindowShell& shell) override;
  std::optional<Instant> wake_deadline() const override { return sleep_deadline; }
  void deadline_reached(WindowShell& shell) override;

  // One frame: surface sync, time steps, update, present, autosave, cursor, and the
  // choice of the next frame. A woken frame presents only when the picture can differ
  // from the last one drawn.
  void run_frame(Instant now, FrameTrigger trigger = FrameTrigger::Requested);
  // Asks for the next frame now, or sets the deadline to sleep until, from the core's
  // state (next_frame_wake).
  void schedule_next_frame();
  // Brings density, the portrait flag and the surface size in step with the window;
  // returns the inner size it read.
  PhysicalSize sync_surface_from_window(Window& target, bool request_redraw);
  // Chooses the pointer shape and sets it on the window.
  void sync_ui_cursor();
  void request_redraw();
  // Starts a background save of the board when one is due, none is running and no
  // failure's wait is under way, and of the probes file likewise.
  void flush_board_autosave();
  // After the loop has ended: waits for a save still running, then writes the newest
  // revision of the board and of the probes if it is not saved yet, all by `deadline`;
  // past it, logs a warning and returns. The one save at exit ignores a failure's wait.
  void save_before_exit(Instant deadline);
  // The probes file is written, like the board, only while the board is the user's own.
  void flush_probes_save();
  // The probes of the probes file that still find a port on the board; they count as
  // saved.
  void restore_probes();
  // Takes the board import, export and reset requests input queued and performs each in
  // order, with a redraw request after each.
  void perform_board_io_actions();
  // Copy and cut put block text on the system clipboard; a paste floats the clipboard's
  // text (app_clipboard.cpp).
  void perform_clipboard_actions();
  // A board file dropped on the window floats as a block.
  void file_dropped(const std::string& path);
  // Saving the selection as a block, filling the Blocks picker and floating the block
  // picked from it (app_shelf.cpp).
  void perform_shelf_actions();
  // Import and Export start their dialog threads; Reset puts the built-in board back.
  void handle_board_io_action(input::BoardIoAction action);
  // Replaces the board with an imported one, which becomes the user's board: saved at
  // once, shown in Interact mode with no tool selected. An invalid text only logs.
  void apply_imported_board_json(std::string_view text, bool start_running);
  // Starts a lesson (LessonImported): its board replaces the one on screen, kept out of the
  // autosave, and its script, when given, replaces the running lesson; without a script
  // the running lesson ends. A board or script that cannot be used changes nothing and
  // logs one warning.
  void apply_imported_lesson(std::string_view board_text, std::optional<std::string_view> script_text,
                             bool start_running);
  // The same with the lesson's tables, its course name and the course's next lesson.
  void apply_imported_lesson(user_events::LessonImported lesson);
  // Carries out what the lesson asked of its host this frame: the next lesson, or the
  // user's own board back.
  void perform_lesson_request();
  // Notes a lesson that ended well in the progress file beside the autosave.
  void record_lesson_progress();

 private:
  void route_input(const WindowEvent& event, Instant now);
  void autosave_finished(const user_events::AutosaveFinished& finished);
  // The bookkeeping and log line of a save that ended.
  void record_autosave_outcome(const user_events::AutosaveFinished& finished);
  void start_autosave();
  void probes_saved(const user_events::ProbesSaved& saved);
  void record_probes_outcome(const user_events::ProbesSaved& saved);
  void save_board_before_exit(Instant deadline);
  void save_probes_before_exit(Instant deadline);
  // Import, Reset Board and RestoreBoard: `board` becomes the user's own board, and a
  // running lesson ends.
  void load_user_board(sim_core::board::Board board, bool start_running);
  void restore_board();
  void reset_board();
  void board_imported(user_events::BoardImported imported);
  void board_exported(const user_events::BoardExported& exported);
  void set_suspended(bool suspended);
  // Hidden or minimised, the window draws nothing and the simulation goes on.
  void set_visible(bool visible);
};

// Writes `job` to `primary` on a background thread, turning the board into text as it
// writes, and posts AutosaveFinished; reports the start and the end to `tracker` too.
void spawn_native_board_autosave(std::shared_ptr<EventProxy> proxy, std::filesystem::path primary, PendingAutosave job,
                                 std::shared_ptr<SaveTracker<user_events::AutosaveFinished>> tracker);

}  // namespace sim_shell::runtime
