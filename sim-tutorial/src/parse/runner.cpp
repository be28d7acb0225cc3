/*
 * Runs a compiled script and hands out its events one at a time. start() picks a node and queues
 * its opening event; next_event() takes from the queue and, once that is empty, executes
 * instructions until something is queued again. An options event halts the run until
 * select_option() sets where to continue. Detours form a stack of frames whose last entry is the
 * running node. Variables, visit counts and once slots survive a further start(), while an error
 * raised by an instruction ends the run until start() is called again.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "parse/excerpt.h"
#include "parse/expression.h"
#include "parse/program.h"
#include "parse/value.h"
#include "parse/white_space.h"
#include "sim_tutorial/parse/script.h"

namespace sim_tutorial::parse {

namespace {

// Text all variables of one run may hold together, so a script that keeps doubling
// strings fails instead of exhausting memory.
constexpr std::size_t kMaxVariableTextBytes = 16u << 20;

// An absent value, a number or a boolean counts as 0, so the limit covers string contents alone.
std::size_t text_bytes(const std::optional<Value>& value) {
  return value && is_string(*value) ? std::get<std::string>(*value).size() : 0;
}

sim_core::Unexpected<ScriptError> error(std::string message) {
  return sim_core::Unexpected{ScriptError{std::move(message)}};
}

}  // namespace

struct Runner::State {
  // Idle lasts until start(). The phase changes when an event is handed out, not when it is
  // queued: an options event leads to AwaitingOption, the completion event to Done.
  enum class Phase : uint8_t { Idle, Running, AwaitingOption, Done, Failed };

  // A node and the index in `Program::code` of its next instruction. For a node waiting on a
  // detour, that is already the instruction after the detour.
  struct Frame {
    uint32_t node = 0;
    uint32_t pc = 0;
  };

  std::shared_ptr<const Program> program;
  RunValues values;
  // Sum of text_bytes() over `values.variables`. Whoever assigns a variable must update it too, or
  // the subtraction in the limit checks could wrap around.
  std::size_t variable_text_bytes = 0;
  // Per once slot, 1 after its block was taken or its option chosen; blocks and options share this
  // one numbering.
  std::vector<uint8_t> once_done;
  std::vector<Frame> frames;  // detours in progress below the running node
  // Events before `pending_head` have been moved from; those from it onward still wait to be
  // handed out.
  std::vector<ScriptEvent> pending;
  std::size_t pending_head = 0;
  Phase phase = Phase::Idle;
  uint32_t offered_group = 0;
  // Differs from the group's own numbering when spent options are left out: with entries 0, 1 and
  // 2 and entry 0 spent, it holds 1 and 2, so the caller's index 0 means entry 1.
  std::vector<uint32_t> offered;  // option index in the group, per offered item
  std::vector<uint8_t> offered_available;

  explicit State(std::shared_ptr<const Program> compiled) : program(std::move(compiled)) {
    // An empty program stands in for null, so later code can dereference it and start() reports an
    // unknown node.
    if (!program) program = std::make_shared<const Program>();
    values.variables = program->initial_values;
    for (const std::optional<Value>& value : values.variables) variable_text_bytes += text_bytes(value);
    values.visits.assign(program->titles.size(), 0);
    once_done.assign(program->once_slots, 0);
  }

  const std::string& title_of(const Frame& frame) const {
    return program->titles[program->nodes[frame.node].title].name;
  }

  // The node a title leads to: the first of its group whose "when" conditions all hold.
  sim_core::Expected<uint32_t, ScriptError> resolve(uint32_t title) {
    // Source order decides between nodes sharing a title, and a node without conditions qualifies
    // at once. A condition that fails to evaluate counts as not holding, so the search moves on to
    // the next node.
    for (uint32_t node : program->titles[title].nodes) {
      bool qualifies = true;
      for (uint32_t condition : program->nodes[node].when) {
        sim_core::Expected<Value, ScriptError> value = evaluate(*program, condition, values);
        if (!value || !truth(*value)) {
          qualifies = false;
          break;
        }
      }
      if (qualifies) return node;
    }
    return error("unknown node '" + excerpt(program->titles[title].name) + "'");
  }

  // The visit is counted after resolve() has chosen the node, so "when" conditions see the count
  // without the visit being started.
  void enter(uint32_t title, uint32_t node) {
    frames.push_back(Frame{node, program->nodes[node].begin});
    ++values.visits[title];
    pending.emplace_back(NodeStartedEvent{program->titles[title].name});
  }

  sim_core::Expected<std::string, ScriptError> render(const TextTemplate& text) {
    // Literals and values alternate: literals "Hi " and "!" around one expression yielding "Ann"
    // give "Hi Ann!". Indexing `i + 1` relies on there being one literal more than there are
    // expressions.
    std::string out = text.literals[0];
    for (std::size_t i = 0; i < text.expressions.size(); ++i) {
      sim_core::Expected<Value, ScriptError> value = evaluate(*program, text.expressions[i], values);
      if (!value) return sim_core::Unexpected{std::move(value).error()};
      append_text_form(out, *value);
      out += text.literals[i + 1];
      // Checked after each interpolation, so a text with many long values stops early instead of
      // being built in full.
      if (out.size() > kMaxStringBytes) {
        return error("protocol violation: text longer than " + std::to_string(kMaxStringBytes) + " bytes");
      }
    }
    return out;
  }

  sim_core::Expected<bool, ScriptError> condition_holds(uint32_t condition) {
    if (condition == kNone) return true;
    sim_core::Expected<Value, ScriptError> value = evaluate(*program, condition, values);
    if (!value) return sim_core::Unexpected{std::move(value).error()};
    return truth(*value);
  }

  sim_core::Expected<std::monostate, ScriptError> say(const LineStatement& line) {
    sim_core::Expected<std::string, ScriptError> text = render(line.text);
    if (!text) return sim_core::Unexpected{std::move(text).error()};
    pending.emplace_back(LineEvent{std::move(text).value(), line.speaker, line.tags, line.id, line.mode});
    return std::monostate{};
  }

  // Removing the frame uncovers the node that made the detour, which resumes at its stored `pc`.
  // With no frame left, the completion event follows the node's own, and next_event() hands both
  // out before it would call step() again.
  void end_node() {
    pending.emplace_back(NodeCompletedEvent{title_of(frames.back())});
    frames.pop_back();
    if (frames.empty()) pending.emplace_back(DialogueCompleteEvent{});
  }

  // Runs instructions until at least one event is pending. Inside a node control only
  // moves forward, and leaving or entering a node is itself an event, so this ends.
  sim_core::Expected<std::monostate, ScriptError> step() {
    while (pending.empty()) {
      // Needs at least one frame. That holds while Running, because emptying the stack also queues
      // the completion event, which ends the phase when popped.
      Frame& frame = frames.back();
      // Running off the end of a body has the same effect as Return.
      if (frame.pc >= program->nodes[frame.node].end) {
        end_node();
        break;
      }
      const Instruction& instruction = program->code[frame.pc];
      switch (instruction.op) {
        case Op::Line: {
          sim_core::Expected<std::monostate, ScriptError> said = say(program->lines[instruction.a]);
          if (!said) return said;
          ++frame.pc;
          break;
        }
        case Op::Command: {
          const CommandStatement& command = program->commands[instruction.a];
          sim_core::Expected<std::string, ScriptError> text = render(command.text);
          if (!text) return sim_core::Unexpected{std::move(text).error()};
          // Advanced before the blank check: a command that renders to white space alone queues
          // nothing, and the loop must go on to the next instruction.
          ++frame.pc;
          const std::string_view trimmed = trim_white_space(*text);
          if (trimmed.empty()) break;
          CommandEvent& event = std::get<CommandEvent>(pending.emplace_back(
              CommandEvent{text->substr(trimmed.data() - text->data(), trimmed.size()), {}, command.tags}));
          // Words are split in place, without a list of views in between.
          const std::string_view words = event.text;
          // The text is already trimmed, so it starts with a word. "give  gold 5" yields "give",
          // "gold" and "5"; the inner loop skips the whole run of white space, so no empty word
          // appears.
          std::size_t pos = 0;
          while (pos < words.size()) {
            std::size_t end = pos;
            while (end < words.size() && white_space_length(words, end) == 0) ++end;
            event.words.emplace_back(words.substr(pos, end - pos));
            pos = end;
            while (pos < words.size()) {
              const std::size_t space = white_space_length(words, pos);
              if (space == 0) break;
              pos += space;
            }
          }
          break;
        }
        case Op::Options: {
          const OptionGroup& group = program->option_groups[instruction.a];
          OptionsEvent event;
          offered.clear();
          offered_available.clear();
          for (std::size_t i = 0; i < group.options.size(); ++i) {
            const OptionEntry& option = group.options[i];
            // A spent option disappears from the list, whereas one whose condition is false stays
            // in it, marked unavailable.
            if (option.once_slot != kNone && once_done[option.once_slot]) continue;
            sim_core::Expected<bool, ScriptError> available = condition_holds(option.condition);
            if (!available) return sim_core::Unexpected{std::move(available).error()};
            sim_core::Expected<std::string, ScriptError> text = render(option.text);
            if (!text) return sim_core::Unexpected{std::move(text).error()};
            event.options.push_back(OptionItem{std::move(text).value(), *available, option.tags});
            offered.push_back(static_cast<uint32_t>(i));
            offered_available.push_back(*available ? 1 : 0);
          }
          if (event.options.empty()) {
            // Every option was once-only and has been chosen: the choice is skipped.
            frame.pc = group.end;
            break;
          }
          // `pc` is left on this instruction; select_option() later moves it to the chosen body.
          offered_group = instruction.a;
          pending.emplace_back(std::move(event));
          break;
        }
        case Op::LineGroup: {
          const LineGroup& group = program->line_groups[instruction.a];
          // The default when no item qualifies: the group is passed over without an event. The
          // first item whose condition holds replaces it with its own body.
          frame.pc = group.end;
          for (const LineGroupItem& item : group.items) {
            sim_core::Expected<bool, ScriptError> available = condition_holds(item.condition);
            if (!available) return sim_core::Unexpected{std::move(available).error()};
            if (!*available) continue;
            sim_core::Expected<std::monostate, ScriptError> said = say(item.line);
            if (!said) return said;
            frame.pc = item.body;
            break;
          }
          break;
        }
        case Op::JumpIfFalse: {
          sim_core::Expected<bool, ScriptError> holds = condition_holds(instruction.a);
          if (!holds) return sim_core::Unexpected{std::move(holds).error()};
          frame.pc = *holds ? frame.pc + 1 : instruction.b;
          break;
        }
        case Op::Goto: frame.pc = instruction.b; break;
        case Op::Once: {
          bool taken = false;
          // The condition is not evaluated once the slot is spent, and a false condition leaves
          // the slot open for a later pass.
          if (!once_done[instruction.a]) {
            sim_core::Expected<bool, ScriptError> holds = condition_holds(instruction.c);
            if (!holds) return sim_core::Unexpected{std::move(holds).error()};
            taken = *holds;
          }
          if (taken) once_done[instruction.a] = 1;
          frame.pc = taken ? frame.pc + 1 : instruction.b;
          break;
        }
        case Op::Set: {
          sim_core::Expected<Value, ScriptError> value = evaluate(*program, instruction.b, values);
          if (!value) return sim_core::Unexpected{std::move(value).error()};
          std::optional<Value>& variable = values.variables[instruction.a];
          // The old value's bytes are released before the new ones are added: with 100 bytes held,
          // replacing a 40-byte string by a 10-byte one gives 70. The variable and the sum change
          // only after the limit check passes.
          const std::size_t bytes = variable_text_bytes - text_bytes(variable) + text_bytes(*value);
          if (bytes > kMaxVariableTextBytes) {
            return error("protocol violation: variables hold more than " + std::to_string(kMaxVariableTextBytes) +
                         " bytes of text");
          }
          variable_text_bytes = bytes;
          variable = std::move(value).value();
          ++frame.pc;
          break;
        }
        case Op::JumpNode: {
          sim_core::Expected<uint32_t, ScriptError> node = resolve(instruction.a);
          if (!node) return sim_core::Unexpected{std::move(node).error()};
          // Must come before frames.clear(), which destroys the frame that `frame` refers to.
          // Resolving the target even earlier means an unknown node fails before anything is
          // queued.
          pending.emplace_back(NodeCompletedEvent{title_of(frame)});
          // Detours in progress are abandoned.
          frames.clear();
          enter(instruction.a, *node);
          break;
        }
        case Op::Detour: {
          sim_core::Expected<uint32_t, ScriptError> node = resolve(instruction.a);
          if (!node) return sim_core::Unexpected{std::move(node).error()};
          if (frames.size() >= kMaxDetourDepth) {
            return error("protocol violation: detours nested deeper than " + std::to_string(kMaxDetourDepth));
          }
          // Must come before enter(), whose push_back may reallocate the frames and leave `frame`
          // dangling. It also makes this node resume after the detour rather than repeat it.
          ++frame.pc;
          enter(instruction.a, *node);
          break;
        }
        case Op::Return: end_node(); break;
        // Ends the whole dialogue even from inside a detour, and unlike Return queues no
        // completion event for the nodes it drops.
        case Op::Stop:
          frames.clear();
          pending.emplace_back(DialogueCompleteEvent{});
          break;
      }
    }
    return std::monostate{};
  }

  // Needs a waiting event, which next_event() ensures by calling step() first. The storage is
  // reset only when the last event leaves, so taking one does not shift the others.
  ScriptEvent pop() {
    ScriptEvent event = std::move(pending[pending_head++]);
    if (pending_head == pending.size()) {
      pending.clear();
      pending_head = 0;
    }
    if (std::holds_alternative<DialogueCompleteEvent>(event)) {
      phase = Phase::Done;
    } else if (std::holds_alternative<OptionsEvent>(event)) {
      phase = Phase::AwaitingOption;
    }
    return event;
  }

  void fail() {
    phase = Phase::Failed;
    frames.clear();
    pending.clear();
    pending_head = 0;
  }
};

Runner::Runner(std::shared_ptr<const Program> program) : state_(std::make_unique<State>(std::move(program))) {}
// Defaulted here, where State is a complete type, as destroying it through a unique_ptr requires.
Runner::~Runner() = default;
Runner::Runner(Runner&&) noexcept = default;
Runner& Runner::operator=(Runner&&) noexcept = default;

sim_core::Expected<std::monostate, ScriptError> Runner::start(std::string_view node_title) {
  State& state = *state_;
  const std::optional<uint32_t> title = state.program->find_title(node_title);
  if (!title) return error("unknown node '" + excerpt(node_title) + "'");
  // Looked up before anything is cleared, so a failed start() leaves a run in progress as it was.
  sim_core::Expected<uint32_t, ScriptError> node = state.resolve(*title);
  if (!node) return sim_core::Unexpected{std::move(node).error()};
  state.frames.clear();
  state.pending.clear();
  state.pending_head = 0;
  state.enter(*title, *node);
  state.phase = State::Phase::Running;
  return std::monostate{};
}

// Returns false for a name the program doesn't use and for text that would exceed the limit; the
// variable then keeps its value. The name must match in full, including the '$'. The new value may
// be of another type than the old one.
bool Runner::set_variable(std::string_view name, std::variant<double, std::string, bool> value) {
  const std::vector<std::string>& names = state_->program->variable_names;
  for (std::size_t slot = 0; slot < names.size() && slot < state_->values.variables.size(); ++slot) {
    if (names[slot] != name) continue;
    std::optional<Value>& variable = state_->values.variables[slot];
    const Value next = std::move(value);
    const std::size_t bytes = state_->variable_text_bytes - text_bytes(variable) + text_bytes(next);
    if (bytes > kMaxVariableTextBytes) return false;
    state_->variable_text_bytes = bytes;
    variable = next;
    return true;
  }
  return false;
}

// Stays true while the completion event is still queued and turns false once it is handed out.
bool Runner::is_running() const {
  return state_->phase == State::Phase::Running || state_->phase == State::Phase::AwaitingOption;
}

bool Runner::awaiting_option() const { return state_->phase == State::Phase::AwaitingOption; }

sim_core::Expected<ScriptEvent, ScriptError> Runner::next_event() {
  State& state = *state_;
  if (state.phase == State::Phase::AwaitingOption) {
    return error("protocol violation: call select_option() before next_event()");
  }
  // Before the first start() and after the end or a failure, callers get the completion event
  // however often they ask.
  if (state.phase != State::Phase::Running) return ScriptEvent{DialogueCompleteEvent{}};
  if (state.pending.empty()) {
    sim_core::Expected<std::monostate, ScriptError> stepped = state.step();
    // The failure itself is returned once; fail() drops the frames, and later calls see a finished
    // dialogue.
    if (!stepped) {
      state.fail();
      return sim_core::Unexpected{std::move(stepped).error()};
    }
  }
  return state.pop();
}

// A refused index leaves the phase at AwaitingOption, so the caller can try again with another
// one.
sim_core::Expected<std::monostate, ScriptError> Runner::select_option(std::size_t index) {
  State& state = *state_;
  if (state.phase != State::Phase::AwaitingOption) {
    return error("protocol violation: select_option() called when not awaiting an option");
  }
  const std::size_t count = state.offered.size();
  if (index >= count) {
    return error("protocol violation: option index " + std::to_string(index) + " out of range (" +
                 std::to_string(count) + (count == 1 ? " option)" : " options)"));
  }
  if (!state.offered_available[index]) {
    return error("protocol violation: option index " + std::to_string(index) + " is unavailable (guard not satisfied)");
  }
  const OptionEntry& option = state.program->option_groups[state.offered_group].options[state.offered[index]];
  // Spent on being chosen, not on being offered, so an option passed over can appear again.
  if (option.once_slot != kNone) state.once_done[option.once_slot] = 1;
  state.frames.back().pc = option.body;
  state.phase = State::Phase::Running;
  return std::monostate{};
}

}  // namespace sim_tutorial::parse
