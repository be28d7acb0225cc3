#include "sim_shell/cli/lesson.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "sim_core/board/json.h"
#include "sim_core/log.h"
#include "sim_shell/cli/apply_batch.h"
#include "sim_shell/cli/board_run.h"
#include "sim_shell/cli/cli.h"
#include "sim_shell/cli/edit_objects.h"
#include "sim_shell/cli/lesson_vectors.h"
#include "sim_shell/cli/read_input.h"
#include "sim_shell/lessons/lesson.h"
#include "sim_tutorial/parse/script.h"
#include "sim_tutorial/runtime/tutorial_runtime.h"
#include "sim_vocabulary/lesson.h"

namespace sim_shell::cli {
namespace {

using sim_tutorial::runtime::PointerEvent;
using sim_tutorial::runtime::PointerPhase;
using sim_tutorial::runtime::TutorialRuntime;
using sim_tutorial::types::ActionKind;
using sim_tutorial::types::PromptState;
using sim_tutorial::types::TutorialEvent;
using sim_vocabulary::toolbox::EditorMode;
using sim_vocabulary::toolbox::ToolKind;
using Json = nlohmann::ordered_json;

int code(ExitCode exit_code) { return static_cast<int>(exit_code); }

int usage_error(std::ostream& err, const std::string& problem) {
  err << "kelvari-cli: " << problem << "\n" << usage_text();
  return code(ExitCode::Usage);
}

// Compact, UTF-8 as is; bytes that are not UTF-8 become U+FFFD rather than failing.
std::string dump(const Json& record) { return record.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The script's text, read no further than what the compiler accepts, so an endless or
// huge input costs no more than that; a larger one gets the compiler's own message, with
// the file's real size when it is known.
sim_core::Expected<std::string, std::string> read_script(const std::string& path, std::istream& in) {
  auto text = read_input(path, in, sim_tutorial::parse::kMaxScriptBytes);
  if (text) return std::move(*text);
  const platform::FileReadError& error = text.error();
  if (error.kind != platform::FileReadError::Kind::TooLarge) {
    return sim_core::Unexpected{read_input_error_text(path, error)};
  }
  const std::string size =
      error.size ? std::to_string(*error.size) : "more than " + std::to_string(sim_tutorial::parse::kMaxScriptBytes);
  return sim_core::Unexpected{sim_tutorial::parse::script_too_large_message(size)};
}

int run_check(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return usage_error(err, "lesson check takes one FILE");
  auto text = read_script(args[0], in);
  if (!text) {
    err << one_line(text.error()) << '\n';
    return code(ExitCode::Refused);
  }
  // The same compile and start the program does when a lesson arrives.
  auto loaded = TutorialRuntime::load(*text);
  if (!loaded) {
    err << one_line(loaded.error().message()) << '\n';
    return code(ExitCode::Refused);
  }
  auto titles = sim_tutorial::parse::check_script(sim_tutorial::runtime::kSourceName, *text);
  if (!titles) {
    err << one_line(titles.error().message) << '\n';
    return code(ExitCode::Refused);
  }
  for (const std::string& title : *titles) out << title << '\n';
  out.flush();
  return code(ExitCode::Success);
}

// A board file for the lesson's checks; the failure is the message to print.
sim_core::Expected<sim_core::board::Board, std::string> read_board_file(const std::filesystem::path& path) {
  std::istringstream no_input;
  auto text = read_input(path.string(), no_input, lessons::kMaxBoardBytes);
  if (!text) return sim_core::Unexpected{read_input_error_text(path.string(), text.error())};
  auto board = sim_core::board::from_json(*text);
  if (!board) return sim_core::Unexpected{path.string() + ": " + board.error().message()};
  return std::move(*board);
}

// The script's folder: its board.json (an empty board without one) and its tables. A
// script read from standard input has no folder.
sim_core::Expected<LessonFolder, std::string> read_lesson_folder(const std::string& script_path) {
  LessonFolder folder;
  if (script_path == "-") return folder;
  folder.directory = std::filesystem::path(script_path).parent_path();
  if (folder.directory->empty()) folder.directory = ".";
  const std::filesystem::path board_path = *folder.directory / lessons::kBoardFile;
  std::error_code error;
  if (std::filesystem::exists(board_path, error)) {
    auto board = read_board_file(board_path);
    if (!board) return sim_core::Unexpected{board.error()};
    folder.board = std::move(*board);
  }
  auto tables = lessons::read_vectors_tables(*folder.directory);
  if (!tables) return sim_core::Unexpected{tables.error()};
  folder.tables = std::move(*tables);
  return folder;
}

int run_play(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usage_error(err, "lesson run takes FILE [--input STEPS]");
  std::optional<std::string> steps_path;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--input" && !steps_path && i + 1 < args.size()) {
      steps_path = args[++i];
    } else {
      return usage_error(err, "unexpected argument \"" + args[i] + "\" for lesson run");
    }
  }
  const bool steps_from_stdin = !steps_path || *steps_path == "-";
  if (args[0] == "-" && steps_from_stdin) return usage_error(err, "FILE and STEPS cannot both be standard input");

