// The desktop program: restores the user's board and runs the window until it is closed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sdl/sdl_window_shell.h"
#include "sim_core/log.h"
#include "sim_shell/runtime/app.h"
#include "sim_shell/runtime/autosave.h"
#include "sim_shell/runtime/core.h"
#include "sim_shell/runtime/default_board.h"
#include "sim_shell/runtime/logging.h"

namespace {

namespace log = sim_core::log;
namespace runtime = sim_shell::runtime;

constexpr std::string_view kEntryLogTarget = "sim_app";

// Reports through the log, so logging has to be initialised before the first call. The 1 it
// returns becomes the exit status of the program.
int exit_with_error(const std::string& error) {
  log::error(kEntryLogTarget, "application exited with error", {{"error", error}});
  return 1;
}

}  // namespace

int main() {
  runtime::logging::init_logging_native();
  log::info(kEntryLogTarget, "kelvari starting", {{"version", "0.1.0"}});

  auto event_loop = sim_shell::platform::sdl::SdlEventLoop::create();
  // Failing here ends the program before the saved board is touched.
  if (!event_loop) return exit_with_error(event_loop.error());
  std::unique_ptr<sim_shell::platform::sdl::SdlEventLoop> loop = std::move(*event_loop);

  const std::filesystem::path autosave_path =
      runtime::resolve_autosave_path(sim_shell::platform::process_environment());
  std::optional<sim_core::board::Board> restored = runtime::restore_board_from_store(autosave_path);
  const char* source = restored ? "autosave" : "default";
  // Without a restored board the default one is used, so startup goes on either way.
  sim_core::board::Board board = restored ? std::move(*restored) : runtime::default_board();

  runtime::AppCore core = runtime::AppCore::start(std::move(board), runtime::Clock::now());
  // These values are read from core before it is moved into the application below.
  log::info(kEntryLogTarget, "board ready",
            {{"source", source},
             {"cells", std::to_string(core.sim.board.size())},
             {"revision", std::to_string(core.sim.board.revision())},
             {"autosave_path", autosave_path.string()}});

  // The optional allows the application to be destroyed by hand, ahead of the loop whose proxy it
  // received.
  std::optional<runtime::App> app;
  app.emplace(std::move(core), loop->proxy(), autosave_path);
  auto outcome = loop->run(*app);
  // On this return the locals are destroyed in reverse order, so the application still goes before
  // the loop.
  if (!outcome) return exit_with_error(outcome.error());
  // The window, the render context and the proxy go with the application, before the
  // window system shuts down.
  app.reset();
  loop.reset();
  log::info(kEntryLogTarget, "kelvari exited");
  return 0;
}
