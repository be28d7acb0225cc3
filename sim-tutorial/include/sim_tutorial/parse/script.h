#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim_core/expected.h"

// The lesson language: compiling a script into a program, and running it as a stream of
// events that the tutorial runtime pulls one at a time.
namespace sim_tutorial::parse {

// Scripts above this size are refused before compiling.
inline constexpr std::size_t kMaxScriptBytes = 1048576;
// Deepest nesting of parentheses and unary operators in one expression, and of if, once,
// option and line-group blocks in one node.
inline constexpr std::size_t kMaxNesting = 256;
// Deepest chain of detours in progress at run time.
inline constexpr std::size_t kMaxDetourDepth = 1024;

// A compile or run-time failure; `message` is exactly the text a lesson author sees.
struct ScriptError {
  std::string message;
};

// "script too large (SIZE bytes; the limit is ...)": `size` is the script's byte count, or
// a phrase such as "more than 1048576" when a reader stopped at the limit.
std::string script_too_large_message(std::string_view size);

// A compiled script: immutable, shared by every runner started from it.
struct Program;

// Compiles one script; `source_name` only appears in parse error positions.
sim_core::Expected<std::shared_ptr<const Program>, ScriptError> compile_script(std::string_view source_name,
                                                                               std::string_view text);

// The title of every node in source order; a "when" group's title comes once per node.
sim_core::Expected<std::vector<std::string>, ScriptError> check_script(std::string_view source_name,
                                                                       std::string_view text);

enum class LineMode : uint8_t { Dialogue = 0, Narration = 1, Debug = 2 };

struct LineEvent {
  std::string text;  // interpolated, markup removed
  std::optional<std::string> speaker;
  std::vector<std::string> tags;  // without the leading '#'
  std::string id;                 // from a "line:..." tag; empty without one
  LineMode mode = LineMode::Dialogue;
};

struct OptionItem {
  std::string text;
  bool available = true;  // its condition held (or it has none)
  std::vector<std::string> tags;
};

struct OptionsEvent {
  std::vector<OptionItem> options;
};

struct CommandEvent {
  std::string text;                // interpolated and trimmed
  std::vector<std::string> words;  // `text` split at white space; never empty
  std::vector<std::string> tags;
};

struct NodeStartedEvent {
  std::string title;
};

struct NodeCompletedEvent {
  std::string title;
};

struct DialogueCompleteEvent {};

using ScriptEvent =
    std::variant<LineEvent, OptionsEvent, CommandEvent, NodeStartedEvent, NodeCompletedEvent, DialogueCompleteEvent>;

// One run of a program: its variables, visit counts, once-block marks and the nodes in
// progress. Every `next_event` call returns after a bounded amount of work.
class Runner {
 public:
  // Declared variables hold their initial values; every visit count is zero.
  explicit Runner(std::shared_ptr<const Program> program);
  ~Runner();
  Runner(Runner&&) noexcept;
  Runner& operator=(Runner&&) noexcept;
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Enters the node (or "when" group) of that title; the first event is its node start.
  // Variables, visit counts and once marks carry over from an earlier run.
  sim_core::Expected<std::monostate, ScriptError> start(std::string_view node_title);

  // Started, and neither completed, stopped nor failed. Stays true while an option is
  // awaited.
  bool is_running() const;
  // An OptionsEvent was returned and no option has been selected since.
  bool awaiting_option() const;

  // The next event. While an option is awaited this is the error "protocol violation:
  // call select_option() before next_event()"; once the dialogue is over (or before it
  // started) it is DialogueCompleteEvent again. A run-time error ends the run.
  sim_core::Expected<ScriptEvent, ScriptError> next_event();

  // Chooses an option of the last OptionsEvent by its index in that event. A refused
  // choice leaves the runner as it was.
  sim_core::Expected<std::monostate, ScriptError> select_option(std::size_t index);

  // Gives a variable (named with its '$') a value from outside the script: a host
  // command's result. A variable the script never names has nowhere to go, and a text
  // past the variables' size bound is refused: both return false.
  bool set_variable(std::string_view name, std::variant<double, std::string, bool> value);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Greedy word wrap: words split at Unicode white space, lines of at most `max_len` bytes
// joined by single spaces; a longer word stands alone on its line.
std::vector<std::string> wrap_text(std::string_view text, std::size_t max_len);

}  // namespace sim_tutorial::parse
