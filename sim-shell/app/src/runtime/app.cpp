#include "sim_shell/runtime/app.h"
#include "sim_shell/runtime/status.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "sim_core/board/json.h"
#include "sim_core/log.h"
#include "sim_render/labels/icons.h"
#include "sim_render/labels/text.h"
#include "sim_shell/cli/lesson_vectors.h"
#include "sim_shell/input/touch.h"
#include "sim_shell/platform/autosave_store.h"
#include "sim_shell/probes/probe_store.h"
#include "sim_shell/runtime/autosave.h"
#include "sim_shell/runtime/background_task.h"
#include "sim_shell/runtime/board_io.h"
#include "sim_shell/runtime/default_board.h"
#include "sim_shell/runtime/tutorial/host.h"
#include "sim_tutorial/runtime/tutorial_runtime.h"

namespace sim_shell::runtime {

namespace log = sim_core::log;
namespace we = window_events;
namespace ue = user_events;

namespace {

// The save writes the board's text in pieces of this size: the memory a save holds stays
// this small whatever the board.
constexpr size_t kAutosavePieceBytes = size_t{1} << 20;

bool is_kbm_event(const WindowEvent& event) {
  return std::holds_alternative<we::KeyboardInput>(event) || std::holds_alternative<we::CursorMoved>(event) ||
         std::holds_alternative<we::MouseWheel>(event) || std::holds_alternative<we::MouseInput>(event);
}

// What the user did, as opposed to what the window system reports about the window.
bool is_user_input(const WindowEvent& event) {
  return is_kbm_event(event) || std::holds_alternative<we::Touch>(event) ||
         std::holds_alternative<we::CursorEntered>(event) || std::holds_alternative<we::CursorLeft>(event);
}

}  // namespace

App::App(AppCore core_state, std::shared_ptr<EventProxy> event_proxy, std::filesystem::path primary_path,
         AppDependencies deps)
    : core(std::move(core_state)),
      proxy(std::move(event_proxy)),
      autosave_path(std::move(primary_path)),
      dependencies(std::move(deps)) {
  restore_probes();
}

void App::resumed(WindowShell& shell) {
  if (window) return;

  WindowAttributes attributes{
      .title = std::string(kWindowTitle),
      .logical_width = kInitialLogicalWidth,
      .logical_height = kInitialLogicalHeight,
      .maximized = true,
      .icon = dependencies.window_icon(),
  };
  auto created = shell.create_window(attributes);
  if (!created) {
    log::error(kAppLogTarget, "window creation failed: " + created.error());
    shell.exit();
    return;
  }
  std::shared_ptr<Window> new_window = std::move(*created);
  // Some window systems only honour the maximised state once the window exists.
  new_window->set_maximized(true);
  const PhysicalSize size = new_window->inner_size();
  log::info(kAppLogTarget, "window created",
            {{"width", std::to_string(size.width)},
             {"height", std::to_string(size.height)},
             {"scale_factor", std::to_string(new_window->scale_factor())}});
  window = std::move(new_window);
  request_redraw();

  if (gpu_init_started) return;
  gpu_init_started = true;
  start_detached_thread([proxy = proxy, create = dependencies.create_render_context, target = window] {
    proxy->send_event(UserEvent{ue::GpuReady{create(target)}});
    // Nothing waits for this thread any more; parsing the fonts here spares the frames
    // that first show each of them.
    sim_render::labels::icons::load_fonts();
  });
}

void App::window_event(WindowShell& shell, WindowEvent event) {
  const Instant now = dependencies.now();
  if (is_user_input(event)) core.last_input_at = now;
  if (const auto* visibility = std::get_if<we::VisibilityChanged>(&event)) set_visible(visibility->visible);
  if (!core.portrait) route_input(event, now);

  if (std::holds_alternative<we::Resized>(event) || std::holds_alternative<we::MouseWheel>(event) ||
      std::holds_alternative<we::RedrawRequested>(event)) {
    run_frame(now);
  } else if (std::holds_alternative<we::CloseRequested>(event)) {
    shell.exit();
  } else {
    // Input or a window change: the picture may differ. The next frame is asked for once
    // the loop has handled all its events (events_drained).
    core.window_events_since_frame = true;
  }
  if (const auto* dropped = std::get_if<we::FileDropped>(&event)) file_dropped(dropped->path);
  if (const auto* typed = std::get_if<we::TextEntered>(&event)) input::handle_shelf_panel_text(core.input, typed->text);
  perform_board_io_actions();
  perform_clipboard_actions();
  perform_shelf_actions();
  if (std::holds_alternative<we::CursorMoved>(event)) sync_ui_cursor();
}

void App::route_input(const WindowEvent& event, Instant now) {
  input::InputState& input = core.input;
  // The modality and pointer position are recorded even while a finger is down.
  if (const auto* moved = std::get_if<we::CursorMoved>(&event)) {
    input.input_source = input::InputSource::Mouse;
    input.cursor = sim_core::camera::Vec2{static_cast<float>(moved->x), static_cast<float>(moved->y)};
  } else if (is_kbm_event(event)) {
    input.input_source = input::InputSource::Mouse;
  } else if (std::holds_alternative<we::Touch>(event)) {
    input.input_source = input::InputSource::Touch;
  }

  // The lesson panel sits over the editor: what it consumes, the editor never sees.
  if (core.tutorial) {
    const Viewport view = core.viewport();
    if (core::tutorial::offer_pointer_event(*core.tutorial, event, input.cursor, view.width, view.height)) return;
  }

  core.refresh_input_geometry();
  const input::InputContext context = core.input_context();
  if (is_kbm_event(event)) {
    // A mouse emulated from a finger would fight the touch gesture.
    if (!input.touches.empty()) return;
    input.input_source = input::InputSource::Mouse;
    input::handle_kbm_window_event(input, event, context, now);
  } else if (std::holds_alternative<we::Touch>(event)) {
    input.input_source = input::InputSource::Touch;
    input::handle_touch_window_event(input, event, context, now);
  } else if (input.input_source == input::InputSource::Mouse) {
    input::handle_kbm_window_event(input, event, context, now);
  } else if (input.input_source == input::InputSource::Touch) {
    input::handle_touch_window_event(input, event, context, now);
  }
}

void App::user_event(WindowShell& /*shell*/, UserEvent event) {
  std::visit(
      [this](auto& payload) {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, ue::GpuReady>) {
          if (payload.result) {
            core.gpu_ready(std::move(*payload.result));
            if (window) sync_surface_from_window(*window, true);
            const SurfaceSize size = core.render->surface_size();
            log::info(kAppLogTarget, "gpu context ready",
                      {{"width", std::to_string(size.width)}, {"height", std::to_string(size.height)}});
          } else {
            // No retry: the program keeps running, editing and saving without drawing.
            log::error(kAppLogTarget, "gpu init failed: " + payload.result.error().display_text());
          }
          request_redraw();
        } else if constexpr (std::is_same_v<Payload, ue::AutosaveFinished>) {
          autosave_finished(payload);
        } else if constexpr (std::is_same_v<Payload, ue::RestoreBoard>) {
          restore_board();
        } else if constexpr (std::is_same_v<Payload, ue::SetSuspended>) {
          set_suspended(payload.suspended);
        } else if constexpr (std::is_same_v<Payload, ue::BoardImported>) {
          board_imported(std::move(payload));
        } else if constexpr (std::is_same_v<Payload, ue::BoardExported>) {
          board_exported(payload);
        } else if constexpr (std::is_same_v<Payload, ue::ProbesSaved>) {
          probes_saved(payload);
        } else if constexpr (std::is_same_v<Payload, ue::StatusRequested>) {
          if (payload.answer) payload.answer->set_value(status_line(core, Clock::now()));
        } else if constexpr (std::is_same_v<Payload, ue::DesignLayoutStarted>) {
          core.busy_note = std::string(kDesignLayoutNote) + payload.name + "\u2026";
          request_redraw();
        } else {
          static_assert(std::is_same_v<Payload, ue::LessonImported>);
          apply_imported_lesson(std::move(payload));
        }
      },
      event);
}

