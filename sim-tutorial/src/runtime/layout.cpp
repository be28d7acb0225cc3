#include <algorithm>
#include <cmath>
#include <cstddef>

#include "sim_tutorial/parse/script.h"
#include "sim_tutorial/runtime/tutorial_runtime.h"

// The lesson panel across the top of the window: its size follows the prompt's wrapped
// text and the window, so the layout is recomputed for every frame and pointer event.
namespace sim_tutorial::runtime {
namespace {

using types::PromptState;
using types::Rect;

constexpr float kMinPanelWidth = 360.0f;
constexpr float kMaxPanelWidth = 820.0f;
constexpr float kPanelWidthShare = 0.7f;
constexpr float kMaxHeightShare = 0.38f;
constexpr float kPanelTop = 12.0f;
constexpr float kLineHeight = 27.0f;
constexpr float kGlyphWidth = 11.0f;
constexpr std::size_t kMinWrapChars = 18;
constexpr std::size_t kMaxWrapChars = 72;
constexpr float kButtonWidth = 148.0f;
constexpr float kButtonHeight = 36.0f;
constexpr float kButtonBottomGap = 10.0f;
constexpr float kRowInset = 16.0f;
constexpr float kRowHeight = 36.0f;
constexpr float kRowPitch = 44.0f;
constexpr float kFirstRowBelowTop = 60.0f;

float panel_width(float viewport_width) {
  // NaN widths (a window that reports nothing sensible) fall back to the narrowest panel.
  const float share = kPanelWidthShare * viewport_width;
  return std::min(kMaxPanelWidth, share > kMinPanelWidth ? share : kMinPanelWidth);
}

// Characters per wrapped line, from a glyph width of 11 pixels and the panel's margins.
std::size_t wrap_chars(float width) {
  const auto chars = static_cast<std::size_t>(std::floor(std::max(width - 52.0f, 120.0f) / kGlyphWidth));
  return std::min(std::max(chars, kMinWrapChars), kMaxWrapChars);
}

float wrapped_height(std::string_view text, std::size_t chars) {
  return static_cast<float>(parse::wrap_text(text, chars).size()) * kLineHeight;
}

}  // namespace

types::TutorialLayout TutorialRuntime::compute_layout(float viewport_width, float viewport_height) const {
  types::TutorialLayout layout;
  const float width = panel_width(viewport_width);
  const std::size_t chars = wrap_chars(width);

  float content = 100.0f;
  float min_height = 112.0f;
  switch (prompt.state) {
    case PromptState::Line:
      layout.has_continue = !continue_label.empty();
      content = wrapped_height(line_text, chars) + 40.0f + (layout.has_continue ? 44.0f : 0.0f);
      min_height = layout.has_continue ? 112.0f : 84.0f;
      break;
    case PromptState::Options: content = static_cast<float>(options.size()) * 48.0f + 120.0f; break;
    case PromptState::Wait:
      content = wrapped_height(prompt.wait_text, chars) + 62.0f;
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
  }
  if (prompt.state == PromptState::Options) {
    layout.option_rows.reserve(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
      const float top = kPanelTop + kFirstRowBelowTop + kRowPitch * static_cast<float>(i);
      layout.option_rows.push_back({options[i].text,
                                    Rect{panel.x0 + kRowInset, top, panel.x1 - kRowInset, top + kRowHeight},
                                    options[i].available});
    }
  }
  return layout;
}

}  // namespace sim_tutorial::runtime
