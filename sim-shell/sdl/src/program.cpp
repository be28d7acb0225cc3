// The desktop program: restores the user's board (or starts a lesson, or opens a board
// file as Import JSON does) and runs the window until it is closed, serving the control socket through which a host
// posts lessons, a return to the user's board and suspension.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "program.h"
#include "sdl_window_shell.h"
#include "sim_core/log.h"
#include "sim_shell/control/client.h"
#include "sim_shell/control/request.h"
#include "sim_shell/control/server.h"
#include "sim_shell/control/socket.h"
#include "sim_shell/lessons/course.h"
#include "sim_shell/lessons/lesson.h"
#include "sim_shell/platform/instance_lock.h"
#include "sim_shell/runtime/app.h"
#include "sim_shell/runtime/autosave.h"
#include "sim_shell/runtime/board_io.h"
#include "sim_shell/runtime/command_line.h"
#include "sim_shell/runtime/core.h"
#include "sim_shell/runtime/default_board.h"
#include "sim_shell/runtime/logging.h"

namespace {

namespace log = sim_core::log;
namespace runtime = sim_shell::runtime;
namespace control = sim_shell::control;
namespace command_line = sim_shell::runtime::command_line;
namespace user_events = sim_shell::runtime::user_events;

constexpr std::string_view kEntryLogTarget = "sim_app";
// How long a hand-over waits for a Kelvari that holds the lock to start listening.
constexpr std::chrono::milliseconds kListenWait{3000};

// A log line made before logging is set up, kept until it is.
struct EarlyRecord {
  log::Level level = log::Level::Info;
  std::string target;
  std::string message;
  std::vector<log::Field> fields;