  std::ifstream steps_file;
  if (!steps_from_stdin) {
    errno = 0;
    steps_file.open(*steps_path, std::ios::binary);
    if (!steps_file) {
      err << "cannot read " << *steps_path << ": " << std::strerror(errno != 0 ? errno : EIO) << '\n';
      return code(ExitCode::Usage);
    }
  }
  auto text = read_script(args[0], in);
  if (!text) {
    err << one_line(text.error()) << '\n';
    return code(ExitCode::Refused);
  }
  auto folder = read_lesson_folder(args[0]);
  if (!folder) {
    err << one_line(folder.error()) << '\n';
    return code(ExitCode::Refused);
  }
  return play_lesson(*text, steps_from_stdin ? in : steps_file, out, err, std::move(*folder));
}

// ---- Playing a lesson -----------------------------------------------------------------

// Collects what the runtime logs while it is alive; the tool prints it as records.
class WarningCollector {
 public:
  WarningCollector() {
    previous_ = sim_core::log::set_sink([this](const sim_core::log::Record& record) {
      if (record.level == sim_core::log::Level::Warn && record.target == sim_tutorial::runtime::kLogTarget) {
        warnings_.emplace_back(record.message);
      }
    });
  }
  ~WarningCollector() { sim_core::log::set_sink(std::move(previous_)); }
  WarningCollector(const WarningCollector&) = delete;
  WarningCollector& operator=(const WarningCollector&) = delete;

  std::vector<std::string> take() { return std::exchange(warnings_, {}); }

 private:
  sim_core::log::Sink previous_;
  std::vector<std::string> warnings_;
};

struct Highlights {
  std::optional<uint8_t> tool;
  std::optional<uint8_t> element;
  std::vector<sim_core::cell::Cell> cells;

  static Highlights of(const TutorialRuntime& lesson) {
    return {lesson.tool_highlight, lesson.element_highlight, lesson.highlighted_cells};
  }
  friend bool operator==(const Highlights&, const Highlights&) = default;
};

Json optional_number(const std::optional<uint8_t>& value) { return value ? Json(*value) : Json(nullptr); }

const char* action_name(ActionKind kind) {
  switch (kind) {
    case ActionKind::ClearBoard: return "ClearBoard";
    case ActionKind::SetTool: return "SetTool";
    case ActionKind::ClearTool: return "ClearTool";
    case ActionKind::SetPortKind: return "SetPortKind";
    case ActionKind::SetEditorMode: return "SetEditorMode";
    case ActionKind::SetSimRunning: return "SetSimRunning";
    case ActionKind::NextLesson: return "NextLesson";
    case ActionKind::RestoreBoard: return "RestoreBoard";
    case ActionKind::SetSimPaused: return "SetSimPaused";
    case ActionKind::FitBoard: return "FitBoard";
  }
  return "Unknown";
}

Json prompt_record(const TutorialRuntime& lesson) {
  Json record;
  switch (lesson.prompt.state) {
    case PromptState::Line:
      record["prompt"] = "line";
      record["text"] = lesson.line_text;
      record["speaker"] = lesson.speaker ? Json(*lesson.speaker) : Json(nullptr);
      record["continue"] = lesson.continue_label;
      break;
    case PromptState::Options: {
      record["prompt"] = "options";
      Json options = Json::array();
      for (const auto& option : lesson.options)
        options.push_back(Json{{"text", option.text}, {"available", option.available}});
      record["options"] = std::move(options);
      break;
    }
    case PromptState::Wait: {
      const auto& condition = lesson.prompt.wait_condition;
      record["prompt"] = "wait";
      record["text"] = lesson.prompt.wait_text;
      record["condition"] = static_cast<int>(condition.kind);
      record["param"] = condition.parameter;
      record["silicon"] = condition.silicon;
      record["x"] = condition.x;
      record["y"] = condition.y;
      break;
    }
    case PromptState::Idle: record["prompt"] = "idle"; break;
    case PromptState::Finished: record["prompt"] = "finished"; break;
  }
  return record;
}

// The editor a scripted student works in: the choices the window's toolbox starts with
// and a board that is settled after every change, so the lesson asks this tool exactly
// what it asks the window.
class HeadlessEditor final : public sim_tutorial::runtime::LessonQuery {
 public:
  explicit HeadlessEditor(sim_core::board::Board board) : run_(std::move(board)) {}

