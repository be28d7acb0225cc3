// A scripted student plays every lesson of the course through the real application:
// pointer events on the real toolbox buttons, pickers, board cells and lesson panel, and
// frames on a fake clock. A lesson only moves on when the board holds what it asks for.
//
// Student step files (sim-shell/app/tests/course/NAME.steps), one step per line, `#` starts
// a comment:
//   tool metal|silicon_n|silicon_p|via|port   click that tool on the toolbox bar
//   mode paint|erase|select|interact          open the mode picker and choose the mode
//   port_kind input|output|clock|power        click that row of the open port picker
//   paint X,Y X,Y [X,Y]...                    drag from cell to cell along the waypoints
//                                             (straight runs between them) and release
//   erase X,Y X,Y [X,Y]...                    the same drag in Erase mode: the tool's layer
//                                             must be gone from those cells
//   click X,Y                                 press and release on a cell
//   key C                                     press and release the character key C
//   continue [TEXT]                           wait for a line (starting with TEXT) and
//                                             click its Continue button
//   choose I                                  click option row I
//   frames N                                  run N frames of 1/60 s
//   await line|wait|options|finished [TEXT]   run frames until the prompt is that (with
//                                             a text starting with TEXT), at most 20 s
//   expect line|wait|options|finished [TEXT]  the prompt is that now
//   [wrong] ... [end]                         the wrong-answer case: skipped when the
//                                             lesson is played to its end; played, after
//                                             every step before it, as the whole of the
//                                             wrong-answer run
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../runtime/fake_window_shell.h"
#include "scratch_dir.h"
#include "sim_core/board/json.h"
#include "sim_core/camera/perspective.h"
#include "sim_render/toolbox/layout.h"
#include "sim_shell/input/toolbox_bridge.h"
#include "sim_shell/lessons/lesson.h"
#include "sim_shell/runtime/app.h"

