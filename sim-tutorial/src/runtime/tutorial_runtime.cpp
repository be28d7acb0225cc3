/*
 * Plays a compiled lesson script one prompt at a time. The runner's events are pulled until one
 * yields something to show or the script ends; commands met on the way queue actions for the host,
 * change highlights or start a wait. A wait is left through a matching event or through a poll of
 * the current state, while lines and options are left through pointer releases on the panel. All
 * these routes end in the same advance step. Each prompt change raises a serial number, which ties
 * a press to the prompt it landed on.
 */
#include "sim_tutorial/runtime/tutorial_runtime.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "runtime/command_args.h"
#include "sim_core/log.h"
#include "sim_vocabulary/lesson.h"

namespace sim_tutorial::runtime {
namespace {

using sim_core::cell::Cell;
namespace lesson = sim_vocabulary::lesson;
using types::ActionKind;
using types::PromptState;
using types::TutorialEvent;
using types::WaitCondition;
namespace args_ = command_args;

constexpr std::string_view kUiContinueTag = "ui_continue";
constexpr std::string_view kWaitPromptTag = "wait_prompt";

void warn(const std::string& message) { sim_core::log::warn(kLogTarget, message); }

void warn_invalid(std::string_view command, std::span<const std::string> args) {
  warn(args_::invalid_arguments_message(command, args));
}

bool has_tag(const std::vector<std::string>& tags, std::string_view tag) {
  for (const std::string& t : tags) {
    if (t == tag) return true;
  }
  return false;
}

// The code of the value a word names in one of the vocabulary's tables.
template <typename T, size_t N>
std::optional<uint8_t> code_named(const lesson::Named<T> (&table)[N], std::string_view word) {
  const std::optional<T> value = lesson::named(table, word);
  if (!value) return std::nullopt;
  // A bool is turned into 1 or 0 here, so the vocabulary's code function is not instantiated for
  // it.
  if constexpr (std::is_same_v<T, bool>) {
    return *value ? 1 : 0;
  } else {
    return sim_vocabulary::code(*value);
  }
}

std::optional<uint8_t> port_kind_named(std::string_view word) { return code_named(lesson::kPortKindWords, word); }
std::optional<uint8_t> editor_mode_named(std::string_view word) { return code_named(lesson::kEditorModeWords, word); }
std::optional<uint8_t> sim_running_named(std::string_view word) { return code_named(lesson::kSimRunningWords, word); }

// Pairs of integers, in order; absent for an odd count, no words or a non-integer.
std::optional<std::vector<Cell>> parse_cell_list(std::span<const std::string> words) {
  if (words.empty() || words.size() % 2 != 0) return std::nullopt;
  std::vector<Cell> cells;
  cells.reserve(words.size() / 2);
  for (size_t i = 0; i < words.size(); i += 2) {
    const auto cell = args_::parse_cell_position(words.subspan(i, 2));
    if (!cell) return std::nullopt;
    cells.push_back(*cell);
  }
  return cells;
}

bool event_satisfies(TutorialEvent event, uint8_t parameter, const WaitCondition& condition) {
  // This event matches a board condition of any kind, cell or parameter. Whoever sends it must
  // already have checked the board against the current condition.
  if (event == TutorialEvent::BoardConditionMet) return condition.is_board_condition();
  if (!lesson::is_event_wait(condition.kind) || lesson::wait_for_event(event) != condition.kind) return false;
  return !lesson::wait_compares_parameter(condition.kind) || parameter == condition.parameter;
}

}  // namespace

TutorialRuntime::TutorialRuntime(parse::Runner runner, types::VectorsChecker checker)
    : runner_(std::move(runner)), checker_(std::move(checker)) {}

// Compiles the script and starts the runner, but pulls no event, so the result has no prompt from
// the script yet. The error's stage tells a compile failure from a start failure.
sim_core::Expected<TutorialRuntime, TutorialError> TutorialRuntime::load(std::string_view script,
                                                                         types::VectorsChecker checker) {
  auto program = parse::compile_script(kSourceName, script);
  if (!program) return sim_core::Unexpected{TutorialError{TutorialError::Stage::Compile, program.error()}};
  parse::Runner runner(std::move(*program));
  auto started = runner.start(kStartNode);
  if (!started) return sim_core::Unexpected{TutorialError{TutorialError::Stage::Start, started.error()}};
  return TutorialRuntime(std::move(runner), std::move(checker));
}

sim_core::Expected<TutorialRuntime, TutorialError> TutorialRuntime::create(std::string_view script,
                                                                           types::VectorsChecker checker) {
  auto runtime = load(script, std::move(checker));
  // A failure while advancing does not turn into an error result: the caller still gets a runtime,
  // with its failure set and its prompt finished.
  if (runtime) runtime->advance_to_next_prompt();
  return runtime;
}

// For a wait, the text and condition must be filled in before the call, as they are kept; any
// other state clears them. The serial rises even when the state stays the same, so a line that
// follows a line still counts as a new prompt.
void TutorialRuntime::set_prompt(PromptState state) {
  prompt.state = state;
  if (state != PromptState::Wait) {
    prompt.wait_text.clear();
    prompt.wait_condition = {};
    wait_base_text_.clear();
    check_message.clear();
    refresh_stopped_hint();
  }
  ++prompt_serial;
}

void TutorialRuntime::fail(parse::ScriptError error) {
  warn("tutorial runtime failed: " + error.message);
  failure = TutorialError{TutorialError::Stage::Run, std::move(error)};
  set_prompt(PromptState::Finished);
}

// Runs the script up to its next prompt and returns there. Finished is final: further calls do
// nothing.
void TutorialRuntime::advance_to_next_prompt() {
  if (prompt.state == PromptState::Finished) return;
  // The bound stops a script that loops through commands or tagged lines without showing anything,
  // which would otherwise hang the caller. Events that are skipped count as well.
  for (size_t pulled = 0;; ++pulled) {
    if (pulled == kMaxEventsPerAdvance) {
      fail({"protocol violation: no prompt after " + std::to_string(kMaxEventsPerAdvance) + " events"});
      return;
    }
    // A runner that awaits a choice is still running; asking it for an event then is the
    // interpreter's own protocol error, reported below.
    if (!runner_.is_running() && !runner_.awaiting_option()) {
      set_prompt(PromptState::Finished);
      return;
    }
    auto next = runner_.next_event();
    if (!next) {
      fail(std::move(next).error());
      return;
    }
    parse::ScriptEvent& event = *next;
    if (auto* line = std::get_if<parse::LineEvent>(&event)) {
      if (has_tag(line->tags, kUiContinueTag)) {
        // The text is kept and the loop goes on, so a tagged line must come before the line whose
        // button it labels: that line ends this call.
        continue_label = std::move(line->text);
        continue;
      }
      if (has_tag(line->tags, kWaitPromptTag)) {
        // Held back in the same way, until a wait_for command that actually waits takes it as its
        // text.
        pending_wait_prompt = std::move(line->text);
        continue;
      }
      line_text = std::move(line->text);
      speaker = std::move(line->speaker);
      options.clear();
      set_prompt(PromptState::Line);
      return;
    }
    if (auto* choice = std::get_if<parse::OptionsEvent>(&event)) {
      // The speaker belongs to the Line it spoke; an Options or Wait panel shows none.
      speaker.reset();
      options.clear();
      options.reserve(choice->options.size());
      for (parse::OptionItem& item : choice->options) options.push_back({std::move(item.text), item.available});
      set_prompt(PromptState::Options);
      return;
    }
    if (auto* command = std::get_if<parse::CommandEvent>(&event)) {
      if (command->words.empty()) continue;
      const std::span<const std::string> words(command->words);
      const auto condition = run_command(words.front(), words.subspan(1));
      // Text left here while the command ran becomes a line of its own and takes precedence over a
      // wait condition. The reset is needed because moving the string out leaves the optional
      // engaged, and the next command would show the line again.
      if (score_line_) {
        line_text = std::move(*score_line_);
        score_line_.reset();
        speaker.reset();
        options.clear();
        set_prompt(PromptState::Line);
        return;
      }
      if (condition) {
        // A table that already passes needs no wait; its wait text is dropped with it.
        if (condition->kind == types::WaitKind::VectorsPass && vectors_wait_met(*condition)) {
          pending_wait_prompt.reset();
          continue;
        }
        speaker.reset();
        // Without a tagged line before it, the wait starts from an empty text.
        wait_base_text_ = pending_wait_prompt.value_or(std::string());
        prompt.wait_text = wait_base_text_;
        prompt.wait_condition = *condition;
        pending_wait_prompt.reset();
        // A label that was set before the wait must not turn up on a line after it.
        continue_label.clear();
        set_prompt(PromptState::Wait);
        // set_prompt skips this refresh for a wait, so it is done here, once the condition and
        // state are in place.
        refresh_stopped_hint();
        refresh_wait_text();
        return;
      }
      continue;
    }
    if (std::holds_alternative<parse::DialogueCompleteEvent>(event)) {
      set_prompt(PromptState::Finished);
      return;
    }
    // Node started and node completed: nothing to show.
  }
}

// Only a valid wait_for returns a condition. Every other command takes effect here, or is warned
// about, and lets the script run on.
std::optional<WaitCondition> TutorialRuntime::run_command(const std::string& name, std::span<const std::string> args) {
  // Queues the action when the first argument names its parameter; warns otherwise.
  auto queue_parsed = [&](ActionKind kind, auto parse) {
    // Only the first argument is read, and further words are ignored. "set_tool 3" queues SetTool
    // with 3, while "set_tool 256" is out of range and only warns.
    const std::optional<uint8_t> parameter = args.empty() ? std::nullopt : parse(args.front());
    if (parameter) {
      actions.push_back({kind, *parameter});
    } else {
      warn_invalid(name, args);
    }
  };
  if (name == "wait_for") {
    const WaitCondition condition = args_::parse_wait_condition(args);
    if (!condition.is_valid()) {
      warn("unknown wait_for condition: " + args_::debug_first(args));
      return std::nullopt;
    }
    return condition;
  }
  // Offered the command before the names below, so a name it handles never reaches them.
  if (run_check_command(name, args)) return std::nullopt;
  if (name == "set_tool") {
    queue_parsed(ActionKind::SetTool, args_::parse_u8);
  } else if (name == "clear_tool") {
    actions.push_back({ActionKind::ClearTool, 0});
  } else if (name == "clear_board") {
    actions.push_back({ActionKind::ClearBoard, 0});
  } else if (name == "next_lesson") {
    actions.push_back({ActionKind::NextLesson, 0});
  } else if (name == "restore_board") {
    actions.push_back({ActionKind::RestoreBoard, 0});
  } else if (name == "fit_board") {
    actions.push_back({ActionKind::FitBoard, 0});
  } else if (name == "set_port_kind") {
    queue_parsed(ActionKind::SetPortKind, port_kind_named);
  } else if (name == "set_editor_mode") {
    queue_parsed(ActionKind::SetEditorMode, editor_mode_named);
  } else if (name == "set_sim_running") {
    queue_parsed(ActionKind::SetSimRunning, sim_running_named);
  } else if (name == "set_sim_paused") {
    // Uses the same word table as set_sim_running, so a given word yields the same code for both
    // commands.
    queue_parsed(ActionKind::SetSimPaused, sim_running_named);
  } else if (name == "highlight") {
    run_highlight(args);
  } else if (name == "highlight_cell") {
    // "off" clears the cells whatever words follow it.
    if (!args.empty() && args.front() == "off") {
      replace_highlighted_cells({});
    } else if (const auto cell = args_::parse_cell_position(args)) {
      replace_highlighted_cells({*cell});
    } else {
      warn_invalid(name, args);
    }
  } else if (name == "highlight_cells") {
    if (!args.empty() && args.front() == "off") {
      replace_highlighted_cells({});
    } else if (auto cells = parse_cell_list(args)) {
      replace_highlighted_cells(std::move(*cells));
    } else {
      warn_invalid(name, args);
    }
  } else {
    warn("unknown tutorial command: " + name);
  }
  return std::nullopt;
}

// Both values start empty and at most one gets set, so highlighting a tool clears the element and
// the other way round. A tool prefix followed by something other than 0 to 255 clears both.
void TutorialRuntime::run_highlight(std::span<const std::string> args) {
  std::optional<uint8_t> tool;
  std::optional<uint8_t> element;
  if (!args.empty()) {
    const std::string_view target = args.front();
    if (target.starts_with(lesson::kToolHighlightPrefix)) {
      tool = args_::parse_u8(target.substr(lesson::kToolHighlightPrefix.size()));
    } else if (const auto slot = lesson::named(lesson::kHighlightTargets, target)) {
      element = static_cast<uint8_t>(*slot);
    }
  }
  // Anything else, "off" included, clears both without a word: lessons use it to switch
  // highlighting off.
  if (tool == tool_highlight && element == element_highlight) return;
  // Reached only on a change, so repeating a highlight does not restart its pulse.
  tool_highlight = tool;
  element_highlight = element;
  restart_pulse();
}

void TutorialRuntime::replace_highlighted_cells(std::vector<Cell> cells) {
  // The comparison includes order: the same cells listed differently count as a change.
  if (cells == highlighted_cells) return;
  highlighted_cells = std::move(cells);
  restart_pulse();
}

// Call this after the highlight fields are updated, since it reads them to choose between a full
// pulse and none.
void TutorialRuntime::restart_pulse() {
  const bool anything = tool_highlight || element_highlight || !highlighted_cells.empty();
  highlight_phase = 0.0f;
  highlight_started.reset();
  highlight_pulse = anything ? 1.0f : 0.0f;
}

// Events outside a valid wait are dropped, not remembered. A choice made before the wait began is
// noticed by check_pending_condition instead.
void TutorialRuntime::notify(TutorialEvent event, uint8_t parameter) {
  if (prompt.state != PromptState::Wait || !prompt.wait_condition.is_valid()) return;
  if (event_satisfies(event, parameter, prompt.wait_condition)) advance_to_next_prompt();
}

// Tests the current state against the wait, for conditions that were already met when it began.
// Any step may advance to another prompt, hence the repeated check that a wait is still pending.
// One call can pass several waits if they come in the order tested: a tool wait followed by a port
// kind wait can both clear, while the reverse order needs a second call.
void TutorialRuntime::check_pending_condition(const LessonQuery& query) {
  const auto waiting = [&] { return prompt.state == PromptState::Wait && prompt.wait_condition.is_valid(); };
  if (!waiting()) return;
  const std::optional<sim_vocabulary::toolbox::ToolKind> tool = query.selected_tool();
  if (prompt.wait_condition.kind == types::WaitKind::ToolSelected && tool &&
      prompt.wait_condition.parameter == sim_vocabulary::code(*tool)) {
    notify(TutorialEvent::ToolSelected, sim_vocabulary::code(*tool));
  }
  if (!waiting()) return;
  if (prompt.wait_condition.kind == types::WaitKind::PortKindSelected) {
    notify(TutorialEvent::PortKindSelected, sim_vocabulary::code(query.port_kind()));
  }
  if (!waiting()) return;
  if (prompt.wait_condition.kind == types::WaitKind::ModeSelected) {
    notify(TutorialEvent::ModeSelected, sim_vocabulary::code(query.mode()));
  }
  if (!waiting()) return;
  // The pause state is compared here directly and advances without going through notify.
  if (prompt.wait_condition.kind == types::WaitKind::SimPaused &&
      query.sim_paused() == (prompt.wait_condition.parameter != 0)) {
    advance_to_next_prompt();
  }
  if (!waiting()) return;
  if (board_condition_holds(prompt.wait_condition, query)) advance_to_next_prompt();
}

bool TutorialRuntime::captures_pointer(float x, float y, float viewport_width, float viewport_height) const {
  if (!prompt.is_shown()) return false;
  return compute_layout(viewport_width, viewport_height).panel.contains(x, y);
}

// Returns true when the event belongs to the panel and the editor must not act on it. A press on
// the panel takes ownership of the button or touch, and later events follow that ownership rather
// than the position.
bool TutorialRuntime::intercept_pointer_event(const PointerEvent& event) {
  const bool touch = event.phase != PointerPhase::Press && event.phase != PointerPhase::Release;
  // This iterator is the end of the list for a button or an unknown touch, so it may be erased
  // only when a touch is owned.
  const auto owned_touch = std::find(owned_touches_.begin(), owned_touches_.end(), event.touch_id);
  const bool owned = touch ? owned_touch != owned_touches_.end() : owns_button_;
  if (is_press(event.phase)) {
    if (!prompt.is_shown() ||
        !compute_layout(event.viewport_width, event.viewport_height).panel.contains(event.x, event.y)) {
      // A press elsewhere starts the editor's gesture: whatever the panel held before has
      // ended, even when its release never came.
      if (!touch) {
        owns_button_ = false;
      } else if (owned) {
        owned_touches_.erase(owned_touch);
      }
      return false;
    }
    if (!touch) {
      owns_button_ = true;
    } else if (!owned) {
      owned_touches_.push_back(event.touch_id);
    }
    // The release compares this serial with the current one before it acts.
    pressed_prompt_serial_ = prompt_serial;
    return true;
  }
  // A gesture that began off the panel stays with the editor, even if it ends over the panel.
  if (!owned) return false;
  if (event.phase == PointerPhase::TouchMove) return true;
  // Ownership is given up before the checks below, so every way out of a release or cancel lets go
  // of the pointer.
  if (touch) {
    owned_touches_.erase(owned_touch);
  } else {
    owns_button_ = false;
  }
  // A cancelled touch chooses nothing; neither does a release off the panel.
  // A prompt that changed under the finger is not the one it pressed on.
  if (event.phase == PointerPhase::TouchCancel || !prompt.is_shown() || prompt_serial != pressed_prompt_serial_) {
    return true;
  }
  const types::TutorialLayout layout = compute_layout(event.viewport_width, event.viewport_height);
  if (!layout.panel.contains(event.x, event.y)) return true;
  switch (prompt.state) {
    case PromptState::Line: release_on_line(layout, event.x, event.y); break;
    case PromptState::Options: release_on_options(layout, event.x, event.y); break;
    default: break;
  }
  return true;
}

// With a continue button only the button advances, and a release elsewhere on the panel does
// nothing. Without one, the whole panel acts as the button.
void TutorialRuntime::release_on_line(const types::TutorialLayout& layout, float x, float y) {
  if (layout.has_continue && layout.continue_button.contains(x, y)) {
    // Cleared before advancing, because the script may set a new label on the way to the next line
    // and clearing afterwards would erase it.
    continue_label.clear();
    advance_to_next_prompt();
  } else if (continue_label.empty()) {
    advance_to_next_prompt();
  }
}

void TutorialRuntime::release_on_options(const types::TutorialLayout& layout, float x, float y) {
  // A row's index doubles as the runner's option index. That holds because the layout adds rows
  // from the first option on and stops at the first that does not fit, skipping none; unavailable
  // options keep their row and are passed over here.
  for (size_t index = 0; index < layout.option_rows.size(); ++index) {
    const types::OptionRow& row = layout.option_rows[index];
    if (!row.available || !row.rect.contains(x, y)) continue;
    auto chosen = runner_.select_option(index);
    if (chosen) {
      advance_to_next_prompt();
    } else {
      warn("failed to select tutorial option " + std::to_string(index));
      failure = TutorialError{TutorialError::Stage::Run, std::move(chosen).error()};
      set_prompt(PromptState::Finished);
    }
    // One release makes at most one choice: after it the script has moved on and the remaining
    // rows describe an old prompt.
    break;
  }
}

}  // namespace sim_tutorial::runtime
