#include <algorithm>
#include <cmath>
#include <cstddef>

#include "sim_tutorial/runtime/tutorial_runtime.h"
#include "sim_tutorial/types/text_fit.h"

// The lesson panel across the top of the window: its size follows the prompt's wrapped
// text and the window. The text is wrapped once per prompt and panel width, and what is
// laid out is bounded (the text's first bytes, the lines and option rows that fit), so a
// huge prompt costs a frame no more than a short one.
namespace sim_tutorial::runtime {
namespace {

using types::PromptState;
using types::Rect;

constexpr float kMinPanelWidth = 360.0f;
constexpr float kMaxPanelWidth = 820.0f;
constexpr float kPanelWidthShare = 0.7f;
constexpr float kMaxHeightShare = 0.38f;
constexpr float kPanelTop = 12.0f;
constexpr float kTextMargin = 20.0f;
constexpr float kLineHeight = 27.0f;
constexpr float kSpeakerRowTop = 12.0f;
constexpr float kSpeakerRowHeight = 24.0f;
constexpr float kButtonWidth = 148.0f;
constexpr float kButtonHeight = 36.0f;
constexpr float kButtonBottomGap = 10.0f;
constexpr float kButtonGapAbove = 10.0f;
constexpr float kLabelInset = 8.0f;
constexpr float kRowInset = 16.0f;
constexpr float kRowHeight = 36.0f;
constexpr float kRowPitch = 44.0f;
constexpr float kFirstRowBelowTop = 60.0f;
constexpr float kWaitTextInset = 31.0f;

float panel_width(float viewport_width) {
  // NaN widths (a window that reports nothing sensible) fall back to the narrowest panel.
  const float share = kPanelWidthShare * viewport_width;
  return std::min(kMaxPanelWidth, share > kMinPanelWidth ? share : kMinPanelWidth);
}

bool all_blank(const std::vector<std::string>& lines) {
  return std::all_of(lines.begin(), lines.end(), [](const std::string& line) { return line.empty(); });
}

// The lines that fit in `area`, the last one marked when some were cut; none without room.
std::vector<std::string> lines_that_fit(const std::vector<std::string>& lines, const Rect& area,
                                        types::TextMeasure measure) {
  const float room = area.y1 - area.y0;
  if (!(room > 0.0f)) return {};
  // At least one line shows wherever there is room for any text.
  const auto fitting = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(room / kLineHeight)));
  if (lines.size() <= fitting) return lines;
  std::vector<std::string> shown(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(fitting));
  shown.back() = types::fit_to_width(shown.back() + std::string(types::kEllipsis), TutorialRuntime::kTextSize,
                                     area.x1 - area.x0, measure);
  return shown;
}

}  // namespace

const std::vector<std::string>& TutorialRuntime::wrapped_prompt_text(float text_width) const {
  const std::string& text = prompt.state == PromptState::Wait ? prompt.wait_text : line_text;
  const bool same = wrapped_ && wrapped_->serial == prompt_serial && wrapped_->state == prompt.state &&
                    wrapped_->text_size == text.size() && wrapped_->width == text_width &&
                    wrapped_->measure == text_measure;
  if (!same) {
    std::vector<std::string> lines = types::wrap_to_width(types::shown_text(text), kTextSize, text_width, text_measure);
    if (all_blank(lines)) lines.clear();
    wrapped_ = WrappedPrompt{prompt_serial, prompt.state, text.size(), text_width, text_measure, std::move(lines)};
  }
  return wrapped_->lines;
}

types::TutorialLayout TutorialRuntime::compute_layout(float viewport_width, float viewport_height) const {
  types::TutorialLayout layout;
  layout.line_height = kLineHeight;
  const float width = panel_width(viewport_width);
  const float text_width = std::max(width - 2.0f * kTextMargin, 1.0f);
  const bool shows_text = prompt.state == PromptState::Line || prompt.state == PromptState::Wait;
  const std::vector<std::string> no_lines;
  const std::vector<std::string>& lines = shows_text ? wrapped_prompt_text(text_width) : no_lines;
  const float text_height = static_cast<float>(lines.size()) * kLineHeight;
  const bool has_speaker = prompt.state == PromptState::Line && speaker.has_value();

  float content = 100.0f;
  float min_height = 112.0f;
  switch (prompt.state) {
    case PromptState::Line:
      layout.has_continue = !continue_label.empty();
      content = text_height + 40.0f + (layout.has_continue ? 44.0f : 0.0f) + (has_speaker ? kLineHeight : 0.0f);
      min_height = layout.has_continue ? 112.0f : 84.0f;
      break;
    case PromptState::Options: content = static_cast<float>(options.size()) * 48.0f + 120.0f; break;
    case PromptState::Wait:
      content = text_height + 62.0f;
      min_height = 84.0f;
      break;
    default: break;
  }
  layout.content_height = content;
  // In a window too short for the minimum, the maximum wins: the panel never covers more
  // than 38% of the height.
  const float height = std::min(kMaxHeightShare * viewport_height, std::max(min_height, content));

  const float x0 = (viewport_width - width) / 2.0f;
  layout.panel = Rect{x0, kPanelTop, x0 + width, height + kPanelTop};
  const Rect& panel = layout.panel;

  if (layout.has_continue) {
    const float left = panel.x0 + (width - kButtonWidth) / 2.0f;
    layout.continue_button =
        Rect{left, panel.y1 - (kButtonBottomGap + kButtonHeight), left + kButtonWidth, panel.y1 - kButtonBottomGap};
    layout.continue_label =
        types::fit_to_width(continue_label, kLabelSize, kButtonWidth - 2.0f * kLabelInset, text_measure);
  }
  if (has_speaker) {
    layout.speaker_row = Rect{panel.x0 + kTextMargin, panel.y0 + kSpeakerRowTop, panel.x1 - kTextMargin,
                              panel.y0 + kSpeakerRowTop + kSpeakerRowHeight};
    layout.speaker = types::fit_to_width(*speaker, kTextSize, text_width, text_measure);
  }
  if (prompt.state == PromptState::Line) {
    const float top = panel.y0 + kTextMargin + (has_speaker ? kLineHeight : 0.0f);
    const float bottom = layout.has_continue ? layout.continue_button.y0 - kButtonGapAbove : panel.y1 - kTextMargin;
    layout.text_area = Rect{panel.x0 + kTextMargin, top, panel.x1 - kTextMargin, bottom};
  } else if (prompt.state == PromptState::Wait) {
    layout.text_area =
        Rect{panel.x0 + kTextMargin, panel.y0 + kWaitTextInset, panel.x1 - kTextMargin, panel.y1 - kWaitTextInset};
  }
  if (shows_text) layout.text_lines = lines_that_fit(lines, layout.text_area, text_measure);
  if (prompt.state == PromptState::Options) {
    // Only rows that lie on the panel: the rest could be neither seen nor clicked.
    for (std::size_t i = 0; i < options.size(); ++i) {
      const float top = kPanelTop + kFirstRowBelowTop + kRowPitch * static_cast<float>(i);
      const Rect row{panel.x0 + kRowInset, top, panel.x1 - kRowInset, top + kRowHeight};
      if (row.y1 > panel.y1) break;
      layout.option_rows.push_back(
          {types::fit_to_width(options[i].text, kLabelSize, row.x1 - row.x0 - 2.0f * kLabelInset, text_measure), row,
           options[i].available});
    }
  }
  return layout;
}

}  // namespace sim_tutorial::runtime
