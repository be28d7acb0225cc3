// The commands of puzzle lessons: the learner's board checked against a vectors table of
// the lesson's folder, a wait until it passes, and the design's score.
#include <string>
#include <utility>

#include "runtime/command_args.h"
#include "sim_core/log.h"
#include "sim_tutorial/runtime/tutorial_runtime.h"

namespace sim_tutorial::runtime {
namespace {

using types::VectorsCheck;
using types::WaitKind;
namespace args_ = command_args;

void warn(const std::string& message) { sim_core::log::warn(kLogTarget, message); }

// Zero takes the plural form: counts 0, 1 and 2 of cells give "0 cells", "1 cell" and "2 cells".
std::string plural(uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

// Returns true once the name is recognised, even if the command was then rejected with a warning;
// false leaves the name unclaimed.
bool TutorialRuntime::run_check_command(const std::string& name, std::span<const std::string> args) {
  if (name == "check_vectors") {
    if (args.size() != 1 || !types::is_table_name(args.front())) {
      warn(args_::invalid_arguments_message(name, args));
      // A script that reads the verdict sees a failed check, not the last one.
      last_check_ = VectorsCheck{.passed = false, .message = "no table named", .table_broken = true};
      has_check_ = false;
      return true;
    }
    check_table(args.front());
    return true;
  }
  if (name == "show_score") {
    // A later failing check replaces last_check_, so an earlier pass no longer earns a score.
    if (!has_check_ || !last_check_.passed) {
      warn("show_score before a passing check_vectors or wait_for vectors_pass");
      return true;
    }
    // The figures are those of the latest check, as the board is not checked again here. With 1, 2
    // and 5 the line reads "Your design: 1 transistor in 2 cells, answering within 5 ticks."
    score = types::LessonScore{last_check_.transistors, last_check_.cells, last_check_.response_ticks};
    score_line_ = "Your design: " + plural(last_check_.transistors, "transistor", "transistors") + " in " +
                  plural(last_check_.cells, "cell", "cells") + ", answering within " +
                  plural(last_check_.response_ticks, "tick", "ticks") + ".";
    return true;
  }
  return false;
}

// Shared by the command and the wait, so both leave the same state behind. The returned reference
// is to last_check_, and the next check overwrites it.
const VectorsCheck& TutorialRuntime::check_table(std::string_view table) {
  if (checker_) {
    last_check_ = checker_(table);
  } else {
    last_check_ = VectorsCheck{.passed = false, .message = "this lesson has no board to check", .table_broken = true};
  }
  // refresh_wait_text() takes an empty message as nothing to report, so a failure needs some text
  // before it is published.
  if (!last_check_.passed && last_check_.message.empty()) last_check_.message = "the table does not pass";
  has_check_ = true;
  // Only a broken table is logged; a board that merely fails is an ordinary result.
  if (last_check_.table_broken) {
    warn("check_vectors " + std::string(table) + ": " + last_check_.message);
  }
  runner_.set_variable("$check_passed", last_check_.passed);
  runner_.set_variable("$check_message", last_check_.message);
  runner_.set_variable("$check_transistors", static_cast<double>(last_check_.transistors));
  runner_.set_variable("$check_cells", static_cast<double>(last_check_.cells));
  runner_.set_variable("$check_ticks", static_cast<double>(last_check_.response_ticks));
  return last_check_;
}

// Runs a whole check on each call, so asking also replaces last_check_ and the script's $check_
// variables.
bool TutorialRuntime::vectors_wait_met(const types::WaitCondition& condition) {
  return check_table(condition.table).passed;
}

void TutorialRuntime::refresh_wait_text() {
  if (prompt.state != types::PromptState::Wait) return;
  const bool vectors = prompt.wait_condition.kind == WaitKind::VectorsPass;
  check_message = vectors && !last_check_.passed ? last_check_.message : std::string();
  // Rebuilding from the base text keeps old suffixes from piling up.
  std::string text = wait_base_text_;
  if (!check_message.empty()) text += " Not yet: " + check_message + ".";
  if (hidden_element_highlight_) text += std::string(" ") + std::string(kStoppedHint);
  // An unchanged text must not bump prompt_serial, which counts changes of the prompt.
  if (text == prompt.wait_text) return;
  prompt.wait_text = std::move(text);
  ++prompt_serial;
}

void TutorialRuntime::board_changed() {
  if (prompt.state != types::PromptState::Wait || prompt.wait_condition.kind != WaitKind::VectorsPass) return;
  if (vectors_wait_met(prompt.wait_condition)) {
    advance_to_next_prompt();
  } else {
    refresh_wait_text();
  }
}

void TutorialRuntime::set_sim_running(bool running) {
  if (running == sim_running_) return;
  sim_running_ = running;
  // The hint comes first because refresh_wait_text() reads hidden_element_highlight_ to decide
  // whether to append kStoppedHint.
  refresh_stopped_hint();
  refresh_wait_text();
}

// hidden_element_highlight_ has two jobs: it keeps the highlight set aside, and holding a value
// marks the hint as shown.
void TutorialRuntime::refresh_stopped_hint() {
  const bool stranded =
      !sim_running_ && prompt.state == types::PromptState::Wait && prompt.wait_condition.needs_running_simulation();
  // Leaving when nothing changed also stops a second call from saving kRunStopElement over the
  // lesson's own highlight.
  if (stranded == hidden_element_highlight_.has_value()) return;
  if (stranded) {
    hidden_element_highlight_ = element_highlight;
    element_highlight = kRunStopElement;
  } else {
    element_highlight = *hidden_element_highlight_;
    hidden_element_highlight_.reset();
  }
  restart_pulse();
}

}  // namespace sim_tutorial::runtime