  static EarlyRecord of(const log::Record& record) {
    return {record.level, std::string(record.target), std::string(record.message), record.fields};
  }
};

int exit_with_error(const std::string& error) {
  log::error(kEntryLogTarget, "application exited with error", {{"error", error}});
  return 1;
}

runtime::UserEvent to_user_event(control::ControlRequest request) {
  struct Convert {
    runtime::UserEvent operator()(control::request::Lesson& lesson) const {
      return user_events::LessonImported{std::move(lesson.board_text),  std::move(lesson.script_text),
                                         lesson.start_running,          std::move(lesson.tables),
                                         std::move(lesson.next_lesson), std::move(lesson.course_name)};
    }
    runtime::UserEvent operator()(control::request::Restore&) const { return user_events::RestoreBoard{}; }
    runtime::UserEvent operator()(control::request::Suspend&) const { return user_events::SetSuspended{true}; }
    runtime::UserEvent operator()(control::request::Resume&) const { return user_events::SetSuspended{false}; }
    // Served through the server's status source; never handed to the sink.
    runtime::UserEvent operator()(control::request::Status&) const { return user_events::StatusRequested{}; }
    runtime::UserEvent operator()(control::request::Open& open) const {
      return user_events::BoardImported{user_events::BoardImported::Outcome::Loaded, std::move(open.board_text),
                                        std::nullopt};
    }
  };
  return std::visit(Convert{}, request);
}

// How long the control server waits for the event loop to answer a status request.
constexpr std::chrono::seconds kStatusWait{2};

// Asks the event loop for the status line through `proxy`, from the server's thread.
template <typename Proxy>
std::optional<std::string> status_from_loop(const Proxy& proxy) {
  auto answer = std::make_shared<std::promise<std::string>>();
  std::future<std::string> line = answer->get_future();
  if (!proxy->send_event(user_events::StatusRequested{answer})) return std::nullopt;
  if (line.wait_for(kStatusWait) != std::future_status::ready) return std::nullopt;
  try {
    return line.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // the loop dropped the event while shutting down
  }
}

sim_core::Expected<sim_shell::lessons::Lesson, std::string> load_lesson_argument(const std::string& argument) {
  auto directory = sim_shell::lessons::resolve_lesson(argument, sim_shell::lessons::installed_course_directory());
  if (!directory) return sim_core::Unexpected{directory.error()};
  return sim_shell::lessons::load_lesson(*directory);
}

// Another instance owns the board: it gets the lesson or the board file, if there is one,
// and keeps the only window. A board file goes by its canonical path and the running
// instance reads it as Import JSON would; a path that names nothing never reaches it.
// Nothing here logs: the log files belong to the window, so the hand-over speaks on
// standard error alone.
int hand_over(const std::optional<sim_shell::lessons::Lesson>& lesson, const std::optional<std::string>& board_file,
              const sim_core::Expected<std::filesystem::path, std::string>& socket_path) {
  std::optional<control::ControlRequest> request;
  std::string what;
  if (lesson) {
    request = control::request::Lesson{lesson->title,  lesson->board_text,  lesson->script_text, lesson->start_running,
                                       lesson->tables, lesson->next_lesson, lesson->course_name};
    what = "the lesson";
  } else if (board_file) {
    // The running instance reads the file itself, whatever its size; it gets the one
    // path that names it, from wherever this was started.
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(*board_file, error);
    if (error) {
      std::cerr << "kelvari: board import failed: " << *board_file << ": " << error.message() << '\n';
      return 1;
    }
    request = control::request::Open{canonical.string(), {}};
    what = "the board file";
  } else {
    std::cerr << "Kelvari is already running\n";
    return 1;
  }
  if (!socket_path) {
    std::cerr << "kelvari: cannot hand " << what << " to the running Kelvari: " << socket_path.error() << '\n';
    return 1;
  }
  const std::string encoded = control::encode_control_request(*request);
  auto answer = control::send_control_request(*socket_path, encoded);
  // A Kelvari that has just taken the lock may not listen yet.
  const auto give_up = std::chrono::steady_clock::now() + kListenWait;
  while (!answer && answer.error().kind == control::ClientError::Kind::NoInstance &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    answer = control::send_control_request(*socket_path, encoded);
  }
  if (!answer) {
    std::cerr << "kelvari: cannot hand " << what << " to the running Kelvari: " << answer.error().message << '\n';
    return 1;
  }
  if (*answer != "ok") {
    std::cerr << "kelvari: the running Kelvari refused " << what << ": " << *answer << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

namespace sim_shell::sdl {

int run_program(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // What only prints is done before logging or the window system start.
  auto parsed = command_line::parse_command_line(args);
  if (!parsed) {
    std::cerr << command_line::usage_error_text(parsed.error());
    return command_line::kUsageExitStatus;
  }
  switch (parsed->action) {
    case command_line::CommandLine::Action::Help: std::cout << command_line::help_text(); return 0;
    case command_line::CommandLine::Action::Version: std::cout << command_line::version_text() << '\n'; return 0;
    case command_line::CommandLine::Action::ListLessons:
      return command_line::list_lessons(
          sim_shell::lessons::installed_course_directory(), std::cout, std::cerr,
          sim_shell::lessons::read_progress(sim_shell::lessons::progress_path(
              runtime::resolve_autosave_path(sim_shell::platform::process_environment()))));
    case command_line::CommandLine::Action::Run: break;
  }

  std::optional<sim_shell::lessons::Lesson> lesson;
  if (parsed->lesson) {
    auto loaded = load_lesson_argument(*parsed->lesson);
    if (!loaded) {
      std::cerr << "kelvari: " << loaded.error() << '\n';
      return 1;
    }
    // The check a running window makes before it takes a lesson: started cold, a lesson
    // that cannot run is refused as plainly, before any window opens.
    if (const std::optional<std::string> problem = control::check_control_request(
            control::request::Lesson{loaded->title, loaded->board_text, loaded->script_text, loaded->start_running})) {
      std::cerr << "kelvari: " << *problem << '\n';
      log::error(kEntryLogTarget, "lesson cannot be started", {{"error", *problem}});
      return 1;
    }
    lesson = std::move(*loaded);
  }

  // The lock on the user's data decides who runs the window: whoever cannot take it hands
  // over to the one that has it, before logging or the window system start.
  const sim_shell::platform::EnvLookup env = sim_shell::platform::process_environment();
  const std::filesystem::path autosave_path = runtime::resolve_autosave_path(env);
  auto instance_lock =
      sim_shell::platform::InstanceLock::acquire(sim_shell::platform::instance_lock_path(autosave_path));
  if (!instance_lock && instance_lock.error().kind == sim_shell::platform::InstanceLockError::Kind::HeldByAnother) {
    return hand_over(lesson, parsed->board_file, control::control_socket_path(env));
  }

  // The control socket is claimed before the window system starts, so a second instance
  // (with other data, under the same user) leaves without opening a display. What the
  // claim logs waits until it is known that this process keeps the window and its log.
  std::vector<EarlyRecord> early_lines;
  log::set_sink([&early_lines](const log::Record& record) { early_lines.push_back(EarlyRecord::of(record)); });
  std::optional<control::ControlListener> listener;
  std::optional<std::filesystem::path> running_socket;
  if (auto claimed = control::open_control_socket(env)) {
    if (const auto* running = std::get_if<control::AlreadyRunning>(&*claimed)) {
      running_socket = running->path;
    } else {
      listener.emplace(std::get<control::ControlListener>(std::move(*claimed)));
    }
  }
  log::set_sink(nullptr);
  if (running_socket) return hand_over(lesson, parsed->board_file, *running_socket);

  runtime::logging::init_logging_native();
  log::info(kEntryLogTarget, "kelvari starting", {{"version", KELVARI_VERSION}});
  if (!instance_lock) {
    // A data directory that cannot hold the lock cannot hold the autosave either.
    log::warn(kEntryLogTarget, "instance lock unavailable: " + instance_lock.error().message);
  }
  for (const EarlyRecord& line : early_lines) log::write({line.level, line.target, line.message, line.fields});

  auto event_loop = sim_shell::platform::sdl::SdlEventLoop::create();
  if (!event_loop) return exit_with_error(event_loop.error());
  std::unique_ptr<sim_shell::platform::sdl::SdlEventLoop> loop = std::move(*event_loop);

  std::optional<sim_core::board::Board> restored = runtime::restore_board_from_store(autosave_path);
  const char* source = restored ? "autosave" : "default";
  sim_core::board::Board board = restored ? std::move(*restored) : runtime::default_board();

  runtime::AppCore core = runtime::AppCore::start(std::move(board), runtime::Clock::now());
  log::info(kEntryLogTarget, "board ready",
            {{"source", source},
             {"cells", std::to_string(core.sim.board.size())},
             {"revision", std::to_string(core.sim.board.revision())},
             {"autosave_path", autosave_path.string()}});

  std::optional<runtime::App> app;
  app.emplace(std::move(core), loop->proxy(), autosave_path);

  std::unique_ptr<control::ControlServer> server;
  if (listener) {
    const std::string path = listener->path().string();
    auto started = control::ControlServer::start(
        std::move(*listener),
        control::ServerOptions{::getuid(), control::kRequestDeadline,
                               [proxy = loop->proxy()] { return status_from_loop(proxy); }},
        [proxy = loop->proxy()](control::ControlRequest request) {
          return proxy->send_event(to_user_event(std::move(request)));
        });
    listener.reset();
    if (started) {
      server = std::move(*started);
      log::info(control::kLogTarget, "control socket listening", {{"path", path}});
    } else {
      log::warn(control::kLogTarget, "control socket disabled: " + started.error());
    }
  }
  // Queued now, handled once the loop runs. A board file goes the way of one chosen in the
  // Import JSON dialog: App logs a file that cannot be read or is not a board, and keeps
  // the board it has.
  if (parsed->board_file) {
    log::info(kEntryLogTarget, "board file requested", {{"path", *parsed->board_file}});
    if (runtime::is_design_file(*parsed->board_file)) {
      runtime::spawn_board_file_import(loop->proxy(), *parsed->board_file);
    } else {
      loop->proxy()->send_event(runtime::read_board_file(*parsed->board_file));
    }
  }
  if (lesson) {
    log::info(kEntryLogTarget, "lesson requested", {{"title", lesson->title}});
    loop->proxy()->send_event(user_events::LessonImported{
        std::move(lesson->board_text), std::move(lesson->script_text), lesson->start_running, std::move(lesson->tables),
        std::move(lesson->next_lesson), std::move(lesson->course_name)});
  }

  auto outcome = loop->run(*app);
  // No request is taken once the loop has ended; the socket file goes with the server.
  server.reset();
  // The last edit is written before the program ends, however the loop ended.
  app->save_before_exit(runtime::Clock::now() + runtime::kExitSaveTimeout);
  if (!outcome) return exit_with_error(outcome.error());
  // How much drawing the session cost, for measuring the redraw policy.
  log::info(kEntryLogTarget, "frames drawn", {{"frames", std::to_string(app->core.frames_presented)}});
  // The window, the render context and the proxy go with the application, before the
  // window system shuts down.
  app.reset();
  loop.reset();
  log::info(kEntryLogTarget, "kelvari exited");
  return 0;
}

}  // namespace sim_shell::sdl
