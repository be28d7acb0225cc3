/*
 * Checks what mouse, wheel and keyboard events do to the input state: the commands and camera
 * actions they queue, and the tool, mode, selection and hover they leave behind. Most tests send
 * events through the fixture and then read the queue; they call apply_queued where a later step
 * needs the changed board or an empty queue. Camera actions are never applied, so the camera stays
 * put and screen positions hold throughout a test. Tests that loop over a table put back the state
 * a row depends on, because the rows share one fixture.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "sim_shell/input/port.h"
#include "sim_shell/input/toolbox_bridge.h"
#include "sim_vocabulary/shortcuts.h"

namespace sim_shell::input {
namespace {

namespace cell = sim_core::cell;
namespace edits = sim_core::board::edits;
namespace commands = sim_core::sim::commands;
namespace mods = input::modifiers;
using input::NamedKey;
using input::ScrollUnit;
using sim_core::board::EraseTarget;
using sim_core::board::TraceStep;
using namespace testing_support;

class KbmHandlerTest : public InputFixture {};

// ---- Wheel ----------------------------------------------------------------------

TEST_F(KbmHandlerTest, WheelNotchesAccumulateIntoZoomStepsAtTheCursor) {
  struct Wheel {
    ScrollUnit unit;
    float dy;
    // An empty value means the event must append nothing, which is stricter than appending zero
    // steps.
    std::optional<int32_t> steps;  // the ZoomSteps this event appends, if any
  };
  struct Case {
    const char* name;
    std::vector<Wheel> events;
    float left_over;
  };
  // A notch is 120 pixels or one line and gives five zoom steps; what is left stays in the
  // accumulator, in pixels. Two events of 0.75 lines are 90 + 90 = 180, so the first gives nothing
  // and the second gives 5 steps with 60 left over. Opposite movements cancel out. The tiny delta
  // in the last row must be dropped, not stored, since EXPECT_FLOAT_EQ would tell 1e-9 from 0.
  const std::vector<Case> cases = {
      {"two half notches", {{ScrollUnit::Pixels, 60, {}}, {ScrollUnit::Pixels, 60, 5}}, 0},
      {"a quarter notch waits", {{ScrollUnit::Pixels, 30, {}}}, 30},
      {"two notches down", {{ScrollUnit::Pixels, -240, -10}}, 0},
      {"one line", {{ScrollUnit::Lines, 1.0f, 5}}, 0},
      {"fractional lines", {{ScrollUnit::Lines, 0.75f, {}}, {ScrollUnit::Lines, 0.75f, 5}}, 60},
      {"a notch and a half", {{ScrollUnit::Pixels, 180, 5}}, 60},
      {"back and forth", {{ScrollUnit::Pixels, 100, {}}, {ScrollUnit::Pixels, -100, {}}}, 0},
      {"no delta at all", {{ScrollUnit::Pixels, 1e-9f, {}}}, 0},
  };
  for (const Case& c : cases) {
    // The accumulator carries over from event to event, so each row needs a new state, and with it
    // a new cursor position for the zoom's focus.
    input_ = InputState{};
    move_to({300, 200});
    for (const Wheel& wheel : c.events) {
      send(we::MouseWheel{wheel.unit, 0.0f, wheel.dy});
      if (wheel.steps) {
        ASSERT_EQ(input_.camera_actions.size(), 1u) << c.name;
        const auto* zoom = std::get_if<camera_actions::ZoomSteps>(&input_.camera_actions[0]);
        ASSERT_NE(zoom, nullptr) << c.name;
        EXPECT_EQ(zoom->steps, *wheel.steps) << c.name;
        EXPECT_EQ(zoom->focus, (Vec2{300, 200})) << c.name;
      } else {
        EXPECT_TRUE(input_.camera_actions.empty()) << c.name;
      }
      // Emptied after each event, so that the size check above counts only what this one event
      // appended.
      input_.camera_actions.clear();
    }
    EXPECT_FLOAT_EQ(input_.wheel_accumulator, c.left_over) << c.name;
  }
}

TEST_F(KbmHandlerTest, WheelZoomsOverTheToolboxAndWithoutACursor) {
  // The cursor has not moved yet, so there is no point to zoom around and the focus stays empty,
  // but the zoom itself still happens.
  send(we::MouseWheel{ScrollUnit::Lines, 0.0f, 1.0f});
  ASSERT_EQ(input_.camera_actions.size(), 1u);
  EXPECT_EQ(std::get<camera_actions::ZoomSteps>(input_.camera_actions[0]).focus, std::nullopt);

  input_.camera_actions.clear();
  // The toolbox does not swallow the wheel: with the cursor on one of its slots, a line down still
  // gives -5 steps.
  move_to(centre_of(geometry().bar.slots[3]));
  send(we::MouseWheel{ScrollUnit::Lines, 0.0f, -1.0f});
  ASSERT_EQ(input_.camera_actions.size(), 1u);
  EXPECT_EQ(std::get<camera_actions::ZoomSteps>(input_.camera_actions[0]).steps, -5);
}

// ---- Keyboard -------------------------------------------------------------------

TEST_F(KbmHandlerTest, DigitOnceSelectsTwiceSwitchesTheVariant) {
  // Starting from another tool, the first press of 1 only selects Metal. The variant flips on a
  // press that finds Metal already selected.
  input_.toolbox.tool = ToolKind::Via;
  tap_key(character("1"));
  EXPECT_EQ(input_.toolbox.tool, ToolKind::Metal);
  EXPECT_FALSE(input_.toolbox.metal_bridge);
  // A key held down repeats without acting.
  key(character("1"), true, true);
  EXPECT_FALSE(input_.toolbox.metal_bridge);
  tap_key(character("1"));
  EXPECT_TRUE(input_.toolbox.metal_bridge);
  tap_key(character("1"));
  EXPECT_FALSE(input_.toolbox.metal_bridge);

  tap_key(character("5"));
  EXPECT_EQ(input_.toolbox.tool, ToolKind::Port);
  EXPECT_EQ(input_.toolbox.port_kind, PortKind::Input);
  // Each further press moves one kind on, and the fourth wraps round to Input.
  for (const PortKind expected : {PortKind::Output, PortKind::Clock, PortKind::PowerHigh, PortKind::Input}) {
    tap_key(character("5"));
    EXPECT_EQ(input_.toolbox.port_kind, expected);
  }
}

TEST_F(KbmHandlerTest, ToolKeysLeaveSelectAndInteractForPaint) {
  for (const EditorMode mode : {EditorMode::Select, EditorMode::Interact}) {
    input_.toolbox.mode = mode;
    // The open picker, the selection and the half-finished press are set by hand as leftovers of
    // the old mode, all of which the switch to Paint has to clear.
    input_.toolbox.metal_picker_open = true;
    input_.selection.selected = {{1, 1}};
    input_.interact_press.state = InteractPressState::Pressed;
    tap_key(character("3"));
    EXPECT_EQ(input_.toolbox.mode, EditorMode::Paint);
    EXPECT_EQ(input_.toolbox.tool, ToolKind::SiliconP);
    EXPECT_FALSE(input_.toolbox.metal_picker_open);
    EXPECT_TRUE(input_.selection.selected.empty());
    EXPECT_EQ(input_.interact_press.state, InteractPressState::Idle);
  }
  // In Erase mode a tool key keeps the mode.
  input_.toolbox.mode = EditorMode::Erase;
  tap_key(character("2"));
  EXPECT_EQ(input_.toolbox.mode, EditorMode::Erase);
  EXPECT_EQ(input_.toolbox.tool, ToolKind::SiliconN);
}

TEST_F(KbmHandlerTest, ModeKeysAnyCase) {
  const std::vector<std::pair<const char*, EditorMode>> cases = {
      {"b", EditorMode::Paint}, {"E", EditorMode::Erase}, {"v", EditorMode::Select}, {"B", EditorMode::Paint}};
  for (const auto& [text, mode] : cases) {
    // The open picker and the pending press are set again for every row, since the key before has
    // cleared them.
    input_.toolbox.mode_picker_open = true;
    input_.pending_press = PendingPress{};
    tap_key(character(text));
    EXPECT_EQ(input_.toolbox.mode, mode) << text;
    EXPECT_FALSE(input_.toolbox.mode_picker_open);
    EXPECT_FALSE(input_.pending_press.has_value());
  }
}

TEST_F(KbmHandlerTest, HistoryShortcutsNeedCtrlOrSuperAndAHistory) {
  struct Case {
    const char* name;
    uint32_t modifiers;
    const char* key;
    bool can_undo;
    bool can_redo;
    int expected;  // 0 nothing, 1 Undo, 2 Redo
  };
  // In the rows with a wrong modifier both undo and redo are possible, so only the modifiers can
  // be the reason that nothing happens. With nothing to undo, Ctrl+Z must not fall back to a redo
  // although one is available. Both "z" and "Z" are tried with Shift held.
  const std::vector<Case> cases = {
      {"ctrl z", mods::kControl, "z", true, true, 1},
      {"super z", mods::kSuper, "z", true, true, 1},
      {"ctrl z, nothing to undo", mods::kControl, "z", false, true, 0},
      {"ctrl shift z", mods::kControl | mods::kShift, "Z", true, true, 2},
      {"ctrl shift z, nothing to redo", mods::kControl | mods::kShift, "z", true, false, 0},
      {"ctrl y", mods::kControl, "y", true, true, 2},
      {"super y", mods::kSuper, "y", false, true, 2},
      {"z alone", 0, "z", true, true, 0},
      {"shift z", mods::kShift, "z", true, true, 0},
      {"alt z", mods::kAlt, "z", true, true, 0},
      {"y alone", 0, "y", true, true, 0},
  };
  for (const Case& c : cases) {
    input_ = InputState{};
    set_modifiers(c.modifiers);
    InputContext ctx = context();
    ctx.can_undo = c.can_undo;
    ctx.can_redo = c.can_redo;
    // Sent directly, because send would build its own context and lose the undo and redo flags set
    // above.
    handle_kbm_window_event(input_, we::KeyboardInput{character(c.key), true, false, c.modifiers}, ctx, kT0);
    switch (c.expected) {
      case 0: EXPECT_TRUE(input_.commands.empty()) << c.name; break;
      case 1: EXPECT_NE(only_command_as<commands::Undo>(input_.commands), nullptr) << c.name; break;
      case 2: EXPECT_NE(only_command_as<commands::Redo>(input_.commands), nullptr) << c.name; break;
    }
  }
}

TEST_F(KbmHandlerTest, RunStopAndPauseKeys) {
  struct Case {
    input::LogicalKey key;
    bool running;
    bool paused;
    std::optional<Command> expected;
  };
  // Starting a stopped simulation is expressed as SetPaused{false}, whereas stopping has its own
  // command. P acts only during a run, so on a stopped simulation it queues nothing. R runs and
  // stops here because no cells are selected; with a selection it would turn them.
  const std::vector<Case> cases = {
      {character("r"), false, true, commands::SetPaused{false}},
      {character("r"), true, false, commands::Stop{}},
      {named(NamedKey::Enter), true, true, commands::Stop{}},
      {named(NamedKey::Enter), false, true, commands::SetPaused{false}},
      {character("p"), true, false, commands::SetPaused{true}},
      {character("p"), true, true, commands::SetPaused{false}},
      {character("p"), false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    input_.commands.clear();
    // Setting the flags on sim_ is enough, since the next key event reads them through a new
    // context.
    sim_.running = c.running;
    sim_.paused = c.paused;
    key(c.key);
    if (!c.expected) {
      EXPECT_TRUE(input_.commands.empty());
      continue;
    }
    ASSERT_EQ(input_.commands.size(), 1u);
    // index() compares only the kind of command. SetPaused also carries a value, which is checked
    // separately below.
    EXPECT_EQ(input_.commands[0].index(), c.expected->index());
    if (const auto* set = std::get_if<commands::SetPaused>(&*c.expected)) {
      EXPECT_EQ(std::get<commands::SetPaused>(input_.commands[0]).paused, set->paused);
    }
  }
}

// "." asks the next frame for one tick, only while a run is paused; a held key (auto-repeat)
// steps nothing more.
TEST_F(KbmHandlerTest, PeriodAsksForOneTickOnlyWhilePaused) {
  struct Case {
    bool running;
    bool paused;
    uint32_t expected;
  };
  // Each row sends a press and an auto-repeat of the same key, so the paused run expects 1, not 2.
  const Case cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
  for (const Case& c : cases) {
    input_.step_ticks = 0;
    sim_.running = c.running;
    sim_.paused = c.paused;
    key(character("."));
    key(character("."), true, true);
    EXPECT_EQ(input_.step_ticks, c.expected) << c.running << c.paused;
    EXPECT_TRUE(input_.commands.empty());
  }
  sim_.running = true;
  sim_.paused = true;
  input_.step_ticks = 0;
  tap_key(character("."));
  tap_key(character("."));
  // Separate taps add up until something takes the count, so two quick taps are worth two ticks.
  EXPECT_EQ(input_.step_ticks, 2u);
  // With the settings menu open the key does nothing.
  input_.toolbox.settings_open = true;
  tap_key(character("."));
  EXPECT_EQ(input_.step_ticks, 2u);
}

TEST_F(KbmHandlerTest, EscapeDropsTheStrokeAndTheSelection) {
  paint_mode(ToolKind::Metal);
  move_to_cell({0, 0});
  press();
  move_to_cell({3, 0});
  ASSERT_TRUE(input_.stroke.active());
  // Planted by hand in the middle of the stroke, to show that a single Escape drops both.
  input_.selection.selected = {{7, 7}};
  tap_key(named(NamedKey::Escape));
  EXPECT_FALSE(input_.stroke.active());
  EXPECT_TRUE(input_.stroke.valid);
  EXPECT_TRUE(input_.selection.selected.empty());
  // The button is still down when Escape arrives; letting go afterwards must not commit the
  // dropped stroke.
  release();
  EXPECT_TRUE(input_.commands.empty());
}

// Every key of the shortcut table, the one the tooltips name included, does what its
// entry says: the tooltip and the key handler cannot disagree about a key.
TEST_F(KbmHandlerTest, EveryShortcutKeyPerformsItsEntrysAction) {
  using sim_vocabulary::toolbox::ShortcutAction;
  using sim_vocabulary::toolbox::ShortcutKeyKind;
  using sim_vocabulary::toolbox::ShortcutModifiers;
  // The selected cell holds something to copy, turn and mirror.
  ASSERT_TRUE(sim_.board.paint_metal_trace({{0, 0}, 0}).has_value());
  for (const sim_vocabulary::toolbox::Shortcut& entry : sim_vocabulary::toolbox::shortcuts()) {
    for (const sim_vocabulary::toolbox::ShortcutKey& shortcut_key : entry.used_keys()) {
      // Names the action and the key in each failure, since the loops give no other hint as to
      // which entry went wrong.
      const std::string what =
          "action " + std::to_string(static_cast<int>(entry.action)) + " caption \"" + std::string(entry.caption) +
          "\" key " + std::to_string(static_cast<int>(shortcut_key.kind)) + " '" + shortcut_key.character + "'";
      // A state in which every action has something to act on: no tool, Select mode
      // with a selection, a history both ways, a running simulation.
      input_ = InputState{};
      // With no tool selected, a tool key has to set one, and any other action that touches the
      // tool shows up in the check at the end of the loop.
      input_.toolbox.tool.reset();
      input_.toolbox.mode = EditorMode::Select;
      input_.selection.selected = {{0, 0}};
      InputContext ctx = context();
      ctx.can_undo = true;
      ctx.can_redo = true;
      ctx.sim_running = true;
      ctx.sim_paused = false;
      // Cancel is judged by the menu it closes, so the menu must be open. For the other actions it
      // has to stay shut, as an open menu keeps keys other than Escape from acting.
      if (entry.action == ShortcutAction::Cancel) input_.toolbox.settings_open = true;
      // Stepping works only during a paused run, while the pause key is expected to pause one that
      // is going.
      if (entry.action == ShortcutAction::StepTick) ctx.sim_paused = true;
      // R turns a selection; with none it runs and stops.
      if (entry.action == ShortcutAction::RunStop) input_.selection.selected.clear();

      uint32_t modifiers = 0;
      // Picks the smallest set of modifiers that satisfies the entry. Entries that take any
      // modifiers or none are tried with none.
      switch (shortcut_key.modifiers) {
        case ShortcutModifiers::Ctrl:
        case ShortcutModifiers::CtrlNoShift: modifiers = mods::kControl; break;
        case ShortcutModifiers::CtrlShift: modifiers = mods::kControl | mods::kShift; break;
        case ShortcutModifiers::ShiftNoCtrl: modifiers = mods::kShift; break;
        case ShortcutModifiers::Any:
        case ShortcutModifiers::Plain: break;
      }
      // The modifiers go in as an event of their own and again with the key, so both places agree.
      handle_kbm_window_event(input_, we::ModifiersChanged{modifiers}, ctx, kT0);
      LogicalKey pressed;
      switch (shortcut_key.kind) {
        case ShortcutKeyKind::Character: pressed = character(std::string(1, shortcut_key.character)); break;
        case ShortcutKeyKind::Enter: pressed = named(NamedKey::Enter); break;
        case ShortcutKeyKind::Delete: pressed = named(NamedKey::Delete); break;
        case ShortcutKeyKind::Backspace: pressed = named(NamedKey::Backspace); break;
        case ShortcutKeyKind::Escape: pressed = named(NamedKey::Escape); break;
        case ShortcutKeyKind::Home: pressed = named(NamedKey::Home); break;
      }
      handle_kbm_window_event(input_, we::KeyboardInput{pressed, true, false, modifiers}, ctx, kT0);

      const toolbox::ToolboxState& state = input_.toolbox;
      // Without a default case the compiler can warn when a new ShortcutAction has no check here.
      switch (entry.action) {
        case ShortcutAction::ToolMetal: EXPECT_EQ(state.tool, ToolKind::Metal) << what; break;
        case ShortcutAction::ToolSiliconN: EXPECT_EQ(state.tool, ToolKind::SiliconN) << what; break;
        case ShortcutAction::ToolSiliconP: EXPECT_EQ(state.tool, ToolKind::SiliconP) << what; break;
        case ShortcutAction::ToolVia: EXPECT_EQ(state.tool, ToolKind::Via) << what; break;
        case ShortcutAction::ToolPort: EXPECT_EQ(state.tool, ToolKind::Port) << what; break;
        case ShortcutAction::ModePaint: EXPECT_EQ(state.mode, EditorMode::Paint) << what; break;
        case ShortcutAction::ModeErase: EXPECT_EQ(state.mode, EditorMode::Erase) << what; break;
        case ShortcutAction::ModeSelect:
          // Already in Select: the key still resets the selection as a mode key does.
          EXPECT_EQ(state.mode, EditorMode::Select) << what;
          EXPECT_TRUE(input_.selection.selected.empty()) << what;
          break;
        case ShortcutAction::PauseToggle: {
          // The run is not paused, so the toggle must ask for a pause.
          const auto* paused = only_command_as<commands::SetPaused>(input_.commands);
          ASSERT_NE(paused, nullptr) << what;
          EXPECT_TRUE(paused->paused) << what;
          break;
        }
        case ShortcutAction::RunStop:
          // The context says the simulation is running, so the key that runs and stops must stop
          // it.
          EXPECT_NE(only_command_as<commands::Stop>(input_.commands), nullptr) << what;
          break;
        case ShortcutAction::Undo: EXPECT_NE(only_command_as<commands::Undo>(input_.commands), nullptr) << what; break;
        case ShortcutAction::Redo: EXPECT_NE(only_command_as<commands::Redo>(input_.commands), nullptr) << what; break;
        // The key only starts duplicating; no edit may be queued yet.
        case ShortcutAction::Duplicate:
          EXPECT_TRUE(input_.selection.duplicating) << what;
          EXPECT_TRUE(input_.commands.empty()) << what;
          break;
        case ShortcutAction::Delete: {
          const auto* removal = only_command_as<commands::ApplyEdits>(input_.commands);
          ASSERT_NE(removal, nullptr) << what;
          EXPECT_EQ(removal->edits, (std::vector<BoardEdit>{edits::DeleteCells{{{0, 0}}}})) << what;
          break;
        }
        case ShortcutAction::Cancel: EXPECT_FALSE(state.settings_open) << what; break;
        case ShortcutAction::StepTick:
          EXPECT_EQ(input_.step_ticks, 1u) << what;
          EXPECT_TRUE(input_.commands.empty()) << what;
          break;
        case ShortcutAction::Copy:
          EXPECT_TRUE(input_.clipboard_out.has_value()) << what;
          EXPECT_TRUE(input_.commands.empty()) << what;
          break;
        // One key press must give both the clipboard text and the removal of the cells.
        case ShortcutAction::Cut: {
          EXPECT_TRUE(input_.clipboard_out.has_value()) << what;
          const auto* removal = only_command_as<commands::ApplyEdits>(input_.commands);
          ASSERT_NE(removal, nullptr) << what;
          EXPECT_EQ(removal->edits, (std::vector<BoardEdit>{edits::DeleteCells{{{0, 0}}}})) << what;
          break;
        }
        // The key handler only raises a request and does not read the clipboard itself.
        case ShortcutAction::Paste: EXPECT_TRUE(input_.paste_requested) << what; break;
        case ShortcutAction::TurnClockwise:
        case ShortcutAction::TurnAnticlockwise: {
          const auto* turn = only_command_as<commands::ApplyEdits>(input_.commands);
          ASSERT_NE(turn, nullptr) << what;
          const sim_core::board::Turn expected = entry.action == ShortcutAction::TurnClockwise
                                                     ? sim_core::board::Turn::Clockwise
                                                     : sim_core::board::Turn::Anticlockwise;
          EXPECT_EQ(turn->edits, (std::vector<BoardEdit>{edits::RotateCells{{{0, 0}}, expected}})) << what;
          break;
        }
        case ShortcutAction::Mirror: {
          const auto* mirror = only_command_as<commands::ApplyEdits>(input_.commands);
          ASSERT_NE(mirror, nullptr) << what;
          EXPECT_EQ(mirror->edits, (std::vector<BoardEdit>{edits::MirrorCells{{{0, 0}}}})) << what;
          break;
        }
        // Saving starts by opening the name field.
        case ShortcutAction::SaveBlock: EXPECT_TRUE(input_.shelf.name_field.has_value()) << what; break;
        case ShortcutAction::Blocks: EXPECT_TRUE(input_.blocks_picker_requested) << what; break;
        case ShortcutAction::SpeedDown:
        case ShortcutAction::SpeedUp:
          EXPECT_EQ(input_.speed_steps, entry.action == ShortcutAction::SpeedUp ? 1 : -1) << what;
          EXPECT_TRUE(input_.commands.empty()) << what;
          break;
        case ShortcutAction::FitBoard:
          EXPECT_EQ(input_.camera_actions, (std::vector<CameraAction>{camera_actions::FitBoard{}})) << what;
          EXPECT_TRUE(input_.commands.empty()) << what;
          break;
        case ShortcutAction::ZoomIn:
        case ShortcutAction::ZoomOut: {
          // One wheel notch around the window's middle.
          const int32_t steps = entry.action == ShortcutAction::ZoomIn ? kZoomStepsPerNotch : -kZoomStepsPerNotch;
          EXPECT_EQ(input_.camera_actions, (std::vector<CameraAction>{camera_actions::ZoomSteps{steps, std::nullopt}}))
              << what;
          break;
        }
      }
      // Every action but the tool and mode keys leaves tool and mode as they were.
      if (!sim_vocabulary::toolbox::shortcut_tool(entry.action) &&
          !sim_vocabulary::toolbox::shortcut_mode(entry.action)) {
        EXPECT_EQ(state.mode, EditorMode::Select) << what;
        EXPECT_FALSE(state.tool.has_value()) << what;
      }
    }
  }
}

// ---- Settings menu --------------------------------------------------------------

TEST_F(KbmHandlerTest, OpenSettingsMenuTakesThePointerAndOnlyEscapeActs) {
  paint_mode(ToolKind::Metal);
  // Opens the menu by a real click on its slot, so the rest of the test starts from the state a
  // user would reach.
  click_at(centre_of(geometry().bar.slots[sim_render::toolbox::kSettingsSlot]));
  ASSERT_TRUE(input_.toolbox.settings_open);

  // Keys other than Escape do nothing.
  tap_key(character("2"));
  tap_key(character("e"));
  EXPECT_EQ(input_.toolbox.tool, ToolKind::Metal);
  EXPECT_EQ(input_.toolbox.mode, EditorMode::Paint);

  // A drag over the board paints nothing; the board hover is gone.
  move_to_cell({0, 0});
  EXPECT_FALSE(input_.hover.cell.has_value());
  press();
  move_to_cell({3, 0});
  EXPECT_FALSE(input_.stroke.active());
  // The middle button normally pans from anywhere on the board; with the menu open it must not.
  press(MouseButtonKind::Middle);
  move_to_cell({4, 0});
  EXPECT_TRUE(input_.camera_actions.empty());
  release(MouseButtonKind::Middle);
  // The left press on the board has not been released. Pressing and dragging leave the menu open,
  // while the full clicks in the next test close it.
  ASSERT_TRUE(input_.toolbox.settings_open);

  tap_key(named(NamedKey::Escape));
  EXPECT_FALSE(input_.toolbox.settings_open);
  EXPECT_TRUE(input_.commands.empty());
}

TEST_F(KbmHandlerTest, ClickOffTheOpenMenuOnlyClosesIt) {
  paint_mode(ToolKind::Port);
  input_.toolbox.settings_open = true;
  // Pressed and released over a tool slot, then over an empty board cell.
  for (const Vec2 p :
       {centre_of(geometry().bar.slots[sim_render::toolbox::tool_slot(ToolKind::Via)]), screen_of_cell({0, 0})}) {
    // The click on the first point closed the menu, so it has to be opened again for the second.
    input_.toolbox.settings_open = true;
    click_at(p);
    EXPECT_FALSE(input_.toolbox.settings_open);
    EXPECT_EQ(input_.toolbox.tool, ToolKind::Port);
    EXPECT_TRUE(input_.commands.empty());
  }
}

// ---- Paint and Erase ------------------------------------------------------------

TEST_F(KbmHandlerTest, LeftDragPaintsOneStrokeRightDragErases) {
  paint_mode(ToolKind::Metal);
  move_to_cell({0, 0});
  press();
  move_to_cell({1, 0});
  // The pointer jumps from (1, 0) to (3, 0), and the stroke has to fill in (2, 0). Each cell is
  // linked to its neighbours along the path, so the ends have one link and the cells between them
  // two.
  move_to_cell({3, 0});
  release();
  const auto* paint = only_command_as<commands::ApplyEdits>(input_.commands);
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(paint->edits, (std::vector<BoardEdit>{edits::PaintMetalTrace{{{{0, 0}, cell::kEast},
                                                                          {{1, 0}, cell::kEast | cell::kWest},
                                                                          {{2, 0}, cell::kEast | cell::kWest},
                                                                          {{3, 0}, cell::kWest}}}}));
  // Puts the wire on the board so that there is metal to erase, and empties the queue so that the
  // erase is its only command.
  apply_queued();

  // The right button erases with the selected tool's erase variant, in Paint mode too.
  move_to_cell({1, 0});
  press(MouseButtonKind::Right);
  move_to_cell({3, 0});
  release(MouseButtonKind::Right);
  const auto* erase = only_command_as<commands::ApplyEdits>(input_.commands);
  ASSERT_NE(erase, nullptr);
  // The erase covers the cells from the press to the release, (1, 0) to (3, 0); (0, 0) is not on
  // the path and stays.
  EXPECT_EQ(erase->edits, (std::vector<BoardEdit>{edits::EraseLayer{{1, 0}, EraseTarget::Metal, 0},
                                                  edits::EraseLayer{{2, 0}, EraseTarget::Metal, 0},
                                                  edits::EraseLayer{{3, 0}, EraseTarget::Metal, 0}}));
}

TEST_F(KbmHandlerTest, PressesOverTheToolboxOrWithSpaceDoNotPaint) {
  paint_mode(ToolKind::Metal);
  // The panel lies over the board, so a press there must not reach the cell beneath it.
  move_to(centre_of(geometry().history.panel));
  press();
  EXPECT_FALSE(input_.stroke.active());
  release();

  // While Space is held a left press pans, so it must not start a stroke even over a free cell.
  // The key is let go at the end so that it does not stay held in the state.
  key(named(NamedKey::Space));
  move_to_cell({0, 0});
  press();
  EXPECT_FALSE(input_.stroke.active());
  release();
  key(named(NamedKey::Space), false);
  EXPECT_TRUE(input_.commands.empty());
}

TEST_F(KbmHandlerTest, ViaClickPlacesOneViaAtThePressCellHoweverFarItWasDragged) {
  // Metal and N silicon at (0,0) and (1,0): a via may go on either.
  edit_board(
      {edits::PaintMetalTrace{{{{0, 0}, cell::kEast}, {{1, 0}, cell::kWest}}},
       edits::PaintSiliconTrace{sim_core::board::SiliconKind::N, {{{0, 0}, cell::kEast}, {{1, 0}, cell::kWest}}}});
  paint_mode(ToolKind::Via);
  move_to_cell({0, 0});
  press();
  // Via is a click tool: the press is only remembered, with no stroke begun, and the release
  // places the via.
  ASSERT_TRUE(input_.pending_press.has_value());
  EXPECT_FALSE(input_.stroke.active());
  move_to_cell({1, 0});
  move_to_cell({4, 0});
  EXPECT_FALSE(input_.stroke.active());
  release();
  const auto* place = only_command_as<commands::ApplyEdits>(input_.commands);
  ASSERT_NE(place, nullptr);
  // The pointer ends at (4, 0), yet the via goes to (0, 0), where the button went down.
  EXPECT_EQ(place->edits, (std::vector<BoardEdit>{edits::PlaceVia{{0, 0}}}));
  EXPECT_FALSE(input_.pending_press.has_value());
  EXPECT_FALSE(input_.stroke.active());

  // Dragged off a cell where no via can go: nothing is queued.
  input_.commands.clear();
  move_to_cell({5, 5});
  press();
  // The refusal is flagged at the press. Releasing over (1, 0), where a via could go, does not
  // make up for it.
  EXPECT_TRUE(input_.invalid_place.flag);
  move_to_cell({1, 0});
  release();
  EXPECT_TRUE(input_.commands.empty());
}

// Like a via, a bridge is placed once per click and not drawn as a stroke. The wire under the
// press runs east to west and the bridge crosses it north to south, on (1, 0) alone, although the
// pointer ends three cells away.
TEST_F(KbmHandlerTest, BridgePressPlacesOneStraightBridgeOnRelease) {
  edit_board(
      {edits::PaintMetalTrace{{{{0, 0}, cell::kEast}, {{1, 0}, cell::kEast | cell::kWest}, {{2, 0}, cell::kWest}}}});
  paint_mode(ToolKind::Metal);
  input_.toolbox.metal_bridge = true;
  const Vec2 start = screen_of_cell({1, 0});
  move_to(start);
  press();
  move_to({start.x + 2.0f, start.y});
  EXPECT_FALSE(input_.invalid_place.flag);
  move_to_cell({1, 3});
  EXPECT_FALSE(input_.stroke.active());
  release();
  const auto* place = only_command_as<commands::ApplyEdits>(input_.commands);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->edits,
            (std::vector<BoardEdit>{edits::PaintMetalBridgeTrace{{TraceStep{{1, 0}, cell::kNorth | cell::kSouth}}}}));
}

TEST_F(KbmHandlerTest, RefusedStrokeCommitsNothing) {
  // The port sits in the path of the drag. One blocked cell refuses the whole stroke, including
  // (0, 0), which is free.
  put_port({1, 0}, Port{PortKind::Output, "O1", false, 1});
  paint_mode(ToolKind::SiliconN);
  move_to_cell({0, 0});
  press();
  move_to_cell({2, 0});
  EXPECT_FALSE(input_.stroke.valid);
  release();
  EXPECT_TRUE(input_.commands.empty());
  // The release also clears the refusal, so the next stroke starts out valid.
  EXPECT_TRUE(input_.stroke.valid);
}

// ---- Ports ----------------------------------------------------------------------

TEST_F(KbmHandlerTest, PortClickNumbersPastTheBoardsLabels) {
  // The highest number that counts is 9, from "I+9", so the next label is I10. "I50x", on an
  // output and with text after its digits, does not count; otherwise the label would be I51.
  put_port({0, 3}, Port{PortKind::Input, "I1", false, 16});
  put_port({1, 3}, Port{PortKind::Input, "I7", false, 16});
  put_port({2, 3}, Port{PortKind::Input, "I+9", false, 16});
  put_port({3, 3}, Port{PortKind::Output, "I50x", false, 1});
  paint_mode(ToolKind::Port);

  move_to_cell({0, 0});
  press();
  // Set only between press and release; the port itself is queued on release.
  EXPECT_TRUE(input_.port_press);
  release();
  EXPECT_FALSE(input_.port_press);
  ASSERT_NE(only_command_as<commands::ApplyEdits>(input_.commands), nullptr);
  apply_queued();
  ASSERT_NE(port_at({0, 0}), nullptr);
  EXPECT_EQ(port_at({0, 0})->label, "I10");
  EXPECT_EQ(port_at({0, 0})->clock_period_ticks, 16u);
  // put_port leaves no history, so the single entry is the click's own.
  EXPECT_EQ(sim_.undo_stack.size(), 1u);

  // The next one counts the port just placed; an occupied cell takes the click silently.
  click_at(screen_of_cell({1, 0}));
  // Must come before the next click, because labels are numbered from the ports on the board and
  // not from the queue.
  apply_queued();
  EXPECT_EQ(port_at({1, 0})->label, "I11");
  click_at(screen_of_cell({1, 0}));
  EXPECT_TRUE(input_.commands.empty());
}

// No mode is set here, so the test relies on a new InputState taking clicks on ports as
// interaction.
TEST_F(KbmHandlerTest, InteractClickTogglesButADragPans) {
  put_port({1, 1}, Port{PortKind::Input, "I1", false, 16});
  struct Case {
    int drag_pixels;
    bool toggles;
    size_t pans;
  };
  // Moved one pixel at a time: the 4th pixel starts the drag, later pixels pan.
  const std::vector<Case> cases = {{0, true, 0}, {3, true, 0}, {4, false, 0}, {5, false, 1}, {8, false, 4}};
  // The state the port should be in, carried from row to row; it flips only in the rows that
  // toggle.
  bool state = false;
  for (const Case& c : cases) {
    const Vec2 start = screen_of_cell({1, 1});
    move_to(start);
    press();
    for (int i = 1; i <= c.drag_pixels; ++i) move_to({start.x + static_cast<float>(i), start.y});
    release();
    EXPECT_EQ(input_.camera_actions.size(), c.pans) << c.drag_pixels;
    for (const CameraAction& action : input_.camera_actions) {
      EXPECT_EQ(std::get<camera_actions::Pan>(action), (camera_actions::Pan{1.0f, 0.0f}));
    }
    input_.camera_actions.clear();
    if (c.toggles) {
      // The toggle uses the command that leaves no history, which is why the undo stack is still
      // empty after all rows.
      const auto* toggle = only_command_as<commands::ApplyEditsUnrecorded>(input_.commands);
      ASSERT_NE(toggle, nullptr) << c.drag_pixels;
      apply_queued();
      state = !state;
    } else {
      EXPECT_TRUE(input_.commands.empty()) << c.drag_pixels;
    }
    EXPECT_EQ(port_at({1, 1})->initial_state, state) << c.drag_pixels;
  }
  EXPECT_TRUE(sim_.undo_stack.empty());
}

TEST_F(KbmHandlerTest, InteractClicksStepTheClockPeriod) {
  put_port({0, 0}, Port{PortKind::Clock, "C1", false, 16});
  put_port({2, 0}, Port{PortKind::Clock, "C2", false, 0});
  // From 16 the period halves to 8 and 4, then wraps round to 16. Each click has to be applied
  // before the next one, which starts from the period on the board.
  for (const uint32_t expected : {8u, 4u, 16u, 8u}) {
    click_at(screen_of_cell({0, 0}));
    apply_queued();
    EXPECT_EQ(port_at({0, 0})->clock_period_ticks, expected);
  }
  click_at(screen_of_cell({2, 0}));
  apply_queued();
  // A period of 0 is outside the cycle and moves to 8, as a period of 16 would.
  EXPECT_EQ(port_at({2, 0})->clock_period_ticks, 8u);
  // The click leaves the hover on the port.
  EXPECT_EQ(input_.hover.cell, (Cell{2, 0}));

  // Outputs, VCC and empty cells take no click.
  put_port({4, 0}, Port{PortKind::Output, "O1", false, 1});
  put_port({6, 0}, Port{PortKind::PowerHigh, "VCC1", false, 1});
  for (const Cell c : {Cell{4, 0}, Cell{6, 0}, Cell{8, 0}}) {
    click_at(screen_of_cell(c));
    EXPECT_TRUE(input_.commands.empty());
  }
}

TEST(ClockPeriod, CyclesThroughSixteenEightFour) {
  // Periods outside the cycle have to find their way into it: 1 to 4 go to 16, 5 to 8 go to 4, and
  // anything above 8 goes to 8, up to the largest 32-bit value. Zero also goes to 8.
  const std::vector<std::pair<uint32_t, uint32_t>> cases = {
      {0, 8}, {1, 16}, {4, 16}, {5, 4}, {8, 4}, {9, 8}, {16, 8}, {1000, 8}, {3, 16}, {7, 4}, {4294967295u, 8}};
  for (const auto& [before, after] : cases) EXPECT_EQ(next_clock_period_ticks(before), after) << before;
}

// ---- Panning --------------------------------------------------------------------

TEST_F(KbmHandlerTest, MiddleOrSpaceDragPansAndNeverClicks) {
  // With the Port tool selected, a pan mistaken for a click would place a port and show up in the
  // queue.
  paint_mode(ToolKind::Port);
  move_to({400, 300});
  press(MouseButtonKind::Middle);
  EXPECT_EQ(input_.pan_anchor, (Vec2{400, 300}));
  move_to({410, 295});
  // The same position again is a move of zero and must not add a second pan.
  move_to({410, 295});
  release(MouseButtonKind::Middle);
  EXPECT_EQ(input_.camera_actions, (std::vector<CameraAction>{camera_actions::Pan{10, -5}}));
  EXPECT_FALSE(input_.pan_anchor.has_value());
  input_.camera_actions.clear();

  // Space + left: no port is placed where the drag ends.
  key(named(NamedKey::Space));
  // The cursor is still at (410, 295) from the first drag, so moving to (420, 300) pans by (10,
  // 5).
  press();
  move_to({420, 300});
  release();
  EXPECT_EQ(input_.camera_actions, (std::vector<CameraAction>{camera_actions::Pan{10, 5}}));
  EXPECT_TRUE(input_.commands.empty());
  key(named(NamedKey::Space), false);
  input_.camera_actions.clear();

  // Letting go of Space ends a left-button pan.
  key(named(NamedKey::Space));
  press();
  // The left button is still down here. Without Space it no longer pans, so the anchor and the
  // button are forgotten and the next move adds nothing.
  key(named(NamedKey::Space), false);
  EXPECT_FALSE(input_.pan_anchor.has_value());
  EXPECT_FALSE(input_.pan_button.has_value());
  move_to({440, 300});
  EXPECT_TRUE(input_.camera_actions.empty());
}

// ---- Hover ----------------------------------------------------------------------

TEST_F(KbmHandlerTest, HoverFollowsTheCursorOverTheBoardOnly) {
  move_to_cell({2, 1});
  EXPECT_EQ(input_.hover.cell, (Cell{2, 1}));
  EXPECT_TRUE(input_.hover.changed);
  // Cleared by hand, with a made-up hover time, so that a move within the cell would give itself
  // away by setting the flag or restarting the time.
  input_.hover.changed = false;
  input_.hover.time = 1.5f;
  // Within the same cell nothing changes.
  const Vec2 p = screen_of_cell({2, 1});
  move_to({p.x + 3, p.y});
  EXPECT_FALSE(input_.hover.changed);
  EXPECT_EQ(input_.hover.time, 1.5f);

  // The toolbox covers the board, so the hover is dropped and not kept on the last cell.
  move_to(centre_of(geometry().bar.slots[0]));
  EXPECT_FALSE(input_.hover.cell.has_value());

  InputContext blocked = context();
  blocked.input_blocked = true;
  // This move uses the fixture's unblocked context and puts the hover on (0, 0). The direct call
  // below, at the same cursor position but with input blocked, then has a hover to clear.
  move_to_cell({0, 0});
  update_grid_hover(input_, input_.cursor, blocked);
  EXPECT_FALSE(input_.hover.cell.has_value());
}

}  // namespace
}  // namespace sim_shell::input
