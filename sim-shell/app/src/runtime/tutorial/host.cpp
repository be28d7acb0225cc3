#include "sim_shell/runtime/tutorial/host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "sim_core/log.h"
#include "sim_shell/runtime/core.h"
#include "sim_shell/tutorial/highlight.h"

namespace sim_shell::runtime::core::tutorial {

namespace log = sim_core::log;
namespace shell_tutorial = sim_shell::tutorial;
namespace we = input::window_events;
using sim_core::board::BoardCell;
using sim_core::sim::SimState;
using sim_render::frame::OverlayElement;
using sim_render::frame::OverlayQuad;
using sim_render::frame::OverlayTextBlock;
using sim_tutorial::runtime::PointerEvent;
using sim_tutorial::runtime::PointerPhase;
using sim_tutorial::types::ActionKind;
using sim_tutorial::types::PromptState;
using sim_tutorial::types::Rect;
using sim_tutorial::types::TutorialAction;
using sim_tutorial::types::TutorialEvent;
using sim_tutorial::types::TutorialLayout;
using sim_vocabulary::code;
using sim_vocabulary::toolbox::EditorMode;
using sim_vocabulary::toolbox::ToolKind;

namespace {

constexpr float kTwoPi = 6.2831855f;
// The pulse's phase advances this many radians per second, over at most a quarter second
// per frame so a stall does not jump it.
constexpr float kPulseRate = 6.0f;
constexpr float kMaxPulseStep = 0.25f;
// The phase at the pulse's crest.
constexpr float kRestPhase = kTwoPi / 4.0f;

void notify(TutorialRuntime& lesson, TutorialEvent event, uint8_t parameter = 0) { lesson.notify(event, parameter); }

// The tool as lessons name it: the Metal Bridge variant is none of "tool_metal" and the
// others, since a plain metal drag with it paints nothing.
std::optional<ToolKind> lesson_tool(const toolbox::ToolboxState& toolbox) {
  if (toolbox.tool == ToolKind::Metal && toolbox.metal_bridge) return std::nullopt;
  return toolbox.tool;
}

// A pulse, 0..1, from the highlight phase.
float phase_wave(float phase) { return 0.5f + 0.5f * std::sin(phase); }

void apply_action(AppCore& core, TutorialAction action) {
  toolbox::ToolboxState& toolbox = core.input.toolbox;
  switch (action.kind) {
    case ActionKind::ClearBoard:
      // The lesson board stays out of the autosave: `autosave_enabled` is left as it is.
      core.replace_board(sim_core::board::Board{}, false);
      break;
    case ActionKind::SetTool: {
      if (action.parameter >= sim_vocabulary::toolbox::kToolCount) {
        log::warn(kLogTarget, "invalid tutorial tool index: " + std::to_string(action.parameter));
        break;
      }
      toolbox::choose_tool(toolbox, static_cast<ToolKind>(action.parameter), toolbox::ChoiceSource::Lesson);
      break;
    }
    case ActionKind::ClearTool: input::clear_tool_selection_for_tutorial(core.input); break;
    case ActionKind::SetPortKind:
      // The Port tool chosen as a lesson chooses any tool, then the kind it names.
      toolbox::choose_tool(toolbox, ToolKind::Port, toolbox::ChoiceSource::Lesson);
      toolbox.port_kind = static_cast<sim_core::board::PortKind>(action.parameter);
      break;
    case ActionKind::SetEditorMode:
      // Only the mode: a selection or a stroke in progress stays as it is.
      toolbox::choose_mode(toolbox, static_cast<EditorMode>(action.parameter), toolbox::ChoiceSource::Lesson);
      break;
    case ActionKind::SetSimPaused:
      // Only a running simulation pauses; "." then steps it a tick at a time.
      if (core.sim.running) core.sim.paused = action.parameter != 0;
      break;
    case ActionKind::NextLesson: core.lesson_request = AppCore::LessonRequest::NextLesson; break;
    case ActionKind::RestoreBoard: core.lesson_request = AppCore::LessonRequest::RestoreBoard; break;
    // The next frame fits the board as Home does.
    case ActionKind::FitBoard: core.input.camera_actions.emplace_back(input::camera_actions::FitBoard{}); break;
    case ActionKind::SetSimRunning:
      if (action.parameter != 0) {
        // Directly, not through a command: the lesson starts the run without touching
        // the history.
        core.sim.running = true;
        core.sim.paused = false;
      } else {
        core.sim.reset_runtime();
      }
      break;
  }
}

// The lesson's questions answered from the editor and the simulation of the window.
class WindowLessonQuery final : public sim_tutorial::runtime::LessonQuery {
 public:
  WindowLessonQuery(const input::InputState& input, const SimState& sim) : toolbox_(input.toolbox), sim_(sim) {}

