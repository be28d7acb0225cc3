/*
 * Lets a thread wait for a running save to end, with one mutex guarding the running flag and the
 * last result.
 */
#include "sim_shell/runtime/save_tracker.h"

namespace sim_shell::runtime {

void SaveTracker::started() {
  const std::lock_guard lock(mutex_);
  running_ = true;
}

void SaveTracker::finished(const user_events::AutosaveFinished& result) {
  {
    const std::lock_guard lock(mutex_);
    running_ = false;
    last_ = result;
  }
  idle_.notify_all();
}

bool SaveTracker::wait_idle(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // False means the deadline passed with a save still running; with none running it returns at
  // once.
  return idle_.wait_until(lock, deadline, [this] { return !running_; });
}

std::optional<user_events::AutosaveFinished> SaveTracker::last() const {
  const std::lock_guard lock(mutex_);
  return last_;
}

}  // namespace sim_shell::runtime
