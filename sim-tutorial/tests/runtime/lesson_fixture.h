#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim_core/log.h"
#include "sim_tutorial/runtime/tutorial_runtime.h"

namespace sim_tutorial::testing {

// Collects the runtime's warnings for the life of the object.
class WarningCapture {
 public:
  WarningCapture() {
    previous_ = sim_core::log::set_sink([this](const sim_core::log::Record& record) {
      if (record.level == sim_core::log::Level::Warn && record.target == runtime::kLogTarget) {
        warnings_.emplace_back(record.message);
      }
    });
  }
  ~WarningCapture() { sim_core::log::set_sink(std::move(previous_)); }
  WarningCapture(const WarningCapture&) = delete;
  WarningCapture& operator=(const WarningCapture&) = delete;

  // The warnings since the last call.
  std::vector<std::string> take() { return std::exchange(warnings_, {}); }

 private:
  sim_core::log::Sink previous_;
  std::vector<std::string> warnings_;
};

// A lesson of one "Start" node with these body lines.
inline std::string start_node(std::string_view body) { return "title: Start\n---\n" + std::string(body) + "\n===\n"; }

// The runtime of a lesson that must compile and start.
inline runtime::TutorialRuntime started(std::string_view script) {
  auto created = runtime::TutorialRuntime::create(script);
  if (!created) {
    ADD_FAILURE() << "lesson did not start: " << created.error().message();
    return std::move(runtime::TutorialRuntime::create(start_node("unused")).value());
  }
  return std::move(created).value();
}

// The window size the pointer tests click in.
inline constexpr float kWidth = 1280.0f;
inline constexpr float kHeight = 720.0f;

// A press and then a release at one point, as a click.
inline bool click(runtime::TutorialRuntime& lesson, float x, float y) {
  const bool pressed = lesson.intercept_pointer_event({runtime::PointerPhase::Press, x, y, kWidth, kHeight});
  const bool released = lesson.intercept_pointer_event({runtime::PointerPhase::Release, x, y, kWidth, kHeight});
  return pressed && released;
}

}  // namespace sim_tutorial::testing
