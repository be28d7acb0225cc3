#pragma once

#include <cstddef>

#include "sim_vocabulary/toolbox.h"

// The toolbox bar's slots: mode button, settings, the five tools, pause, run/stop, then
// the Blocks button. Slots 0 to 8 stand in that order from the left; the Blocks button
// came later and is drawn beside settings, but numbered last so the older numbers stay.
// The layout, the hit test, the icons and the lesson highlights all count them from here.
namespace sim_vocabulary::toolbox {

inline constexpr size_t kModeSlot = 0;
inline constexpr size_t kSettingsSlot = 1;
inline constexpr size_t kFirstToolSlot = 2;
inline constexpr size_t kPauseSlot = kFirstToolSlot + static_cast<size_t>(kToolCount);
inline constexpr size_t kRunStopSlot = kPauseSlot + 1;
inline constexpr size_t kBlocksSlot = kRunStopSlot + 1;
inline constexpr size_t kSlotCount = kBlocksSlot + 1;

constexpr size_t tool_slot(ToolKind tool) { return kFirstToolSlot + static_cast<size_t>(tool); }

inline constexpr size_t kLastToolSlot = tool_slot(ToolKind::Port);

static_assert(kPauseSlot == 7 && kRunStopSlot == 8 && kBlocksSlot == 9, "lessons name the bar slots by number");

}  // namespace sim_vocabulary::toolbox