namespace sim_shell::runtime {
namespace {

using sim_core::board::Board;
using sim_core::board::BoardCell;
using sim_core::board::PortKind;
using sim_core::board::SiliconKind;
using sim_core::cell::Cell;
using sim_core::cell::Connections;
using sim_tutorial::types::PromptState;
using sim_vocabulary::toolbox::EditorMode;
using sim_vocabulary::toolbox::ToolKind;
using testing::LogCapture;
using testing::read_file;
using testing::ScratchDir;
namespace we = window_events;
namespace ue = user_events;
namespace layout = sim_render::toolbox::layout;

const std::filesystem::path kLessonsDir = KELVARI_LESSONS_DIR;
const std::filesystem::path kStepsDir = KELVARI_COURSE_STEPS_DIR;
constexpr double kFrameSeconds = 1.0 / 60.0;
// Long enough for any clock phase of a lesson board and a few gate delays.
constexpr int kAwaitFrames = 20 * 60;

std::string read_text(const std::filesystem::path& path) {
  std::optional<std::string> text = read_file(path);
  return text ? *text : std::string();
}

std::vector<std::string> course_lessons() {
  std::vector<std::string> names;
  const nlohmann::json course = nlohmann::json::parse(read_text(kLessonsDir / "course.json"), nullptr, false);
  if (!course.is_object() || !course.contains("lessons")) return names;
  for (const nlohmann::json& name : course["lessons"]) {
    if (name.is_string()) names.push_back(name.get<std::string>());
  }
  return names;
}

// The three files of a lesson directory, as a lesson host hands them to the program.
ue::LessonImported lesson_event(const std::string& name) {
  const std::filesystem::path dir = kLessonsDir / name;
  ue::LessonImported lesson;
  std::optional<std::string> board = read_file(dir / "board.json");
  lesson.board_text = board ? *board : std::string(R"({"version": 1, "cells": []})");
  lesson.script_text = read_text(dir / "lesson.txt");
  const nlohmann::json meta = nlohmann::json::parse(read_text(dir / "lesson.json"), nullptr, false);
  lesson.start_running = meta.is_object() && meta.value("start_running", false);
  auto tables = sim_shell::lessons::read_vectors_tables(dir);
  if (tables) lesson.tables = std::move(*tables);
  return lesson;
}

struct Step {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
  // The rest of the line after the verb, for the texts of continue, await and expect.
  std::string rest;
};

struct StepFile {
  std::vector<Step> before_wrong;
  std::vector<Step> wrong;
  std::vector<Step> after_wrong;
  std::string error;
};

StepFile read_steps(const std::filesystem::path& path) {
  StepFile file;
  std::optional<std::string> text = read_file(path);
  if (!text) {
    file.error = "cannot read " + path.string();
    return file;
  }
  std::istringstream lines(*text);
  std::string raw;
  int number = 0;
  int section = 0;  // 0 before [wrong], 1 inside it, 2 after [end]
  while (std::getline(lines, raw)) {
    ++number;
    const std::string line = raw.substr(0, raw.find('#'));
    std::istringstream words(line);
    Step step;
    step.line = number;
    if (!(words >> step.verb)) continue;
    if (step.verb == "[wrong]" || step.verb == "[end]") {
      const int expected = step.verb == "[wrong]" ? 0 : 1;
      if (section != expected) file.error = "line " + std::to_string(number) + ": misplaced " + step.verb;
      section = expected + 1;
      continue;
    }
    for (std::string word; words >> word;) step.args.push_back(word);
    const size_t verb_end = line.find(step.verb) + step.verb.size();
    const size_t text_begin = line.find_first_not_of(" \t", verb_end);
    if (text_begin != std::string::npos)
      step.rest = line.substr(text_begin, line.find_last_not_of(" \t\r") + 1 - text_begin);
    (section == 0 ? file.before_wrong : section == 1 ? file.wrong : file.after_wrong).push_back(std::move(step));
  }
  if (file.error.empty() && section != 2) file.error = "no [wrong] ... [end] block";
  return file;
}

std::optional<Cell> parse_cell(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  Cell cell;
  const auto parse = [](std::string_view part, int32_t& value) {
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    return error == std::errc() && end == part.data() + part.size();
  };
  if (!parse(text.substr(0, comma), cell.x) || !parse(text.substr(comma + 1), cell.y)) return std::nullopt;
  return cell;
}

std::optional<ToolKind> parse_tool(std::string_view word) {
  if (word == "metal") return ToolKind::Metal;
  if (word == "silicon_n") return ToolKind::SiliconN;
  if (word == "silicon_p") return ToolKind::SiliconP;
  if (word == "via") return ToolKind::Via;
  if (word == "port") return ToolKind::Port;
  return std::nullopt;
}

std::optional<EditorMode> parse_mode(std::string_view word) {
  if (word == "paint") return EditorMode::Paint;
  if (word == "erase") return EditorMode::Erase;
  if (word == "select") return EditorMode::Select;
  if (word == "interact") return EditorMode::Interact;
  return std::nullopt;
}

std::optional<PortKind> parse_port_kind(std::string_view word) {
  if (word == "input") return PortKind::Input;
  if (word == "output") return PortKind::Output;
  if (word == "clock") return PortKind::Clock;
  if (word == "power") return PortKind::PowerHigh;
  return std::nullopt;
}

// "finished" stands for the lesson having been dropped by the host.
std::optional<PromptState> parse_prompt(std::string_view word) {
  if (word == "line") return PromptState::Line;
  if (word == "wait") return PromptState::Wait;
  if (word == "options") return PromptState::Options;
  if (word == "finished") return PromptState::Finished;
  return std::nullopt;
}

// The direction from `from` to its neighbour `to`, as a connection bit.
Connections toward(Cell from, Cell to) {
  if (to.x > from.x) return sim_core::cell::kEast;
  if (to.x < from.x) return sim_core::cell::kWest;
  return to.y > from.y ? sim_core::cell::kNorth : sim_core::cell::kSouth;
}

// Every cell from the first waypoint to the last, in straight runs between waypoints.
std::optional<std::vector<Cell>> path_through(const std::vector<Cell>& waypoints) {
  std::vector<Cell> path{waypoints.front()};
  for (size_t i = 1; i < waypoints.size(); ++i) {
    const Cell from = path.back();
    const Cell to = waypoints[i];
    if (from.x != to.x && from.y != to.y) return std::nullopt;
    Cell next = from;
    while (next != to) {
      next.x += (to.x > next.x) - (to.x < next.x);
      next.y += (to.y > next.y) - (to.y < next.y);
      path.push_back(next);
    }
  }
  return path;
}

// The application with a window and a (fake) GPU context, and the student at its mouse.
class Student {
 public:
  Student() {
    AppDependencies deps;
    deps.now = clock_.source();
    deps.create_render_context = [](std::shared_ptr<Window>) {
      auto context = std::make_unique<fakes::FakeRenderContext>();
      return RenderContextResult(std::unique_ptr<RenderContext>(std::move(context)));
    };
    deps.window_icon = [] { return icon_rasterize::WindowIcon{1, 1, {1, 2, 3, 4}}; };
    app_ = std::make_unique<App>(AppCore::start(Board{}, clock_.now), proxy_, dir_ / "kelvari/board-autosave.json",
                                 std::move(deps));
    app_->resumed(shell_);
    std::optional<UserEvent> ready = proxy_->wait_event();
    if (ready) app_->user_event(shell_, std::move(*ready));
  }

