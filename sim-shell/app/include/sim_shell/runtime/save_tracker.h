#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "sim_shell/runtime/user_events.h"

// What the loop thread needs to wait for the background autosave when the window
// closes: the save thread reports its end here as well as through its event, which is
// no longer delivered once the loop has ended.
namespace sim_shell::runtime {

class SaveTracker {
 public:
  void started();
  void finished(const user_events::AutosaveFinished& result);
  // Waits until no save runs or `deadline` passes; false on timeout.
  bool wait_idle(std::chrono::steady_clock::time_point deadline);
  // The outcome of the last save that ended.
  std::optional<user_events::AutosaveFinished> last() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  bool running_ = false;
  std::optional<user_events::AutosaveFinished> last_;
};

}  // namespace sim_shell::runtime