  std::optional<ToolKind> selected_tool() const override { return tool_; }
  sim_core::board::PortKind port_kind() const override { return port_kind_; }
  EditorMode mode() const override { return mode_; }
  const sim_core::board::BoardCell* cell(sim_core::cell::Cell c) const override { return run_.board().get(c); }
  bool port_high(sim_core::cell::Cell c) const override { return run_.live_state(c).port != 0; }
  bool sim_paused() const override { return sim_running_ && sim_paused_; }

  const sim_core::board::Board& board() const { return run_.board(); }
  void replace_board(sim_core::board::Board board) { run_ = BoardRun(std::move(board)); }

  // What the window's host does with a lesson's action, as far as this editor holds it.
  void apply(sim_tutorial::types::TutorialAction action) {
    switch (action.kind) {
      case ActionKind::ClearBoard: replace_board(sim_core::board::Board{}); break;
      case ActionKind::SetTool:
        if (action.parameter < sim_vocabulary::toolbox::kToolCount) tool_ = static_cast<ToolKind>(action.parameter);
        break;
      case ActionKind::ClearTool: tool_.reset(); break;
      case ActionKind::SetPortKind:
        tool_ = ToolKind::Port;
        port_kind_ = static_cast<sim_core::board::PortKind>(action.parameter);
        break;
      case ActionKind::SetEditorMode: mode_ = static_cast<EditorMode>(action.parameter); break;
      case ActionKind::SetSimRunning:  // the board stays settled; no tick runs here
        set_sim_running(action.parameter != 0);
        break;
      case ActionKind::SetSimPaused:
        // Only a running simulation pauses, as in the window.
        if (sim_running_) sim_paused_ = action.parameter != 0;
        break;
      case ActionKind::NextLesson:
      case ActionKind::RestoreBoard:
      case ActionKind::FitBoard: break;  // the window's to carry out; printed here
    }
  }

  void set_sim_running(bool running) {
    sim_running_ = running;
    if (!running) sim_paused_ = false;
  }

  // The choice an event step reports the user made.
  void choose(TutorialEvent event, uint8_t parameter) {
    if (event == TutorialEvent::SimRunning || event == TutorialEvent::SimStopped) {
      set_sim_running(event == TutorialEvent::SimRunning);
    } else if (event == TutorialEvent::ToolSelected && parameter < sim_vocabulary::toolbox::kToolCount) {
      tool_ = static_cast<ToolKind>(parameter);
    } else if (event == TutorialEvent::PortKindSelected &&
               parameter <= sim_vocabulary::code(sim_core::board::PortKind::PowerHigh)) {
      port_kind_ = static_cast<sim_core::board::PortKind>(parameter);
    } else if (event == TutorialEvent::ModeSelected && parameter <= sim_vocabulary::code(EditorMode::Interact)) {
      mode_ = static_cast<EditorMode>(parameter);
    }
  }

 private:
  std::optional<ToolKind> tool_ = ToolKind::Metal;
  sim_core::board::PortKind port_kind_ = sim_core::board::PortKind::Input;
  EditorMode mode_ = EditorMode::Interact;
  bool sim_running_ = true;
  bool sim_paused_ = false;
  BoardRun run_;
};

enum class StepKind : uint8_t { Continue, Choose, Event, Edit, Board };

// Larger indices all mean "past the last option".
constexpr uint64_t kMaxOptionIndex = 1'000'000'000;

struct Step {
  StepKind kind = StepKind::Continue;
  size_t option = 0;  // Choose
  TutorialEvent event = TutorialEvent::ToolSelected;
  uint8_t parameter = 0;
  std::string_view edits;    // Edit: the edit objects' JSON, as `kelvari-cli apply` reads them
  std::string board_file{};  // Board
};

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// A whole decimal number, digits only; values past `limit` read as `limit` + 1 at most, so
// a huge option index is simply past the last option.
std::optional<uint64_t> parse_count(std::string_view text, uint64_t limit) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min(value * 10 + static_cast<uint64_t>(c - '0'), limit + 1);
  }
  return value;
}