  std::optional<ToolKind> selected_tool() const override { return lesson_tool(toolbox_); }
  sim_core::board::PortKind port_kind() const override { return toolbox_.port_kind; }
  EditorMode mode() const override { return toolbox_.mode; }
  const BoardCell* cell(sim_core::cell::Cell c) const override { return sim_.board.get(c); }
  bool port_high(sim_core::cell::Cell c) const override { return sim_.cell_live_state(c).port != 0; }
  bool sim_paused() const override { return sim_.running && sim_.paused; }

 private:
  const toolbox::ToolboxState& toolbox_;
  const SimState& sim_;
};

// The notifications that compare the frame with what it started from.
void notify_changes(TutorialRuntime& lesson, const FrameBefore& before, bool applied_edits,
                    const input::InputState& input, const SimState& sim) {
  const toolbox::ToolboxState& toolbox = input.toolbox;
  const std::optional<ToolKind> tool = lesson_tool(toolbox);
  if (tool && tool != before.tool) notify(lesson, TutorialEvent::ToolSelected, code(*tool));
  if (toolbox.mode != before.mode) notify(lesson, TutorialEvent::ModeSelected, code(toolbox.mode));

  check_pending_condition(lesson, input, sim);

  // Placing and erasing count only for the user's own edits that changed the board: an
  // undo, a redo or a lesson's board reset also move the revision.
  if (applied_edits && sim.board.revision() != before.revision) {
    if (toolbox.mode == EditorMode::Erase) {
      notify(lesson, TutorialEvent::Erased);
    } else if (toolbox.mode == EditorMode::Paint && toolbox.tool) {
      notify(lesson, sim_vocabulary::lesson::placed_event(*toolbox.tool));
    }
  }
  if (sim.running != before.running) {
    notify(lesson, sim.running ? TutorialEvent::SimRunning : TutorialEvent::SimStopped);
  }
}

std::optional<PointerPhase> pointer_phase(const input::WindowEvent& event) {
  if (const auto* button = std::get_if<we::MouseInput>(&event)) {
    if (button->button.kind != input::MouseButtonKind::Left) return std::nullopt;
    return button->pressed ? PointerPhase::Press : PointerPhase::Release;
  }
  if (const auto* touch = std::get_if<we::Touch>(&event)) {
    switch (touch->phase) {
      case input::TouchPhase::Started: return PointerPhase::TouchStart;
      case input::TouchPhase::Ended: return PointerPhase::TouchEnd;
      case input::TouchPhase::Cancelled: return PointerPhase::TouchCancel;
      case input::TouchPhase::Moved: return PointerPhase::TouchMove;
    }
  }
  return std::nullopt;
}

// Writes the overlay lists in place, reusing the text blocks' string storage.
class OverlayWriter {
 public:
  OverlayWriter(std::vector<OverlayQuad>& quads, std::vector<OverlayTextBlock>& blocks,
                std::vector<OverlayElement>& elements)
      : quads_(quads), blocks_(blocks), elements_(elements) {
    quads_.clear();
    elements_.clear();
  }
  OverlayWriter(const OverlayWriter&) = delete;
  OverlayWriter& operator=(const OverlayWriter&) = delete;
  ~OverlayWriter() { blocks_.resize(used_blocks_); }

  void quad(float r, float g, float b, float a, const Rect& rect, float radius) {
    quads_.push_back(OverlayQuad{r, g, b, a, rect, radius});
  }
  void quad(const OverlayQuad& quad) { quads_.push_back(quad); }

  // One line, unwrapped: the layout already fitted it. `centred` centres it both ways;
  // otherwise it starts at the top left.
  void text(std::string_view text, uint64_t id, const Rect& rect, float size, float opacity, bool centred) {
    if (used_blocks_ == blocks_.size()) blocks_.emplace_back();
    OverlayTextBlock& block = blocks_[used_blocks_++];
    block.text.assign(text);
    block.ordering_id = id;
    block.x0 = rect.x0;
    block.y0 = rect.y0;
    block.x1 = rect.x1;
    block.y1 = rect.y1;
    block.font_size = size;
    block.opacity = opacity;
    block.wrap = sim_render::frame::kWrapOff;
    const uint8_t align = centred ? 1 : 0;
    block.align_h = align;
    block.align_v = align;
  }

  void element(const std::string& label, const Rect& rect, bool available) {
    elements_.push_back(OverlayElement{label, rect, available});
  }

