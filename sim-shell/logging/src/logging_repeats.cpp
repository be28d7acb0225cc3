#include "sim_shell/runtime/logging.h"

namespace sim_shell::runtime::logging {
namespace {

// Distinct repeated lines remembered at once; past that the oldest knowledge is dropped
// wholesale, which at worst lets one more burst of each through.
constexpr std::size_t kMaxRemembered = 1024;

}  // namespace

RepeatLimiter::Verdict RepeatLimiter::admit(std::string_view key, std::chrono::steady_clock::time_point now) {
  const std::lock_guard lock(mutex_);
  auto found = repeats_.find(std::string(key));
  if (found == repeats_.end()) {
    if (repeats_.size() >= kMaxRemembered) repeats_.clear();
    repeats_.emplace(std::string(key), Repeats{now, 1, 0});
    return Verdict{true, 0};
  }
  Repeats& repeats = found->second;
  if (now - repeats.window_start >= kRepeatWindow) {
    repeats.window_start = now;
    repeats.written = 0;
  }
  if (repeats.written >= kRepeatBurst) {
    ++repeats.suppressed;
    return Verdict{false, 0};
  }
  ++repeats.written;
  return Verdict{true, std::exchange(repeats.suppressed, 0)};
}

}  // namespace sim_shell::runtime::logging
