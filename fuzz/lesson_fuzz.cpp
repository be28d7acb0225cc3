// Any text either fails to compile or start with an error that has a message, or runs as
// a lesson that a student can click through and an editor can report to in any order
// without the runtime breaking its own rules: a Wait always has a condition, Finished is
// final, a failure always ends the lesson, and every warning is one the runtime knows.
//
// Input: the lesson text, then a line "%%", then the steps as bytes (each step is an
// operation byte followed by its operands; missing bytes read as zero).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "sim_core/log.h"
#include "sim_tutorial/runtime/tutorial_runtime.h"

namespace {

using sim_tutorial::runtime::PointerEvent;
using sim_tutorial::runtime::PointerPhase;
using sim_tutorial::runtime::TutorialRuntime;
using sim_tutorial::types::PromptState;
using sim_tutorial::types::TutorialEvent;

// Enough steps to walk a small lesson end to end; each advance is itself bounded by the
// runtime's event limit.
constexpr size_t kMaxSteps = 48;
constexpr float kWidth = 1280.0f;
constexpr float kHeight = 720.0f;

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "lesson_fuzz: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  bool empty() const { return data_.empty(); }
  uint8_t byte() {
    if (data_.empty()) return 0;
    const auto value = static_cast<uint8_t>(data_.front());
    data_.remove_prefix(1);
    return value;
  }
  // Any float, NaN and infinities included: a host may hand over nonsense sizes.
  float any_float() {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | byte();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

 private:
  std::string_view data_;
};

void check_warning(std::string_view message) {
  static constexpr std::string_view kPrefixes[] = {
      "tutorial runtime failed: ",
      "unknown tutorial command: ",
      "unknown wait_for condition: ",
      "failed to select tutorial option ",
      "check_vectors ",
  };
  for (std::string_view prefix : kPrefixes) {
    if (message.starts_with(prefix) && message.size() > prefix.size()) return;
  }
  // Every command refuses bad arguments in one form: "invalid NAME command arguments: [...]".
  constexpr std::string_view kInvalid = "invalid ";
  constexpr std::string_view kArguments = " command arguments: [";
  const size_t arguments = message.find(kArguments);
  if (message.starts_with(kInvalid) && arguments != std::string_view::npos && arguments > kInvalid.size()) return;
  if (message == "show_score before a passing check_vectors or wait_for vectors_pass") return;
  fail("unexpected warning", message);
}

void check_invariants(const TutorialRuntime& lesson, std::string_view script) {
  const bool finished = lesson.prompt.state == PromptState::Finished;
  if (lesson.failure && !finished) fail("failure without Finished", script);
  if (lesson.prompt.state == PromptState::Idle) fail("created lesson still Idle", script);
  if (lesson.prompt.state == PromptState::Wait && !lesson.prompt.wait_condition.is_valid()) {
    fail("Wait without a condition", script);
  }
  if (finished && lesson.captures_pointer(kWidth / 2.0f, 20.0f, kWidth, kHeight)) {
    fail("Finished panel captures the pointer", script);
  }
  const auto layout = lesson.compute_layout(kWidth, kHeight);
  if (!std::isfinite(layout.panel.y1) || layout.panel.y1 > 12.0f + 0.38f * kHeight + 0.001f) {
    fail("panel outside its bounds", script);
  }
  // Every option gets a row while the panel has room for it; a panel at its largest shows
  // only the rows that lie on it.
  const size_t rows = lesson.prompt.state == PromptState::Options ? lesson.options.size() : 0;
  if (layout.option_rows.size() > rows) fail("more option rows than options", script);
  const bool clamped = layout.content_height > layout.panel.y1 - layout.panel.y0 + 0.001f;
  if (layout.option_rows.size() < rows && !clamped) fail("option rows dropped from a panel with room", script);
  for (const auto& row : layout.option_rows) {
    if (row.rect.y1 > layout.panel.y1 + 0.001f) fail("option row off the panel", script);
  }
  if (layout.has_continue != (lesson.prompt.state == PromptState::Line && !lesson.continue_label.empty())) {
    fail("Continue button out of step with its caption", script);
  }
}

void click(TutorialRuntime& lesson, float x, float y) {
  lesson.intercept_pointer_event(PointerEvent{PointerPhase::Press, x, y, kWidth, kHeight});
  lesson.intercept_pointer_event(PointerEvent{PointerPhase::Release, x, y, kWidth, kHeight});
}

void step(TutorialRuntime& lesson, Bytes& bytes) {
  const auto layout = lesson.compute_layout(kWidth, kHeight);
  switch (bytes.byte() % 7) {
    case 0:  // continue, as kelvari-cli clicks it
      if (layout.has_continue) {
        click(lesson, layout.continue_button.center_x(), layout.continue_button.center_y());
      } else {
        click(lesson, layout.panel.center_x(), layout.panel.center_y());
      }
      break;
    case 1: {  // choose an option row
      const uint8_t index = bytes.byte();
      if (index < layout.option_rows.size()) {
        click(lesson, layout.option_rows[index].rect.center_x(), layout.option_rows[index].rect.center_y());
      }
      break;
    }
    case 2: {  // the editor reports something, sometimes with a code it should not use
      const auto code = static_cast<TutorialEvent>(bytes.byte() % 14);
      lesson.notify(code, bytes.byte());
      break;
    }
    case 3: {  // any pointer event anywhere, in any viewport
      const auto phase = static_cast<PointerPhase>(bytes.byte() % 6);
      const float x = bytes.any_float();
      const float y = bytes.any_float();
      const float w = bytes.any_float();
      const float h = bytes.any_float();
      lesson.intercept_pointer_event(PointerEvent{phase, x, y, w, h});
      break;
    }
    case 4: {
      const float w = bytes.any_float();
      const float h = bytes.any_float();
      (void)lesson.compute_layout(w, h);
      (void)lesson.captures_pointer(bytes.any_float(), bytes.any_float(), w, h);
      break;
    }
    case 5: lesson.actions.clear(); break;
    case 6: lesson.advance_to_next_prompt(); break;  // a board condition the host found met
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("\n%%\n");
  const std::string_view script = input.substr(0, split);
  Bytes bytes(split == std::string_view::npos ? std::string_view() : input.substr(split + 4));

  sim_core::log::Sink previous = sim_core::log::set_sink([](const sim_core::log::Record& record) {
    if (record.target == sim_tutorial::runtime::kLogTarget) check_warning(record.message);
  });
  auto created = TutorialRuntime::create(script);
  if (!created) {
    if (created.error().message().empty()) fail("empty error message", script);
  } else {
    TutorialRuntime& lesson = *created;
    check_invariants(lesson, script);
    for (size_t i = 0; i < kMaxSteps && !bytes.empty(); ++i) {
      const bool was_finished = lesson.prompt.state == PromptState::Finished;
      step(lesson, bytes);
      if (was_finished && lesson.prompt.state != PromptState::Finished) fail("left Finished", script);
      check_invariants(lesson, script);
    }
  }
  sim_core::log::set_sink(std::move(previous));
  return 0;
}
