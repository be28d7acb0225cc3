// A long editing session's memory: edits, undos, redos and pans on a large board, each
// edit saved, while the resident set is sampled. After a warm-up it must stay within 1.5
// times what it was then. KELVARI_SOAK_EDITS sets the session's length (a short one by
// default, for the test command); KELVARI_SOAK_CELLS the board's size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fake_window_shell.h"
#include "scratch_dir.h"
#include "sim_core/board/generate.h"
#include "sim_shell/runtime/app.h"

namespace sim_shell::runtime {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

size_t from_env(const char* name, size_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return static_cast<size_t>(std::strtoull(value, nullptr, 10));
}

TEST(AutosaveSoak, ALongSessionKeepsItsMemory) {
  const size_t edits = from_env("KELVARI_SOAK_EDITS", 40);
  const size_t cells = from_env("KELVARI_SOAK_CELLS", 200'000);
  testing::ScratchDir dir;
  fakes::ManualClock clock;
  auto proxy = std::make_shared<fakes::FakeProxy>();
  fakes::FakeShell shell;
  std::unique_ptr<App> app = fakes::started_app_with_gpu(sim_core::board::generate_board({cells, false}), clock, proxy,
                                                         shell, dir / "kelvari/board-autosave.json");
  // Each step: an edit or an undo or a redo, a pan, a frame, and the save it starts.
  auto step = [&](size_t i) {
    using sim_core::sim::Command;
    namespace commands = sim_core::sim::commands;
    switch (i % 4) {
      case 0:
      case 1:
        app->core.input.commands.push_back(commands::ApplyEdits{{sim_core::board::edits::PaintMetalTrace{
            {sim_core::board::TraceStep{{-10 - static_cast<int32_t>(i % 500) * 2, -5}, sim_core::cell::kEast}}}}});
        break;
      case 2: app->core.input.commands.push_back(commands::Undo{}); break;
      default: app->core.input.commands.push_back(commands::Redo{}); break;
    }
    app->core.sim.camera.centre.x += 0.5f;
    clock.advance(0.05);
    app->window_event(shell, window_events::RedrawRequested{});
    while (app->autosave_in_flight) {
      std::optional<UserEvent> event = proxy->wait_event();
      ASSERT_TRUE(event.has_value());
      app->user_event(shell, std::move(*event));
    }
  };
  const size_t warm_up = std::min<size_t>(20, edits / 3);
  for (size_t i = 0; i < warm_up; ++i) step(i);
  const size_t steady = resident_bytes();
  size_t peak = steady;
  for (size_t i = warm_up; i < edits; ++i) {
    step(i);
    peak = std::max(peak, resident_bytes());
  }
  EXPECT_EQ(app->core.last_saved_revision, app->core.sim.board.revision());
  std::printf("resident set: %.1f MB after %zu warm-up steps, at most %.1f MB over %zu steps\n", steady / 1e6, warm_up,
              peak / 1e6, edits);
  if (kSanitized) GTEST_SKIP() << "the resident set under AddressSanitizer holds its quarantine; not compared";
  EXPECT_LE(peak, steady + steady / 2);
}

}  // namespace
}  // namespace sim_shell::runtime