  App& app() { return *app_; }
  const AppCore& core() const { return app_->core; }

  void start_lesson(ue::LessonImported lesson) {
    app_->user_event(shell_, UserEvent{std::move(lesson)});
    frame();
  }

  void frame() {
    clock_.advance(kFrameSeconds);
    app_->run_frame(clock_.now);
  }

  // Runs one step; a failed check is reported against the step file's line.
  ::testing::AssertionResult run(const Step& step) {
    const auto& args = step.args;
    if (step.verb == "tool" && args.size() == 1 && parse_tool(args[0])) return click_tool(*parse_tool(args[0]));
    if (step.verb == "mode" && args.size() == 1 && parse_mode(args[0])) return choose_mode(*parse_mode(args[0]));
    if (step.verb == "port_kind" && args.size() == 1 && parse_port_kind(args[0])) {
      return choose_port_kind(*parse_port_kind(args[0]));
    }
    if ((step.verb == "paint" || step.verb == "erase") && args.size() >= 2) {
      std::vector<Cell> waypoints;
      for (const std::string& word : args) {
        std::optional<Cell> cell = parse_cell(word);
        if (!cell) return ::testing::AssertionFailure() << "not a cell: " << word;
        waypoints.push_back(*cell);
      }
      std::optional<std::vector<Cell>> path = path_through(waypoints);
      if (!path) return ::testing::AssertionFailure() << "waypoints must share a row or a column";
      return step.verb == "paint" ? paint(*path) : erase(*path);
    }
    if (step.verb == "click" && args.size() == 1 && parse_cell(args[0])) return click_cell(*parse_cell(args[0]));
    if (step.verb == "continue") return click_continue(step.rest);
    if (step.verb == "key" && args.size() == 1) return press_key(args[0]);
    if (step.verb == "choose" && args.size() == 1) {
      size_t index = 0;
      const auto [end, error] = std::from_chars(args[0].data(), args[0].data() + args[0].size(), index);
      if (error == std::errc() && end == args[0].data() + args[0].size()) return choose(index);
    }
    if (step.verb == "frames" && args.size() == 1) {
      int count = 0;
      const auto [end, error] = std::from_chars(args[0].data(), args[0].data() + args[0].size(), count);
      if (error == std::errc() && end == args[0].data() + args[0].size() && count > 0) {
        for (int i = 0; i < count; ++i) frame();
        return ::testing::AssertionSuccess();
      }
    }
    if ((step.verb == "await" || step.verb == "expect") && !args.empty() && parse_prompt(args[0])) {
      const std::string text = step.rest.substr(args[0].size() + (step.rest.size() > args[0].size() ? 1 : 0));
      return step.verb == "await" ? await(*parse_prompt(args[0]), text) : expect(*parse_prompt(args[0]), text);
    }
    return ::testing::AssertionFailure() << "unknown step";
  }