void App::events_drained(WindowShell& /*shell*/) {
  // The events may have changed what the sleep waits for (a lesson, a restored board).
  schedule_next_frame();
}

void App::deadline_reached(WindowShell& /*shell*/) {
  sleep_deadline.reset();
  run_frame(dependencies.now(), FrameTrigger::Woken);
}

void App::perform_board_io_actions() {
  for (const input::BoardIoAction action : std::exchange(core.input.board_io_actions, {})) {
    handle_board_io_action(action);
    request_redraw();
  }
}

void App::handle_board_io_action(input::BoardIoAction action) {
  switch (action) {
    case input::BoardIoAction::Import: spawn_native_board_import(proxy, dependencies.file_dialog); break;
    case input::BoardIoAction::Export:
      // Serialised now, so the file holds the board as it was when Export was chosen
      // whatever happens while the dialog is open. A board in memory always serialises.
      spawn_native_board_export(proxy, dependencies.file_dialog, std::string(kDefaultExportName),
                                sim_core::board::to_json(core.sim.board));
      break;
    case input::BoardIoAction::Reset: reset_board(); break;
  }
}

void App::board_imported(ue::BoardImported imported) {
  if (core.busy_note) {
    core.busy_note.reset();
    request_redraw();
  }
  switch (imported.outcome) {
    case ue::BoardImported::Outcome::Cancelled: break;
    case ue::BoardImported::Outcome::Failed: log::warn(kAppLogTarget, "board import failed: " + imported.text); break;
    case ue::BoardImported::Outcome::Loaded:
      apply_imported_board_json(imported.text, imported.start_running.value_or(true));
      break;
  }
}

