/*
 * Turns a run of a script into a list of short texts. A script is compiled, started at "Start" and
 * pulled event by event; each event goes through describe, and options are answered from the
 * caller's list. Failures of any step become "error ..." entries instead of exceptions or test
 * failures, so expected errors can be compared like ordinary events.
 */
#include "script_driver.h"

#include <variant>

namespace sim_tutorial::parse::testing {

namespace {

std::string with_tags(std::string text, const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) text += " #" + tag;
  return text;
}

}  // namespace

std::string describe(const ScriptEvent& event) {
  if (const auto* line = std::get_if<LineEvent>(&event)) {
    return with_tags("line " + (line->speaker ? *line->speaker + ": " : std::string()) + line->text, line->tags);
  }
  if (const auto* options = std::get_if<OptionsEvent>(&event)) {
    std::string text = "options";
    for (std::size_t i = 0; i < options->options.size(); ++i) {
      text += i == 0 ? " " : " | ";
      text +=
          with_tags((options->options[i].available ? "" : "!") + options->options[i].text, options->options[i].tags);
    }
    return text;
  }
  if (const auto* command = std::get_if<CommandEvent>(&event)) {
    std::string text = "command";
    for (const std::string& word : command->words) text += " " + word;
    return with_tags(text, command->tags);
  }
  if (const auto* started = std::get_if<NodeStartedEvent>(&event)) return "start " + started->title;
  if (const auto* completed = std::get_if<NodeCompletedEvent>(&event)) return "end " + completed->title;
  // Reached by DialogueCompleteEvent, which has no check of its own; an event type added without a
  // branch above would also read "complete".
  return "complete";
}

std::vector<std::string> run_script(std::string_view script, const std::vector<std::size_t>& choices,
                                    std::size_t max_events) {
  sim_core::Expected<std::shared_ptr<const Program>, ScriptError> program = compile_script("<source>", script);
  if (!program) return {"error " + program.error().message};
  Runner runner(*program);
  sim_core::Expected<std::monostate, ScriptError> started = runner.start("Start");
  if (!started) return {"error " + started.error().message};
  std::vector<std::string> events;
  std::size_t next_choice = 0;
  // The limit is tested before each pull, so a script that jumps forever still returns, and a
  // limit of 0 pulls nothing.
  while (events.size() < max_events) {
    sim_core::Expected<ScriptEvent, ScriptError> event = runner.next_event();
    if (!event) {
      events.push_back("error " + event.error().message);
      break;
    }
    events.push_back(describe(*event));
    if (std::holds_alternative<DialogueCompleteEvent>(*event)) break;
    if (std::holds_alternative<OptionsEvent>(*event)) {
      // The options event is already recorded here, so a run that is out of choices ends with its
      // options as the last entry.
      if (next_choice == choices.size()) break;
      sim_core::Expected<std::monostate, ScriptError> selected = runner.select_option(choices[next_choice++]);
      if (!selected) {
        events.push_back("error " + selected.error().message);
        break;
      }
    }
  }
  return events;
}

// Keeps options and error entries as well as lines and commands; "start", "end" and "complete" are
// dropped.
std::vector<std::string> said(std::string_view script, const std::vector<std::size_t>& choices) {
  std::vector<std::string> kept;
  for (std::string& event : run_script(script, choices)) {
    if (event.starts_with("line") || event.starts_with("command") || event.starts_with("options") ||
        event.starts_with("error")) {
      kept.push_back(std::move(event));
    }
  }
  return kept;
}

std::string compile_error(std::string_view script) {
  sim_core::Expected<std::shared_ptr<const Program>, ScriptError> program = compile_script("<source>", script);
  return program ? std::string() : program.error().message;
}

std::string start_node(std::string_view body_lines) {
  // "===" follows the body directly, so the body must end with its own newline: "Hi\n" gives
  // "title: Start\n---\nHi\n===\n".
  return "title: Start\n---\n" + std::string(body_lines) + "===\n";
}

}  // namespace sim_tutorial::parse::testing
