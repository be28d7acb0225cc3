/*
 * Appends the lesson board's badge to the overlay lists: one rounded quad and one centred,
 * unwrapped text block that share a rectangle. The badge hangs from the right edge, under the
 * lesson panel when there is one and otherwise under the top edge.
 */
#include "sim_shell/runtime/lesson_badge.h"

#include <algorithm>
#include <string>

namespace sim_shell::runtime {

namespace {
// Logical pixels, scaled by the display density.
constexpr float kMargin = 12.0f;
constexpr float kHeight = 28.0f;
constexpr float kFontSize = 14.0f;
// Roboto Mono's advance is 0.6 em; the badge leaves half an em each side.
constexpr float kAdvancePerEm = 0.6f;
}  // namespace

void append_lesson_badge(float width, float height, float density, std::optional<sim_core::Rect> lesson_panel,
                         std::vector<sim_render::frame::OverlayQuad>& quads,
                         std::vector<sim_render::frame::OverlayTextBlock>& blocks) {
  const float font = kFontSize * density;
  // The width is estimated from the text's length, not measured: ten characters at density 1 give
  // (10 * 0.6 + 1) * 14 = 98 pixels.
  const float badge_width = (static_cast<float>(kLessonBoardBadge.size()) * kAdvancePerEm + 1.0f) * font;
  const float x1 = width - kMargin * density;
  const float x0 = std::max(0.0f, x1 - badge_width);
  const float y0 = (lesson_panel ? lesson_panel->y1 : 0.0f) + kMargin * density;
  const float y1 = std::min(height, y0 + kHeight * density);
  // With no room left neither list is touched: a panel ending at 590 in a 600 pixel high view puts
  // y0 at 602, past y1 at 600.
  if (y1 <= y0 || x1 <= x0) return;
  quads.push_back(sim_render::frame::OverlayQuad{0.55f, 0.36f, 0.05f, 0.9f, {x0, y0, x1, y1}, 6.0f * density});
  sim_render::frame::OverlayTextBlock block;
  block.text = std::string(kLessonBoardBadge);
  block.ordering_id = kLessonBadgeTextId;
  block.x0 = x0;
  block.y0 = y0;
  block.x1 = x1;
  block.y1 = y1;
  block.font_size = font;
  block.opacity = 1.0f;
  block.wrap = sim_render::frame::kWrapOff;
  block.align_h = sim_render::frame::align_value(sim_render::frame::HorizontalAlign::Centre);
  block.align_v = sim_render::frame::align_value(sim_render::frame::VerticalAlign::Middle);
  blocks.push_back(std::move(block));
}

}  // namespace sim_shell::runtime
