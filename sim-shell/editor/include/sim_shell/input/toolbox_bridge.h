#pragma once

#include <chrono>
#include <optional>

#include "sim_shell/input/input_state.h"

// Connects pointer positions to the toolbox: whether a point belongs to it, the hover and
// tooltip targets, and what a click on it does beyond the toolbox state (commands, board
// I/O requests, selection actions).
namespace sim_shell::input {

using toolbox::HistoryButton;
using toolbox::SelectionButton;
using toolbox::SettingsItem;

// The selection-action buttons show (Select mode, something selected, nothing open).
bool selection_actions_visible(const InputState& input);

// The whole window while the settings menu or a picker is open (a click anywhere then
// closes it); otherwise the bar, the history buttons, the shown selection buttons and the
// waveform strip: everything drawn over the board that a pointer must not reach through.
bool toolbox_contains(const InputState& input, float x, float y, float width, float height);

// Inside the element's outer rectangle; the menu and pickers only while open, the
// selection buttons only while shown.
bool settings_menu_contains(const InputState& input, float x, float y, float width, float height);
bool mode_picker_contains(const InputState& input, float x, float y, float width, float height);
bool metal_picker_contains(const InputState& input, float x, float y, float width, float height);
bool port_picker_contains(const InputState& input, float x, float y, float width, float height);
bool history_contains(const InputState& input, float x, float y, float width, float height);
bool selection_actions_contains(const InputState& input, float x, float y, float width, float height);

// The element's item under the point; none when the element is not shown.
SettingsItem settings_menu_action_at(const InputState& input, float x, float y, float width, float height);
SelectionButton selection_action_at(const InputState& input, float x, float y, float width, float height);
HistoryButton history_action_at(const InputState& input, float x, float y, float width, float height);

// Refreshes every toolbox hover target for the pointer (none: everything clears). A bar
// item hovered anew restarts the tooltip wait.
void update_toolbox_target(InputState& input, std::optional<Vec2> point, float width, float height, Instant now);

// A click (mouse release or touch tap) on the toolbox at (x, y).
void try_toolbox_select(InputState& input, float x, float y, const InputContext& context, Instant now);

void handle_selection_action(InputState& input, SelectionButton button, const sim_core::board::Board* board);
// Undo or Redo when that history is non-empty.
void handle_history_action(InputState& input, HistoryButton button, bool can_undo, bool can_redo);

// How long a finger rests on the mode button, the Metal tool or the Port tool before its
// picker opens.
inline constexpr std::chrono::milliseconds kTouchToolboxHoldDelay{400};

// What holding a finger on the bar at the point would open: the mode button, the Metal
// tool and the Port tool have pickers; absent everywhere else.
std::optional<TouchHoldTarget> touch_hold_target_at(const InputContext& context, Vec2 point);

// Opens the held item's picker once the finger has rested on it for 0.4 s (once per
// hold). The hold is dropped when a second finger lands, the finger lifts, or it slides
// onto another item.
void poll_touch_toolbox_picker_hold(InputState& input, const InputContext& context, Instant now);

// The toolbox's per-frame timers: tooltip delay, selection-ring animation, the touch
// toolbox hold and the Reset Board hold, which queues BoardIoAction::Reset once held for
// 3 seconds.
void update_toolbox_timers(InputState& input, const InputContext& context, float dt, Instant now);

}  // namespace sim_shell::input