std::optional<Step> parse_step(std::string_view text) {
  const std::vector<std::string_view> words = split_words(text);
  if (words.empty()) return std::nullopt;
  if (words[0] == "continue" && words.size() == 1) return Step{StepKind::Continue};
  if (words[0] == "board" && words.size() == 2) {
    Step step{StepKind::Board};
    step.board_file = std::string(words[1]);
    return step;
  }
  if (words[0] == "choose" && words.size() == 2) {
    const auto index = parse_count(words[1], kMaxOptionIndex);
    if (!index) return std::nullopt;
    Step step{StepKind::Choose};
    step.option = static_cast<size_t>(*index);
    return step;
  }
  if (words[0] == "edit" && words.size() > 1) {
    Step step{StepKind::Edit};
    step.edits = text.substr(static_cast<size_t>(words[1].data() - text.data()));
    return step;
  }
  if (words[0] == "event" && (words.size() == 2 || words.size() == 3)) {
    const auto event = sim_vocabulary::lesson::named(sim_vocabulary::lesson::kEventNames, words[1]);
    const auto parameter = words.size() == 3 ? parse_count(words[2], 255) : std::optional<uint64_t>(0);
    if (!event || !parameter || *parameter > 255) return std::nullopt;
    Step step{StepKind::Event};
    step.event = *event;
    step.parameter = static_cast<uint8_t>(*parameter);
    return step;
  }
  return std::nullopt;
}

// A press and then a release at one point, as the window delivers a click.
void click(TutorialRuntime& lesson, float x, float y) {
  for (PointerPhase phase : {PointerPhase::Press, PointerPhase::Release}) {
    lesson.intercept_pointer_event(PointerEvent{phase, x, y, kLessonViewportWidth, kLessonViewportHeight});
  }
}

// Carries out one step; false when it does not fit the prompt and is ignored, or when it
// cannot be carried out at all and says why in `error`. A refused edit leaves the board as
// it was and says why in `refusal`.
bool apply_step(TutorialRuntime& lesson, HeadlessEditor& editor, const Step& step, const LessonFolder& folder,
                std::string& refusal, std::string& error) {
  const auto layout = lesson.compute_layout(kLessonViewportWidth, kLessonViewportHeight);
  switch (step.kind) {
    case StepKind::Continue:
      if (lesson.prompt.state != PromptState::Line) return false;
      if (layout.has_continue) {
        click(lesson, layout.continue_button.center_x(), layout.continue_button.center_y());
      } else {
        click(lesson, layout.panel.center_x(), layout.panel.center_y());
      }
      return true;
    case StepKind::Choose: {
      if (lesson.prompt.state != PromptState::Options || step.option >= layout.option_rows.size()) return false;
      const auto& row = layout.option_rows[step.option].rect;
      click(lesson, row.center_x(), row.center_y());
      return true;
    }
    case StepKind::Event:
      editor.choose(step.event, step.parameter);
      // The window tells the lesson its run state every frame; a student reports it.
      if (step.event == TutorialEvent::SimRunning || step.event == TutorialEvent::SimStopped) {
        lesson.set_sim_running(step.event == TutorialEvent::SimRunning);
      }
      lesson.notify(step.event, step.parameter);
      return true;
    case StepKind::Edit: {
      auto batch = parse_edit_objects(step.edits);
      if (!batch) {
        refusal = one_line(batch.error());
        return true;
      }
      auto edited = apply_edit_batch(editor.board(), *batch);
      if (!edited) {
        refusal = edited.error().debug_string();
        return true;
      }
      editor.replace_board(std::move(*edited));
      lesson.board_changed();
      return true;
    }
    case StepKind::Board: {
      if (!folder.directory) {
        error = "a board step needs the lesson's script as a file, not standard input";
        return false;
      }
      auto board = read_board_file(*folder.directory / step.board_file);
      if (!board) {
        error = board.error();
        return false;
      }
      editor.replace_board(std::move(*board));
      lesson.board_changed();
      return true;
    }
  }
  return false;
}

enum class LineRead : uint8_t { Line, End, TooLong };

