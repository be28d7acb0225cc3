#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

// What the loop thread needs to wait for a background save when the window closes: the
// save thread reports its end here as well as through its event, which is no longer
// delivered once the loop has ended. `Finished` is the save's outcome event.
namespace sim_shell::runtime {

template <typename Finished>
class SaveTracker {
 public:
  void started() {
    const std::lock_guard lock(mutex_);
    running_ = true;
  }

  void finished(const Finished& result) {
    {
      const std::lock_guard lock(mutex_);
      running_ = false;
      last_ = result;
    }
    idle_.notify_all();
  }

  // Waits until no save runs or `deadline` passes; false on timeout.
  bool wait_idle(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return idle_.wait_until(lock, deadline, [this] { return !running_; });
  }

  // The outcome of the last save that ended.
  std::optional<Finished> last() const {
    const std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  bool running_ = false;
  std::optional<Finished> last_;
};

}  // namespace sim_shell::runtime
