#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "sim_shell/platform/atomic_json.h"
#include "sim_shell/runtime/render_seam.h"

// Events posted into the event loop from other threads or from a host; some carry the
// results of GPU start-up and of file work, so only the application runtime sees them.
namespace sim_shell::runtime {

namespace user_events {
// The GPU start-up thread's outcome.
struct GpuReady {
  RenderContextResult result;
};
// A background autosave of `revision` finished.
struct AutosaveFinished {
  uint64_t revision = 0;
  platform::WriteResult result;
};
// Bring the user's own board back from the autosave store.
struct RestoreBoard {};
struct BoardImported {
  enum class Outcome : uint8_t { Cancelled = 0, Loaded = 1, Failed = 2 };
  Outcome outcome = Outcome::Cancelled;
  std::string text;  // the file's text when Loaded, the error text when Failed
  std::optional<bool> start_running;
};
// A design file is being synthesised and laid out; its BoardImported follows.
struct DesignLayoutStarted {
  std::string name;
};
struct LessonImported {
  std::string board_text;
  std::optional<std::string> script_text;
  bool start_running = false;
  // The lesson's vectors tables by name, for its checks of the learner's board.
  std::map<std::string, std::string> tables{};
  // The course's lesson after this one, which "next_lesson" starts.
  std::optional<std::string> next_lesson{};
  // This lesson's name in the course, under which its progress is kept.
  std::optional<std::string> course_name{};
};
struct SetSuspended {
  bool suspended = false;
};
// A background save of the probes file, written for the probes' `revision`, finished.
struct ProbesSaved {
  uint64_t revision = 0;
  platform::WriteResult result;
};
// A host asks how the simulation and the view stand; the answer is status_line's.
struct StatusRequested {
  std::shared_ptr<std::promise<std::string>> answer;
};
struct BoardExported {
  enum class Outcome : uint8_t { Saved = 0, Cancelled = 1, Failed = 2 };
  Outcome outcome = Outcome::Saved;
  std::string error;  // when Failed
};
}  // namespace user_events

using UserEvent = std::variant<user_events::GpuReady, user_events::AutosaveFinished, user_events::RestoreBoard,
                               user_events::BoardImported, user_events::LessonImported, user_events::SetSuspended,
                               user_events::BoardExported, user_events::ProbesSaved, user_events::StatusRequested,
                               user_events::DesignLayoutStarted>;

}  // namespace sim_shell::runtime
