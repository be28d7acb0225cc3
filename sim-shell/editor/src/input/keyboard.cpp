/*
 * Turns key events into changes of the input state. The shelf's name field has first claim, Space
 * is tracked as held, and any other fresh press is looked up in the shortcut table together with
 * the modifiers and whether a selection is active. The action found goes to perform, which changes
 * the toolbox or selection, queues commands and camera actions, or leaves counters and request
 * flags behind.
 */
#include "input/keyboard.h"

#include <optional>
#include <utility>

#include "sim_shell/input/floating.h"
#include "sim_vocabulary/shortcuts.h"

namespace sim_shell::input {

namespace commands = sim_core::sim::commands;
namespace modifier_bits = input::modifiers;
using sim_vocabulary::toolbox::EditorMode;
using sim_vocabulary::toolbox::ShortcutAction;
using sim_vocabulary::toolbox::ShortcutKeyKind;
using sim_vocabulary::toolbox::ToolKind;

namespace {

// The key's text lower-cased, when it is exactly one character.
std::optional<char> single_character(const input::LogicalKey& key) {
  // The size is in char units, so a character encoded in several bytes has no shortcut. Only A to
  // Z are lowered, 'R' becoming 'r', so Shift or Caps Lock does not change which letter is looked
  // up.
  if (key.named != NamedKey::Character || key.character.size() != 1) return std::nullopt;
  const char c = key.character[0];
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A tool or mode change from the keyboard abandons every press in flight (a stroke in
// progress stays).
void end_pending_gestures(InputState& input) {
  // stroke_button is deliberately not among these: a stroke that stays needs it to follow the
  // mouse and to finish on release.
  input.pending_press.reset();
  input.port_press = false;
  input.port_touch.reset();
  input.interact_press.state = InteractPressState::Idle;
  input.interact_touch.state = InteractPressState::Idle;
  input.touch_toolbox_hold.reset();
  input.invalid_place = InvalidPlace{};
}

// Keys 1-5.
void keyboard_select_tool(InputState& input, ToolKind tool) {
  // The selection goes only when choose_tool returns true, while the presses are dropped either
  // way.
  if (toolbox::choose_tool(input.toolbox, tool, toolbox::ChoiceSource::Key)) clear_selection_state(input);
  end_pending_gestures(input);
}

void keyboard_set_mode(InputState& input, EditorMode mode) {
  toolbox::choose_mode(input.toolbox, mode, toolbox::ChoiceSource::Key);
  // Unlike a tool choice, a mode key clears the selection whatever choose_mode does.
  clear_selection_state(input);
  end_pending_gestures(input);
}

void perform(InputState& input, ShortcutAction action, const InputContext& context) {
  // Tools and modes are tried first, so the switch below deals with the remaining actions.
  if (const std::optional<ToolKind> tool = sim_vocabulary::toolbox::shortcut_tool(action)) {
    keyboard_select_tool(input, *tool);
    return;
  }
  if (const std::optional<EditorMode> mode = sim_vocabulary::toolbox::shortcut_mode(action)) {
    keyboard_set_mode(input, *mode);
    return;
  }
  toolbox::ToolboxState& state = input.toolbox;
  switch (action) {
    case ShortcutAction::PauseToggle:
      queue_pause_toggle_if_running(input, context.sim_running, context.sim_paused);
      return;
    case ShortcutAction::RunStop: queue_run_stop_command(input, context.sim_running); return;
    case ShortcutAction::Undo:
      // Checked here so that a key press with no history behind it queues nothing.
      if (context.can_undo) input.commands.emplace_back(commands::Undo{});
      return;
    case ShortcutAction::Redo:
      if (context.can_redo) input.commands.emplace_back(commands::Redo{});
      return;
    case ShortcutAction::Duplicate:
      // The mode is tested as well as the selection, so outside Select mode the key does nothing
      // even if cells are still selected.
      if (state.mode != EditorMode::Select) return;
      if (!input.selection.selected.empty()) apply_duplicate_selection(input, context.board);
      return;
    case ShortcutAction::Delete:
      if (state.mode != EditorMode::Select) return;
      apply_delete_selection(input, context.board);
      return;
    // Copy and cut test no mode here. They rely on the selection being empty when there is nothing
    // to take, and their result is not needed.
    case ShortcutAction::Copy: copy_selection(input, context.board); return;
    case ShortcutAction::Cut: cut_selection(input, context.board); return;
    // The clipboard is not read here; the flag only records that a paste was asked for.
    case ShortcutAction::Paste: input.paste_requested = true; return;
    case ShortcutAction::TurnClockwise: turn_selection(input, sim_core::board::Turn::Clockwise, context.board); return;
    case ShortcutAction::TurnAnticlockwise:
      turn_selection(input, sim_core::board::Turn::Anticlockwise, context.board);
      return;
    case ShortcutAction::Mirror: mirror_selection(input, context.board); return;
    case ShortcutAction::SaveBlock: open_block_name_field(input); return;
    case ShortcutAction::Blocks: input.blocks_picker_requested = true; return;
    case ShortcutAction::StepTick:
      // A stopped simulation has nothing to step: "." acts only on a paused run.
      if (context.sim_running && context.sim_paused) ++input.step_ticks;
      return;
    // Speed changes add up until they are taken, so one press down and one up cancel out.
    case ShortcutAction::SpeedDown: --input.speed_steps; return;
    case ShortcutAction::SpeedUp: ++input.speed_steps; return;
    case ShortcutAction::FitBoard: input.camera_actions.emplace_back(camera_actions::FitBoard{}); return;
    case ShortcutAction::ZoomIn:
      // One press zooms by as much as one wheel notch, but passes no position, whereas the wheel
      // passes the cursor.
      input.camera_actions.emplace_back(camera_actions::ZoomSteps{kZoomStepsPerNotch, std::nullopt});
      return;
    case ShortcutAction::ZoomOut:
      input.camera_actions.emplace_back(camera_actions::ZoomSteps{-kZoomStepsPerNotch, std::nullopt});
      return;
    case ShortcutAction::Cancel:
      // With the menu open, Cancel closes only the menu; gestures and the selection survive until
      // it is pressed again.
      if (state.settings_open) {
        state.close_settings_menu();
      } else {
        cancel_all_preview_interaction(input);
        clear_selection_state(input);
      }
      return;
    default: return;  // tool and mode actions, taken above
  }
}

// The key as the shortcut table names keys; absent for keys no shortcut uses.
std::optional<std::pair<ShortcutKeyKind, char>> shortcut_key(const input::LogicalKey& key) {
  switch (key.named) {
    // Named keys carry no character, so a zero fills that half of the pair.
    case NamedKey::Enter: return std::make_pair(ShortcutKeyKind::Enter, '\0');
    case NamedKey::Delete: return std::make_pair(ShortcutKeyKind::Delete, '\0');
    case NamedKey::Backspace: return std::make_pair(ShortcutKeyKind::Backspace, '\0');
    case NamedKey::Escape: return std::make_pair(ShortcutKeyKind::Escape, '\0');
    case NamedKey::Home: return std::make_pair(ShortcutKeyKind::Home, '\0');
    case NamedKey::Character:
      if (const std::optional<char> c = single_character(key)) return std::make_pair(ShortcutKeyKind::Character, *c);
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace

// Each check narrows what is left: the shelf field, then Space, then releases and repeats, then
// keys without a shortcut, and last the open settings menu.
void handle_keyboard_input(InputState& input, const input::window_events::KeyboardInput& key,
                           const InputContext& context) {
  // The shelf's name field takes every key while it is open, Space included.
  if (handle_shelf_panel_key(input, key)) return;
  // Space is held state rather than an action, so it is tracked even with the settings
  // menu open; otherwise a release there would leave it stuck.
  if (key.key.named == NamedKey::Space) {
    if (key.pressed) {
      input.space_held = true;
    } else {
      input.space_held = false;
      // Letting go of Space ends a pan made with the left button, but not one made with the middle
      // button. Both fields are cleared, because button_pan would set a new anchor on the next
      // move if the button were still recorded.
      if (input.pan_button && input.pan_button->kind == input::MouseButtonKind::Left) {
        input.pan_anchor.reset();
        input.pan_button.reset();
      }
    }
    return;
  }
  // Space has returned by now, so this affects shortcuts alone: they act once per press, and
  // holding the undo key does not run through the history.
  if (!key.pressed || key.repeat) return;

  const auto pressed = shortcut_key(key.key);
  if (!pressed) return;
  // Control and Super count as the same modifier for the table.
  const bool ctrl_held = (input.modifiers & (modifier_bits::kControl | modifier_bits::kSuper)) != 0;
  const bool shift_held = (input.modifiers & modifier_bits::kShift) != 0;
  const SelectionEditor& selection = input.selection;
  // Passed to the table so that a key can depend on whether a selection exists. A floating block
  // counts too, although no board cells are selected while it hangs from the pointer.
  const bool selection_active =
      input.toolbox.mode == EditorMode::Select && (!selection.selected.empty() || selection.floating.has_value());
  const std::optional<ShortcutAction> action = sim_vocabulary::toolbox::shortcut_for_key(
      pressed->first, pressed->second, ctrl_held, shift_held, selection_active);
  if (!action) return;
  // The open settings menu takes every key but the one that closes it.
  if (input.toolbox.settings_open && *action != ShortcutAction::Cancel) return;
  perform(input, *action, context);
}

}  // namespace sim_shell::input