void App::board_exported(const ue::BoardExported& exported) {
  if (exported.outcome == ue::BoardExported::Outcome::Failed) {
    log::warn(kAppLogTarget, "board export failed: " + exported.error);
  }
}

void App::apply_imported_board_json(std::string_view text, bool start_running) {
  auto board = sim_core::board::from_json(text);
  if (!board) {
    log::warn(kAppLogTarget, "board import failed: " + board.error().message());
    return;
  }
  load_user_board(std::move(*board), start_running);
  input::InputState& input = core.input;

  // The editor starts over in Interact mode with nothing selected or pending.
  toolbox::ToolboxState& toolbox = input.toolbox;
  toolbox.mode = toolbox::EditorMode::Interact;
  toolbox.mode_picker_open = false;
  toolbox.mode_picker_hover = toolbox::ModePickerItem::None;
  input::clear_tool_selection_for_tutorial(input);
  input::clear_selection_state(input);

  flush_board_autosave();
  request_redraw();
}

void App::apply_imported_lesson(std::string_view board_text, std::optional<std::string_view> script_text,
                                bool start_running) {
  std::optional<std::string> script;
  if (script_text) script = std::string(*script_text);
  apply_imported_lesson(ue::LessonImported{std::string(board_text), std::move(script), start_running});
}

void App::apply_imported_lesson(ue::LessonImported imported) {
  const std::string_view board_text = imported.board_text;
  std::optional<std::string_view> script_text;
  if (imported.script_text) script_text = *imported.script_text;
  // Everything that can fail is checked before anything changes.
  const auto fail = [](const std::string& message) { log::warn(kAppLogTarget, "lesson import failed: " + message); };
  auto board = sim_core::board::from_json(board_text);
  if (!board) {
    fail("board import failed: " + board.error().message());
    return;
  }
  std::optional<sim_tutorial::runtime::TutorialRuntime> lesson;
  if (script_text) {
    // The checks read the board this App shows; the lesson lives inside it and goes
    // before it.
    auto created = sim_tutorial::runtime::TutorialRuntime::load(*script_text, [this](std::string_view name) {
      return cli::check_lesson_table(core.lesson_tables, name, core.sim.board);
    });
    if (!created) {
      const bool parse = created.error().stage == sim_tutorial::runtime::TutorialError::Stage::Compile;
      fail(std::string(parse ? "script parse failed: " : "script start failed: ") + created.error().message());
      return;
    }
    lesson.emplace(std::move(*created));
    // The panel wraps its text with the renderer's measure of the font it is drawn in.
    lesson->text_measure = &sim_render::labels::text::measure_text_width;
  }
  // The user's probes belong to their board: what changed in them is written before the
  // lesson's board, which starts with none, takes its place.
  flush_probes_save();
  // A lesson without a script only shows its board; either way the previous one ends.
  core.lesson_tables = std::move(imported.tables);
  core.next_lesson = std::move(imported.next_lesson);
  core.lesson_name = std::move(imported.course_name);
  core.lesson_finished.reset();
  core.lesson_request.reset();
  core.tutorial = std::move(lesson);
  core.tutorial_logged_prompt = 0;
  core.replace_board(std::move(*board), imported.start_running);
  // The first prompt comes once the lesson's board and tables are in place: a lesson may
  // check the board before it shows anything.
  if (core.tutorial) {
    core.lesson_seen_revision = core.sim.board.revision();
    core.tutorial->set_sim_running(core.sim.running);
    core.tutorial->advance_to_next_prompt();
  }
  log::info(kAppLogTarget, "lesson started",
            {{"cells", std::to_string(core.sim.board.size())}, {"script", script_text ? "yes" : "no"}});
  if (core.tutorial) core::tutorial::log_prompt_change(*core.tutorial, core.tutorial_logged_prompt);
  // The lesson's board is not the user's: it never overwrites their autosave. RestoreBoard,
  // an import or Reset Board bring a user board back and switch autosave on again.
  core.autosave_enabled = false;
  request_redraw();
}