 private:
  std::vector<OverlayQuad>& quads_;
  std::vector<OverlayTextBlock>& blocks_;
  std::vector<OverlayElement>& elements_;
  size_t used_blocks_ = 0;
};

void write_panel(OverlayWriter& out, const TutorialRuntime& lesson, const TutorialLayout& layout) {
  const Rect& panel = layout.panel;
  const PromptState state = lesson.prompt.state;
  const float p = phase_wave(lesson.highlight_phase);

  // Quads first, in drawing order: panel, Continue, option rows, wait bar.
  out.quad(0.08f, 0.10f, 0.14f, 0.92f, panel, 12.0f);
  const bool line_continue = state == PromptState::Line && layout.has_continue;
  if (line_continue) out.quad(0.2f, 0.31f, 0.58f, 0.94f, layout.continue_button, 8.0f);
  if (state == PromptState::Options) {
    for (const auto& row : layout.option_rows)
      out.quad(0.16f, 0.19f, 0.28f, row.available ? 0.94f : 0.5f, row.rect, 8.0f);
  }
  if (state == PromptState::Wait) {
    out.quad(0.0f, 0.87f, 1.0f, 0.12f + 0.22f * p,
             Rect{panel.x0 + 16.0f, panel.y1 - 11.0f, panel.x1 - 16.0f, panel.y1 - 9.0f}, 0.0f);
  }

  if (!layout.speaker.empty()) {
    out.text(layout.speaker, kSpeakerTextId, layout.speaker_row, TutorialRuntime::kTextSize, 1.0f, false);
  }
  // The layout wrapped the text with the renderer's measure; each line is drawn as laid
  // out, centred in its row.
  const Rect& area = layout.text_area;
  const float lines_top =
      area.y0 + ((area.y1 - area.y0) - static_cast<float>(layout.text_lines.size()) * layout.line_height) / 2.0f;
  const float text_opacity = state == PromptState::Wait ? 0.92f + 0.08f * p : 0.98f;
  for (size_t k = 0; k < layout.text_lines.size(); ++k) {
    if (layout.text_lines[k].empty()) continue;
    const float top = lines_top + static_cast<float>(k) * layout.line_height;
    out.text(layout.text_lines[k], kPromptLineId + k, Rect{area.x0, top, area.x1, top + layout.line_height},
             TutorialRuntime::kTextSize, text_opacity, true);
  }
  if (line_continue) {
    out.text(layout.continue_label, kContinueLabelId, layout.continue_button, TutorialRuntime::kLabelSize, 1.0f, true);
  }
  if (state == PromptState::Options) {
    for (size_t i = 0; i < layout.option_rows.size(); ++i) {
      const auto& row = layout.option_rows[i];
      out.text(row.label, kOptionLabelId + i, row.rect, TutorialRuntime::kLabelSize, row.available ? 0.98f : 0.6f,
               true);
    }
  }

  if (state == PromptState::Options) {
    for (const auto& row : layout.option_rows) out.element(row.label, row.rect, row.available);
  }
  if (line_continue) out.element(layout.continue_label, layout.continue_button, true);
}

}  // namespace

FrameBefore remember_frame(const input::InputState& input, const SimState& sim) {
  return FrameBefore{
      .tool = lesson_tool(input.toolbox),
      .mode = input.toolbox.mode,
      .revision = sim.board.revision(),
      .running = sim.running,
  };
}

void update_pulse(TutorialRuntime& lesson, input::Instant now, bool resting) {
  const bool pulsing = lesson.tool_highlight || lesson.element_highlight || !lesson.highlighted_cells.empty() ||
                       lesson.prompt.state == PromptState::Wait;
  if (!pulsing) {
    lesson.highlight_started.reset();
    lesson.highlight_phase = 0.0f;
    lesson.highlight_pulse = 0.0f;
    return;
  }
  if (resting) {
    // At the crest: the highlights and the wait bar stay at full strength.
    lesson.highlight_started.reset();
    lesson.highlight_phase = kRestPhase;
    lesson.highlight_pulse = 1.0f;
    return;
  }
  float step = 0.0f;
  if (lesson.highlight_started) {
    const float elapsed = std::chrono::duration<float>(now - *lesson.highlight_started).count();
    step = std::min(elapsed, kMaxPulseStep) * kPulseRate;
  }
  lesson.highlight_started = now;
  float phase = std::fmod(lesson.highlight_phase + step, kTwoPi);
  if (phase < 0.0f) phase += kTwoPi;
  lesson.highlight_phase = phase;
  lesson.highlight_pulse = phase_wave(phase) * 0.45f + 0.55f;
}

void flush_tutorial_actions(AppCore& core) {
  if (!core.tutorial) return;
  // Taken out first: applying an action never queues another, but the queue belongs to
  // the lesson and is left empty whatever happens.
  const std::deque<TutorialAction> actions = std::exchange(core.tutorial->actions, {});
  for (const TutorialAction action : actions) apply_action(core, action);
}

void check_pending_condition(TutorialRuntime& lesson, const input::InputState& input, const SimState& sim) {
  lesson.check_pending_condition(WindowLessonQuery(input, sim));
}

namespace {

std::string_view prompt_name(PromptState state) {
  switch (state) {
    case PromptState::Idle: return "idle";
    case PromptState::Line: return "line";
    case PromptState::Options: return "options";
    case PromptState::Wait: return "wait";
    case PromptState::Finished: return "finished";
  }
  return "unknown";
}

}  // namespace

void log_prompt_change(const TutorialRuntime& lesson, uint64_t& logged_serial) {
  if (lesson.prompt_serial == logged_serial) return;
  logged_serial = lesson.prompt_serial;
  const PromptState state = lesson.prompt.state;
  std::string text;
  if (state == PromptState::Line) text = lesson.line_text;
  if (state == PromptState::Wait) text = lesson.prompt.wait_text;
  // A lesson author follows the lesson's progress in the log.
  log::debug(kLogTarget, "lesson prompt",
             {{"prompt", std::string(prompt_name(state))}, {"serial", std::to_string(logged_serial)}, {"text", text}});
}

void run_frame_duties(AppCore& core, const FrameBefore& before, bool applied_edits, input::Instant now,
                      bool pulses_resting) {
  if (!core.tutorial) return;
  update_pulse(*core.tutorial, now, pulses_resting);
  flush_tutorial_actions(core);
  notify_changes(*core.tutorial, before, applied_edits, core.input, core.sim);
  if (core.tutorial) {
    core.tutorial->set_sim_running(core.sim.running);
    // Against the board the lesson last saw, so a board replaced between frames (an
    // import, an undo) is checked too.
    if (core.sim.board.revision() != core.lesson_seen_revision) {
      core.lesson_seen_revision = core.sim.board.revision();
      core.tutorial->board_changed();
    }
  }
  log_prompt_change(*core.tutorial, core.tutorial_logged_prompt);
  const PromptState state = core.tutorial->prompt.state;
  // An ended lesson leaves its board on screen, still kept out of the autosave.
  if (state == PromptState::Idle || state == PromptState::Finished) {
    if (core.tutorial->failure) {
      log::info(kLogTarget, "lesson ended early", {{"error", core.tutorial->failure->message()}});
    } else {
      log::info(kLogTarget, "lesson finished");
      if (core.lesson_name) core.lesson_finished = AppCore::LessonFinished{*core.lesson_name, core.tutorial->score};
    }
    core.tutorial.reset();
  }
}

bool offer_pointer_event(TutorialRuntime& lesson, const input::WindowEvent& event,
                         std::optional<sim_core::camera::Vec2> cursor, float viewport_width, float viewport_height) {
  const std::optional<PointerPhase> phase = pointer_phase(event);
  if (!phase) return false;
  PointerEvent pointer{.phase = *phase, .viewport_width = viewport_width, .viewport_height = viewport_height};
  if (const auto* touch = std::get_if<we::Touch>(&event)) {
    pointer.touch_id = touch->id;
    pointer.x = static_cast<float>(touch->x);
    pointer.y = static_cast<float>(touch->y);
  } else {
    // A button event carries no position: it happens where the cursor last was.
    if (!cursor) return false;
    pointer.x = cursor->x;
    pointer.y = cursor->y;
  }
  return lesson.intercept_pointer_event(pointer);
}

void build_overlay(const TutorialRuntime& lesson, float width, float height, float density,
                   std::vector<OverlayQuad>& quads, std::vector<OverlayTextBlock>& text_blocks,
                   std::vector<OverlayElement>& elements) {
  OverlayWriter out(quads, text_blocks, elements);
  if (!lesson.prompt.is_shown()) return;
  write_panel(out, lesson, lesson.compute_layout(width, height));
  if (lesson.tool_highlight) {
    const size_t slot = shell_tutorial::tool_highlight_slot(*lesson.tool_highlight);
    for (const OverlayQuad& quad :
         shell_tutorial::highlight_overlay_quads_with_density(width, height, density, slot, lesson.highlight_pulse)) {
      out.quad(quad);
    }
  }
  if (lesson.element_highlight) {
    for (const OverlayQuad& quad : shell_tutorial::highlight_overlay_quads_with_density(
             width, height, density, *lesson.element_highlight, lesson.highlight_pulse)) {
      out.quad(quad);
    }
  }
}

std::optional<input::UiCursor> cursor_override(const TutorialRuntime& lesson, float x, float y, float viewport_width,
                                               float viewport_height) {
  if (!lesson.prompt.is_shown()) return std::nullopt;
  const TutorialLayout layout = lesson.compute_layout(viewport_width, viewport_height);
  if (layout.has_continue && layout.continue_button.contains(x, y)) return input::UiCursor::Pointer;
  for (const auto& row : layout.option_rows) {
    if (row.available && row.rect.contains(x, y)) return input::UiCursor::Pointer;
  }
  if (layout.panel.contains(x, y)) return input::UiCursor::Default;
  return std::nullopt;
}

}  // namespace sim_shell::runtime::core::tutorial
