#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "sim_core/rect.h"
#include "sim_render/frame/overlay.h"

// The heads-up badge that tells the user the board on screen is a lesson's, which is
// never saved: their own board waits in the autosave.
namespace sim_shell::runtime {

inline constexpr std::string_view kLessonBoardBadge = "Lesson board: not saved";
// The badge's text block, after the lesson panel's blocks.
inline constexpr uint64_t kLessonBadgeTextId = 900;

// Appends the badge at the top right of a width x height window at `density`, below the
// lesson panel when one is shown.
void append_lesson_badge(float width, float height, float density, std::optional<sim_core::Rect> lesson_panel,
                         std::vector<sim_render::frame::OverlayQuad>& quads,
                         std::vector<sim_render::frame::OverlayTextBlock>& blocks);

}  // namespace sim_shell::runtime