void App::reset_board() {
  load_user_board(default_board(), true);
  // The built-in board replaces the saved one; the previous file becomes the backup.
  flush_board_autosave();
}

void App::load_user_board(sim_core::board::Board board, bool start_running) {
  // The user's own board ends the lesson: its next clear_board would empty their board
  // and save that over the autosave.
  if (core.tutorial) {
    log::info(core::tutorial::kLogTarget, "lesson closed", {{"reason", "user board"}});
    core.tutorial.reset();
  }
  core.replace_board(std::move(board), start_running);
  // Whatever board the user works on from now on is theirs, and saved.
  core.autosave_enabled = true;
}

void App::request_redraw() {
  if (window) window->request_redraw();
}

void App::flush_board_autosave() {
  flush_probes_save();
  if (autosave_in_flight) return;
  // A save that failed is not tried again at once: a full disk or a read-only directory
  // would otherwise cost a save and a warning every frame.
  if (autosave_retry_at && dependencies.now() < *autosave_retry_at) return;
  start_autosave();
}

void App::start_autosave() {
  std::optional<PendingAutosave> job = core.take_pending_autosave();
  if (!job) return;
  autosave_in_flight = true;
  autosave_snapshot = job->board;
  spawn_native_board_autosave(proxy, autosave_path, std::move(*job), save_tracker);
}

void App::record_autosave_outcome(const ue::AutosaveFinished& finished) {
  autosave_in_flight = false;
  autosave_snapshot.reset();
  if (finished.result) {
    log::trace(kAppLogTarget, "board autosave saved", {{"revision", std::to_string(finished.revision)}});
    core.last_saved_revision = finished.revision;
    autosave_retry_at.reset();
    autosave_retry_wait = std::chrono::milliseconds{0};
  } else {
    autosave_retry_wait = autosave_retry_wait.count() == 0 ? kAutosaveRetryFirst
                                                           : std::min(autosave_retry_wait * 2, kAutosaveRetryLongest);
    autosave_retry_at = dependencies.now() + autosave_retry_wait;
    log::warn(kAppLogTarget, "board autosave save failed: " + finished.result.error(),
              {{"retry_in_ms", std::to_string(autosave_retry_wait.count())}});
  }
  if (core.pending_autosave_revision == finished.revision) core.pending_autosave_revision.reset();
}

void App::autosave_finished(const ue::AutosaveFinished& finished) {
  record_autosave_outcome(finished);
  // Writes what changed while this save ran; a failed one waits for its retry time.
  flush_board_autosave();
}

namespace {

void exit_save_timed_out(std::string_view what) {
  log::warn(kAppLogTarget, std::string(what) + " at exit timed out; the last edit may be lost",
            {{"timeout_ms", std::to_string(kExitSaveTimeout.count())}});
}

}  // namespace

void App::save_before_exit(Instant deadline) {
  save_board_before_exit(deadline);
  save_probes_before_exit(deadline);
}

// The events of the saves are no longer delivered: their outcomes come from the trackers.
void App::save_board_before_exit(Instant deadline) {
  if (autosave_in_flight) {
    if (!save_tracker->wait_idle(deadline)) return exit_save_timed_out("board autosave");
    if (std::optional<ue::AutosaveFinished> last = save_tracker->last()) record_autosave_outcome(*last);
  }
  start_autosave();
  if (!autosave_in_flight) return;
  if (!save_tracker->wait_idle(deadline)) return exit_save_timed_out("board autosave");
  if (std::optional<ue::AutosaveFinished> last = save_tracker->last()) record_autosave_outcome(*last);
}