  // The cells the lesson highlights now are where the user can see them.
  ::testing::AssertionResult highlights_visible() const {
    if (!core().tutorial) return ::testing::AssertionSuccess();
    for (const Cell cell : core().tutorial->highlighted_cells) {
      if (::testing::AssertionResult ok = visible(cell); !ok) return ok << " (highlighted)";
    }
    return ::testing::AssertionSuccess();
  }

  // Where cell (x, y), centred on world (2x, 2y), appears in the window.
  sim_core::camera::Vec2 cell_point(Cell cell) const {
    const Viewport view = core().viewport();
    return sim_core::camera::perspective::project_world_to_screen(core().sim.camera, view.width, view.height,
                                                                  2.0f * static_cast<float>(cell.x),
                                                                  2.0f * static_cast<float>(cell.y));
  }

 private:
  void move(float x, float y) { app_->window_event(shell_, we::CursorMoved{x, y}); }
  void button(bool pressed) { app_->window_event(shell_, we::MouseInput{input::MouseButton{}, pressed}); }
  void click_at(float x, float y) {
    move(x, y);
    button(true);
    button(false);
  }
  void click_rect(const sim_core::Rect& rect) { click_at(rect.center_x(), rect.center_y()); }

  sim_render::toolbox::ToolboxLayout bar() const {
    const Viewport view = core().viewport();
    return layout::toolbox_layout_with_density(view.width, view.height, core().density);
  }

  // The cell is drawn on screen, clear of the lesson panel and the toolbox bar.
  ::testing::AssertionResult visible(Cell cell) const {
    const Viewport view = core().viewport();
    const sim_core::camera::Vec2 point = cell_point(cell);
    if (point.x < 0.0f || point.y < 0.0f || point.x > view.width || point.y > view.height) {
      return ::testing::AssertionFailure() << "cell " << cell.x << "," << cell.y << " is off screen";
    }
    if (core().tutorial && core().tutorial->captures_pointer(point.x, point.y, view.width, view.height)) {
      return ::testing::AssertionFailure() << "cell " << cell.x << "," << cell.y << " lies under the lesson panel";
    }
    if (bar().bar.contains(point.x, point.y)) {
      return ::testing::AssertionFailure() << "cell " << cell.x << "," << cell.y << " lies under the toolbox";
    }
    return ::testing::AssertionSuccess();
  }