// One line without its end, read no further than the step limit.
LineRead read_line(std::istream& in, std::string& line) {
  line.clear();
  char c = 0;
  bool any = false;
  while (in.get(c)) {
    any = true;
    if (c == '\n') return LineRead::Line;
    if (line.size() == kMaxStepBytes) return LineRead::TooLong;
    line.push_back(c);
  }
  return any ? LineRead::Line : LineRead::End;
}

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Prints what the lesson did since the last report: warnings, actions, changed
// highlights, then the prompt when it moved on.
class Reporter {
 public:
  Reporter(std::ostream& out, WarningCollector& warnings) : out_(out), warnings_(warnings) {}

  // Prints, and carries out in `editor`, what the lesson asked; then asks the lesson to
  // look at the editor, as the window does every frame.
  void report(TutorialRuntime& lesson, HeadlessEditor& editor) {
    carry_out(lesson, editor);
    // Once per report, as the window looks once per frame: a lesson whose waits are all
    // met at once moves on one wait per step and cannot hold the tool in a loop.
    lesson.check_pending_condition(editor);
    carry_out(lesson, editor);
    Highlights now = Highlights::of(lesson);
    if (now != highlights_) {
      Json cells = Json::array();
      for (const auto& cell : now.cells) cells.push_back(Json::array({cell.x, cell.y}));
      Json record;
      record["highlight"]["tool"] = optional_number(now.tool);
      record["highlight"]["element"] = optional_number(now.element);
      record["highlight"]["cells"] = std::move(cells);
      print(record);
      highlights_ = std::move(now);
    }
    if (lesson.prompt_serial != prompt_serial_) {
      print(prompt_record(lesson));
      prompt_serial_ = lesson.prompt_serial;
    }
    out_.flush();
  }

  void print(const Json& record) { out_ << dump(record) << '\n'; }

 private:
  void carry_out(TutorialRuntime& lesson, HeadlessEditor& editor) {
    for (const std::string& warning : warnings_.take()) print(Json{{"warn", warning}});
    while (!lesson.actions.empty()) {
      const auto action = lesson.actions.front();
      lesson.actions.pop_front();
      print(Json{{"action", action_name(action.kind)}, {"param", action.parameter}});
      editor.apply(action);
    }
  }

  std::ostream& out_;
  WarningCollector& warnings_;
  Highlights highlights_;
  uint64_t prompt_serial_ = 0;
};

}  // namespace

int play_lesson(std::string_view script, std::istream& steps, std::ostream& out, std::ostream& err,
                LessonFolder folder) {
  WarningCollector warnings;
  HeadlessEditor editor(std::move(folder.board));
  auto created = TutorialRuntime::create(script, [&folder, &editor](std::string_view name) {
    return check_lesson_table(folder.tables, name, editor.board());
  });
  if (!created) {
    err << one_line(created.error().message()) << '\n';
    return code(ExitCode::Refused);
  }
  TutorialRuntime& lesson = *created;
  Reporter reporter(out, warnings);
  reporter.report(lesson, editor);

  std::string line;
  size_t line_number = 0;
  while (lesson.prompt.state != PromptState::Finished) {
    const LineRead read = read_line(steps, line);
    if (read == LineRead::End) return code(ExitCode::Unfinished);
    ++line_number;
    if (read == LineRead::TooLong) {
      err << "kelvari-cli: step on line " << line_number << " is longer than " << kMaxStepBytes << " bytes\n";
      return code(ExitCode::Usage);
    }
    const std::string_view text = trim(line);
    if (text.empty() || text.front() == '#') continue;
    const auto step = parse_step(text);
    if (!step) {
      err << "kelvari-cli: unknown step on line " << line_number << ": " << text << '\n';
      return code(ExitCode::Usage);
    }
    std::string refusal;
    std::string step_error;
    if (!apply_step(lesson, editor, *step, folder, refusal, step_error)) {
      if (!step_error.empty()) {
        err << "kelvari-cli: step on line " << line_number << ": " << one_line(step_error) << '\n';
        return code(ExitCode::Usage);
      }
      reporter.print(Json{{"ignored", std::string(text)}});
    }
    if (!refusal.empty()) reporter.print(Json{{"refused", refusal}});
    reporter.report(lesson, editor);
  }
  return code(lesson.failure ? ExitCode::Refused : ExitCode::Success);
}

int run_lesson(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usage_error(err, "lesson needs check or run");
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "check") return run_check(rest, in, out, err);
  if (args[0] == "run") return run_play(rest, in, out, err);
  return usage_error(err, "unknown lesson command \"" + args[0] + "\"");
}

}  // namespace sim_shell::cli