void App::save_probes_before_exit(Instant deadline) {
  if (probes_save_in_flight) {
    if (!probes_tracker->wait_idle(deadline)) return exit_save_timed_out("probes save");
    if (std::optional<ue::ProbesSaved> last = probes_tracker->last()) record_probes_outcome(*last);
  }
  flush_probes_save();
  if (!probes_save_in_flight) return;
  if (!probes_tracker->wait_idle(deadline)) return exit_save_timed_out("probes save");
  if (std::optional<ue::ProbesSaved> last = probes_tracker->last()) record_probes_outcome(*last);
}

void App::flush_probes_save() {
  if (!core.autosave_enabled || probes_save_in_flight || core.probes.revision == probes_saved_revision) return;
  probes_save_in_flight = true;
  const uint64_t revision = core.probes.revision;
  probes_tracker->started();
  spawn_background_task(
      proxy,
      [path = probes::probes_path(autosave_path), text = probes::probes_to_json(core.probes.cells()),
       tracker = probes_tracker, revision] {
        ue::ProbesSaved saved{revision, probes::save_probes(path, text)};
        tracker->finished(saved);
        return saved;
      },
      [](ue::ProbesSaved saved) { return UserEvent{std::move(saved)}; });
}

void App::record_probes_outcome(const ue::ProbesSaved& saved) {
  probes_save_in_flight = false;
  if (saved.result) {
    log::trace(kAppLogTarget, "probes saved", {{"revision", std::to_string(saved.revision)}});
  } else {
    // Tried again when the probes next change, not in a loop of warnings.
    log::warn(kAppLogTarget, "probes save failed: " + saved.result.error());
  }
  probes_saved_revision = saved.revision;
}

void App::probes_saved(const ue::ProbesSaved& saved) {
  record_probes_outcome(saved);
  // Writes what changed while this save ran.
  flush_probes_save();
}

void App::restore_probes() {
  const std::vector<sim_core::cell::Cell> cells = probes::restore_probe_cells(probes::probes_path(autosave_path));
  probes::set_probes(core.probes, core.sim.board, cells);
  probes_saved_revision = core.probes.revision;
}

void App::restore_board() {
  std::optional<sim_core::board::Board> board = restore_board_from_store(autosave_path);
  load_user_board(board ? std::move(*board) : default_board(), true);
  // A lesson's probes go with its board; the user's come back from their file.
  restore_probes();
  core.pending_autosave_revision.reset();
  // The restored board came from the store: it is saved as it is.
  core.last_saved_revision = core.sim.board.revision();
  request_redraw();
}

void App::set_visible(bool visible) {
  if (core.hidden == !visible) return;
  core.hidden = !visible;
  // Nothing was drawn while hidden: what the screen shows is stale.
  if (visible) core.drawn_picture.reset();
  log::debug(kAppLogTarget, visible ? "window shown" : "window hidden");
}

void App::set_suspended(bool suspended) {
  core.suspended = suspended;
  if (!suspended) {
    // Nothing was drawn meanwhile: what the screen shows is stale.
    core.drawn_picture.reset();
    return;
  }
  // Freeze the run where it is: the live levels stay on screen. The lesson ends.
  core.sim.running = false;
  core.sim.paused = true;
  core.tutorial.reset();
}

void spawn_native_board_autosave(std::shared_ptr<EventProxy> proxy, std::filesystem::path primary, PendingAutosave job,
                                 std::shared_ptr<SaveTracker<ue::AutosaveFinished>> tracker) {
  const uint64_t revision = job.revision;
  tracker->started();
  spawn_background_task(
      std::move(proxy),
      [primary = std::move(primary), board = std::move(job.board), tracker, revision]() mutable {
        platform::WriteResult result = platform::save_board_autosave(primary, [&board](const platform::TextSink& sink) {
          sim_core::board::to_json_pieces(*board, kAutosavePieceBytes, sink);
        });
        // The snapshot is let go before the loop hears of the end: the loop thread, which
        // holds it too, is the one that drops it last, and with it the board's pages
        // that only it shared.
        board.reset();
        ue::AutosaveFinished finished{revision, std::move(result)};
        tracker->finished(finished);
        return finished;
      },
      [](ue::AutosaveFinished finished) { return UserEvent{std::move(finished)}; });
}

}  // namespace sim_shell::runtime