  // A click there reaches the board: the cell is visible and no picker or menu is open.
  ::testing::AssertionResult reachable(Cell cell) const {
    if (::testing::AssertionResult ok = visible(cell); !ok) return ok;
    const Viewport view = core().viewport();
    const sim_core::camera::Vec2 point = cell_point(cell);
    if (input::toolbox_contains(core().input, point.x, point.y, view.width, view.height)) {
      return ::testing::AssertionFailure() << "cell " << cell.x << "," << cell.y << " lies under the toolbox";
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult click_tool(ToolKind tool) {
    // Erase mode keeps erasing with the new tool; every other mode turns to Paint.
    const EditorMode expected = core().input.toolbox.mode == EditorMode::Erase ? EditorMode::Erase : EditorMode::Paint;
    click_rect(bar().slots[sim_render::toolbox::tool_slot(tool)]);
    if (core().input.toolbox.tool != tool) return ::testing::AssertionFailure() << "the tool click did not select it";
    if (core().input.toolbox.mode != expected) {
      return ::testing::AssertionFailure() << "a tool click leaves the editor in Paint mode, or in Erase mode";
    }
    frame();
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult choose_mode(EditorMode mode) {
    click_rect(bar().slots[sim_render::toolbox::kModeSlot]);
    if (!core().input.toolbox.mode_picker_open) return ::testing::AssertionFailure() << "the mode picker did not open";
    const Viewport view = core().viewport();
    click_rect(layout::mode_picker_layout_with_density(view.width, view.height, core().density)
                   .items[static_cast<size_t>(mode)]);
    if (core().input.toolbox.mode != mode || core().input.toolbox.mode_picker_open) {
      return ::testing::AssertionFailure() << "the mode picker did not choose the mode";
    }
    frame();
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult choose_port_kind(PortKind kind) {
    if (!core().input.toolbox.port_picker_open) return ::testing::AssertionFailure() << "the port picker is not open";
    const Viewport view = core().viewport();
    // The picker lists the kinds from VCC at the top down to Input.
    click_rect(layout::port_picker_layout_with_density(view.width, view.height, core().density)
                   .items[3 - static_cast<size_t>(kind)]);
    if (core().input.toolbox.port_kind != kind || core().input.toolbox.tool != ToolKind::Port) {
      return ::testing::AssertionFailure() << "the port picker did not choose the kind";
    }
    frame();
    return ::testing::AssertionSuccess();
  }

  // A press on the first cell, the pointer through every cell of the path, a release on
  // the last; then the board must hold the stroke on the tool's layer.
  ::testing::AssertionResult paint(const std::vector<Cell>& path) {
    const std::optional<ToolKind> tool = core().input.toolbox.tool;
    if (::testing::AssertionResult ok = drag_with_trace_tool(path, EditorMode::Paint); !ok) return ok;

    for (size_t i = 0; i < path.size(); ++i) {
      Connections wanted = 0;
      if (i > 0) wanted |= toward(path[i], path[i - 1]);
      if (i + 1 < path.size()) wanted |= toward(path[i], path[i + 1]);
      const BoardCell* cell = core().sim.board.get(path[i]);
      const auto holds = [wanted](const auto& layer) { return layer && (layer->connections & wanted) == wanted; };
      bool painted = false;
      if (cell && *tool == ToolKind::Metal) {
        painted = holds(cell->metal) || holds(cell->metal_overlay);
      } else if (cell) {
        const SiliconKind kind = *tool == ToolKind::SiliconN ? SiliconKind::N : SiliconKind::P;
        painted = (cell->silicon_primary && cell->silicon_primary->kind == kind && holds(cell->silicon_primary)) ||
                  (cell->silicon_overlay && cell->silicon_overlay->kind == kind && holds(cell->silicon_overlay));
      }
      if (!painted) {
        return ::testing::AssertionFailure()
               << "the stroke did not reach the board at " << path[i].x << "," << path[i].y;
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The drag of `paint` in Erase mode; then no cell of the path holds the tool's layer.
  ::testing::AssertionResult erase(const std::vector<Cell>& path) {
    const std::optional<ToolKind> tool = core().input.toolbox.tool;
    if (::testing::AssertionResult ok = drag_with_trace_tool(path, EditorMode::Erase); !ok) return ok;
    for (const Cell at : path) {
      const BoardCell* cell = core().sim.board.get(at);
      if (cell == nullptr) continue;
      const SiliconKind kind = *tool == ToolKind::SiliconN ? SiliconKind::N : SiliconKind::P;
      const auto of_kind = [kind](const auto& layer) { return layer && layer->kind == kind; };
      const bool left = *tool == ToolKind::Metal ? cell->metal || cell->metal_overlay
                                                 : of_kind(cell->silicon_primary) || of_kind(cell->silicon_overlay);
      if (left) return ::testing::AssertionFailure() << "the erase left the layer at " << at.x << "," << at.y;
    }
    return ::testing::AssertionSuccess();
  }

  // A press on the first cell, the pointer through every cell of the path and a release on
  // the last, in `mode` with Metal or a silicon tool.
  ::testing::AssertionResult drag_with_trace_tool(const std::vector<Cell>& path, EditorMode mode) {
    for (const Cell cell : path) {
      if (::testing::AssertionResult ok = reachable(cell); !ok) return ok;
    }
    const std::optional<ToolKind> tool = core().input.toolbox.tool;
    if (core().input.toolbox.mode != mode || !tool ||
        (*tool != ToolKind::Metal && *tool != ToolKind::SiliconN && *tool != ToolKind::SiliconP)) {
      return ::testing::AssertionFailure() << "painting and erasing need their mode with Metal or a silicon tool";
    }
    sim_core::camera::Vec2 point = cell_point(path.front());
    move(point.x, point.y);
    button(true);
    for (size_t i = 1; i < path.size(); ++i) {
      point = cell_point(path[i]);
      move(point.x, point.y);
    }
    button(false);
    frame();
    return ::testing::AssertionSuccess();
  }

  // In Interact mode a click toggles an input port; in Paint mode the Port tool places a
  // port and the Via tool a via. The board must show the effect.
  ::testing::AssertionResult click_cell(Cell cell) {
    if (::testing::AssertionResult ok = reachable(cell); !ok) return ok;
    const BoardCell* before = core().sim.board.get(cell);
    const bool was_on = before && before->port && before->port->initial_state;
    const sim_core::camera::Vec2 point = cell_point(cell);
    click_at(point.x, point.y);
    frame();
    const BoardCell* after = core().sim.board.get(cell);
    const toolbox::ToolboxState& toolbox = core().input.toolbox;
    if (toolbox.mode == EditorMode::Interact) {
      if (!after || !after->port || after->port->kind != PortKind::Input || after->port->initial_state == was_on) {
        return ::testing::AssertionFailure() << "the click did not switch an input port";
      }
    } else if (toolbox.mode == EditorMode::Paint && toolbox.tool == ToolKind::Port) {
      if (!after || !after->port) return ::testing::AssertionFailure() << "the click placed no port";
    } else if (toolbox.mode == EditorMode::Paint && toolbox.tool == ToolKind::Via) {
      if (!after || !after->via) return ::testing::AssertionFailure() << "the click placed no via";
    } else {
      return ::testing::AssertionFailure() << "a cell click needs Interact mode, or Paint with Port or Via";
    }
    return ::testing::AssertionSuccess();
  }

  // A character key pressed and released, then a frame.
  ::testing::AssertionResult press_key(const std::string& character) {
    const input::LogicalKey key{input::NamedKey::Character, character};
    app_->window_event(shell_, we::KeyboardInput{key, true, false, 0});
    app_->window_event(shell_, we::KeyboardInput{key, false, false, 0});
    frame();
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult click_continue(const std::string& text) {
    if (::testing::AssertionResult ok = await(PromptState::Line, text); !ok) return ok;
    const Viewport view = core().viewport();
    const sim_tutorial::types::TutorialLayout panel = core().tutorial->compute_layout(view.width, view.height);
    if (!panel.has_continue) return ::testing::AssertionFailure() << "the line has no Continue button";
    const uint64_t serial = core().tutorial->prompt_serial;
    click_rect(panel.continue_button);
    if (core().tutorial->prompt_serial == serial) return ::testing::AssertionFailure() << "Continue did not advance";
    frame();
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult choose(size_t index) {
    if (::testing::AssertionResult ok = await(PromptState::Options, ""); !ok) return ok;
    const Viewport view = core().viewport();
    const sim_tutorial::types::TutorialLayout panel = core().tutorial->compute_layout(view.width, view.height);
    if (index >= panel.option_rows.size()) return ::testing::AssertionFailure() << "no option row " << index;
    click_rect(panel.option_rows[index].rect);
    frame();
    return ::testing::AssertionSuccess();
  }

  std::string describe() const {
    if (!core().tutorial) return "the lesson has ended";
    const auto& lesson = *core().tutorial;
    switch (lesson.prompt.state) {
      case PromptState::Idle: return "idle";
      case PromptState::Line: return "line \"" + lesson.line_text + "\"";
      case PromptState::Options: return "options";
      case PromptState::Wait: return "wait \"" + lesson.prompt.wait_text + "\"";
      case PromptState::Finished: return "finished";
    }
    return "?";
  }

  bool matches(PromptState state, const std::string& text) const {
    if (state == PromptState::Finished) return !core().tutorial;
    if (!core().tutorial || core().tutorial->prompt.state != state) return false;
    const std::string& shown =
        state == PromptState::Wait ? core().tutorial->prompt.wait_text : core().tutorial->line_text;
    return state == PromptState::Options || shown.starts_with(text);
  }

  ::testing::AssertionResult expect(PromptState state, const std::string& text) const {
    if (matches(state, text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the lesson shows " << describe();
  }

  ::testing::AssertionResult await(PromptState state, const std::string& text) {
    for (int i = 0; i < kAwaitFrames && !matches(state, text); ++i) frame();
    return expect(state, text);
  }

  ScratchDir dir_;
  fakes::ManualClock clock_;
  std::shared_ptr<fakes::FakeProxy> proxy_ = std::make_shared<fakes::FakeProxy>();
  fakes::FakeShell shell_;
  std::unique_ptr<App> app_;
};

// Runs the steps in order, stopping at the first that fails.
::testing::AssertionResult play(Student& student, const std::vector<Step>& steps, const std::string& file) {
  for (const Step& step : steps) {
    ::testing::AssertionResult ok = student.run(step);
    if (ok) ok = student.highlights_visible();
    if (!ok) {
      return ::testing::AssertionFailure()
             << file << ":" << step.line << " (" << step.verb << " " << step.rest << "): " << ok.message();
    }
  }
  return ::testing::AssertionSuccess();
}

class CourseTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    steps_name = GetParam() + ".steps";
    steps = read_steps(kStepsDir / steps_name);
    ASSERT_EQ(steps.error, "") << steps_name;
  }

  std::string steps_name;
  StepFile steps;
};

TEST_P(CourseTest, PlayedToItsEndByTheBoard) {
  LogCapture log;
  Student student;
  student.start_lesson(lesson_event(GetParam()));
  ASSERT_TRUE(student.core().tutorial.has_value()) << "the lesson did not start";
  EXPECT_FALSE(student.core().autosave_enabled);

  ASSERT_TRUE(play(student, steps.before_wrong, steps_name));
  ASSERT_TRUE(play(student, steps.after_wrong, steps_name));
  EXPECT_FALSE(student.core().tutorial.has_value()) << "the steps ran out before the lesson ended";
  // Every command of the lesson was understood and every action applied.
  for (const std::string& line : log.lines) EXPECT_FALSE(line.starts_with("WARN")) << line;
}

TEST_P(CourseTest, AWrongTraceLeavesTheLessonWaiting) {
  Student student;
  student.start_lesson(lesson_event(GetParam()));
  ASSERT_TRUE(play(student, steps.before_wrong, steps_name));
  ASSERT_FALSE(steps.wrong.empty());
  ASSERT_TRUE(play(student, steps.wrong, steps_name));
  ASSERT_TRUE(student.core().tutorial.has_value());
  EXPECT_EQ(student.core().tutorial->prompt.state, PromptState::Wait);
}

// The lessons played in the window. A puzzle's student (NAME.run) plays it with
// `kelvari-cli lesson run` instead, handing in whole boards (lesson-student-NAME).
std::vector<std::string> lessons_with_window_students() {
  std::vector<std::string> names;
  for (const std::string& name : course_lessons()) {
    if (std::filesystem::is_regular_file(kStepsDir / (name + ".steps"))) names.push_back(name);
  }
  return names;
}

INSTANTIATE_TEST_SUITE_P(Course, CourseTest, ::testing::ValuesIn(lessons_with_window_students()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(CourseFilesTest, EveryLessonOfTheCourseHasAStudent) {
  const std::vector<std::string> names = course_lessons();
  EXPECT_GE(names.size(), 16u);
  for (const std::string& name : names) {
    const bool puzzle = std::filesystem::is_regular_file(kLessonsDir / name / "solution.json");
    EXPECT_TRUE(std::filesystem::is_regular_file(kStepsDir / (name + (puzzle ? ".run" : ".steps")))) << name;
  }
}

// The student's hands, without a lesson: toolbox clicks choose what they say, and a
// stroke with a corner lands on the board cell by cell.
TEST(StudentTest, ToolboxClicksAndStrokesDoWhatTheStepsSay) {
  Student student;
  Board board;
  board.paint_metal_trace(sim_core::board::TraceStep{{6, 6}, 0});  // keeps the camera on (3, 3)
  board.paint_metal_trace(sim_core::board::TraceStep{{0, 0}, 0});
  // A lesson without a script only puts its board on screen.
  student.start_lesson(ue::LessonImported{sim_core::board::to_json(board), std::nullopt, true});
  ASSERT_FALSE(student.core().tutorial.has_value());

  const auto step = [&](std::string verb, std::vector<std::string> args) {
    Step s{.line = 0, .verb = std::move(verb), .args = std::move(args), .rest = {}};
    for (const std::string& arg : s.args) s.rest += (s.rest.empty() ? "" : " ") + arg;
    return student.run(s);
  };
  for (const char* tool : {"metal", "silicon_n", "silicon_p", "via", "port"}) {
    EXPECT_TRUE(step("tool", {tool})) << tool;
  }
  // A second click on the selected Port tool opens its picker.
  EXPECT_TRUE(step("tool", {"port"}));
  EXPECT_TRUE(student.core().input.toolbox.port_picker_open);
  EXPECT_TRUE(step("port_kind", {"clock"}));
  EXPECT_FALSE(student.core().input.toolbox.port_picker_open);
  for (const char* mode : {"erase", "select", "interact", "paint"}) EXPECT_TRUE(step("mode", {mode})) << mode;

  EXPECT_TRUE(step("tool", {"silicon_p"}));
  EXPECT_TRUE(step("paint", {"1,1", "1,3", "4,3"}));
  const auto silicon = [&](Cell cell) -> Connections {
    const BoardCell* found = student.core().sim.board.get(cell);
    return found && found->silicon_primary ? found->silicon_primary->connections : 0xFF;
  };
  using namespace sim_core::cell;
  EXPECT_EQ(silicon({1, 1}), kNorth);
  EXPECT_EQ(silicon({1, 2}), kNorth | kSouth);
  EXPECT_EQ(silicon({1, 3}), kSouth | kEast);
  EXPECT_EQ(silicon({3, 3}), kEast | kWest);
  EXPECT_EQ(silicon({4, 3}), kWest);
  EXPECT_EQ(student.core().sim.board.get({5, 3}), nullptr);

  // Erasing the end of that stroke in Erase mode, where a tool click keeps erasing.
  EXPECT_TRUE(step("mode", {"erase"}));
  EXPECT_TRUE(step("tool", {"silicon_p"}));
  EXPECT_TRUE(step("erase", {"3,3", "4,3"}));
  EXPECT_EQ(student.core().sim.board.get({4, 3}), nullptr);
  EXPECT_EQ(silicon({3, 3}), 0xFF);
  EXPECT_EQ(silicon({1, 3}), kSouth | kEast);
  EXPECT_FALSE(step("paint", {"3,3", "4,3"}));  // painting needs Paint mode
  EXPECT_TRUE(step("mode", {"paint"}));
  EXPECT_FALSE(step("erase", {"1,1", "1,2"}));  // and erasing Erase mode

  // A port placed with the Port tool, then switched on in Interact mode.
  EXPECT_TRUE(step("tool", {"port"}));
  EXPECT_TRUE(step("tool", {"port"}));
  EXPECT_TRUE(step("port_kind", {"input"}));
  EXPECT_TRUE(step("click", {"3,5"}));
  EXPECT_TRUE(step("mode", {"interact"}));
  EXPECT_TRUE(step("click", {"3,5"}));
  ASSERT_NE(student.core().sim.board.get({3, 5}), nullptr);
  EXPECT_TRUE(student.core().sim.board.get({3, 5})->port->initial_state);

  // Steps that cannot be carried out fail instead of passing silently.
  EXPECT_FALSE(step("click", {"2,2"}));         // no port there to switch
  EXPECT_FALSE(step("paint", {"0,0", "2,2"}));  // not a straight run
  EXPECT_FALSE(step("port_kind", {"output"}));  // the picker is closed
  EXPECT_FALSE(step("continue", {}));           // no lesson shows a line
  EXPECT_FALSE(step("stroll", {"1,1"}));
}

}  // namespace
}  // namespace sim_shell::runtime
