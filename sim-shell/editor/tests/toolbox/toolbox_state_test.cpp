/*
 * Checks the toolbox state without layout or pointer positions: its defaults, how selecting a tool
 * opens and closes pickers, which active tool a mode and tool yield, and the timed updates of
 * tooltip, highlight and reset hold. Tests set the public fields of a ToolboxState, call its
 * functions and read the fields back. Time is passed in, as an Instant for the tooltip and the
 * hold and as elapsed seconds for the highlight, so results do not depend on the real clock. The
 * last tests show how the source of a choice, such as a key or a tap, changes its side effects.
 */
#include "sim_shell/toolbox/toolbox_state.h"

#include <gtest/gtest.h>

#include <chrono>

namespace sim_shell::toolbox {
namespace {

using std::chrono::milliseconds;

const Instant kT0 = Instant{} + std::chrono::hours(1);

// Other tests here build on these defaults without setting them, above all Metal as the tool and a
// highlight of 0.
TEST(ToolboxStateTest, StartsInInteractModeWithMetalSelected) {
  const ToolboxState s;
  EXPECT_EQ(s.mode, EditorMode::Interact);
  EXPECT_EQ(s.tool, ToolKind::Metal);
  EXPECT_EQ(s.port_kind, PortKind::Input);
  EXPECT_FALSE(s.metal_bridge);
  EXPECT_EQ(s.highlight, 0.0f);
  EXPECT_TRUE(s.hovered.is_none());
  EXPECT_TRUE(s.hover_candidate.is_none());
  EXPECT_TRUE(s.tooltip.is_none());
  EXPECT_FALSE(s.hover_since.has_value());
  EXPECT_FALSE(s.mode_picker_open || s.metal_picker_open || s.port_picker_open || s.settings_open);
  EXPECT_EQ(s.mode_picker_hover, ModePickerItem::None);
  EXPECT_EQ(s.metal_picker_hover, MetalPickerItem::None);
  EXPECT_EQ(s.port_picker_hover, PortPickerItem::None);
  EXPECT_EQ(s.settings_hover, SettingsItem::None);
  EXPECT_EQ(s.history_hover, HistoryButton::None);
  EXPECT_EQ(s.selection_hover, SelectionButton::None);
  EXPECT_FALSE(s.reset_hold.has_value());
  EXPECT_EQ(s.reset_hold_progress, 0.0f);
}

// Every picker open with a hover target, to see what each selection closes and clears.
ToolboxState all_pickers_open(std::optional<ToolKind> tool) {
  ToolboxState s;
  // Assigned directly because select_tool would itself open or close the pickers being set up
  // here.
  s.tool = tool;
  s.mode_picker_open = s.metal_picker_open = s.port_picker_open = true;
  s.mode_picker_hover = ModePickerItem::Erase;
  s.metal_picker_hover = MetalPickerItem::MetalBridge;
  s.port_picker_hover = PortPickerItem::Clock;
  return s;
}

TEST(SelectToolTest, AnotherToolSelectsItAndClosesThePickers) {
  // Having no tool and having a different one must behave alike: neither makes Metal a repeat, so
  // its picker closes instead of toggling.
  for (const std::optional<ToolKind> before : {std::optional<ToolKind>{}, std::optional{ToolKind::Via}}) {
    ToolboxState s = all_pickers_open(before);
    s.select_tool(ToolKind::Metal);
    EXPECT_EQ(s.tool, ToolKind::Metal);
    EXPECT_FALSE(s.mode_picker_open || s.metal_picker_open || s.port_picker_open);
    EXPECT_EQ(s.mode_picker_hover, ModePickerItem::None);
    EXPECT_EQ(s.metal_picker_hover, MetalPickerItem::None);
    EXPECT_EQ(s.port_picker_hover, PortPickerItem::None);
  }
}

TEST(SelectToolTest, MetalAgainTogglesTheMetalPicker) {
  ToolboxState s;
  s.mode_picker_open = s.port_picker_open = true;
  s.mode_picker_hover = ModePickerItem::Paint;
  // Metal is the default tool, so this first call is already a repeat and opens the picker. The
  // other pickers close along with it.
  s.select_tool(ToolKind::Metal);
  EXPECT_TRUE(s.metal_picker_open);
  EXPECT_FALSE(s.mode_picker_open || s.port_picker_open);
  EXPECT_EQ(s.mode_picker_hover, ModePickerItem::None);

  s.metal_picker_hover = MetalPickerItem::Metal;
  s.select_tool(ToolKind::Metal);
  EXPECT_FALSE(s.metal_picker_open);
  EXPECT_EQ(s.metal_picker_hover, MetalPickerItem::None);
}

TEST(SelectToolTest, PortAgainTogglesThePortPicker) {
  ToolboxState s = all_pickers_open(ToolKind::Port);
  // Closed first so that the repeat opens it. Had it stayed open, the toggle would close it and
  // the test could not tell toggling from closing everything.
  s.port_picker_open = false;
  s.select_tool(ToolKind::Port);
  EXPECT_TRUE(s.port_picker_open);
  EXPECT_FALSE(s.mode_picker_open || s.metal_picker_open);
  EXPECT_EQ(s.mode_picker_hover, ModePickerItem::None);
  EXPECT_EQ(s.metal_picker_hover, MetalPickerItem::None);

  s.port_picker_hover = PortPickerItem::Output;
  s.select_tool(ToolKind::Port);
  EXPECT_FALSE(s.port_picker_open);
  EXPECT_EQ(s.port_picker_hover, PortPickerItem::None);
}

TEST(SelectToolTest, OtherToolsAgainChangeNothing) {
  // These tools have no picker to toggle. Choosing one again leaves even the pickers of other
  // tools open, with their hover targets, unlike choosing a different tool.
  for (ToolKind t : {ToolKind::SiliconN, ToolKind::SiliconP, ToolKind::Via}) {
    ToolboxState s = all_pickers_open(t);
    s.select_tool(t);
    EXPECT_EQ(s.tool, t);
    EXPECT_TRUE(s.mode_picker_open && s.metal_picker_open && s.port_picker_open);
    EXPECT_EQ(s.metal_picker_hover, MetalPickerItem::MetalBridge);
  }
}

// One row of inputs with the choice expected from each function. The number in a choice tells
// variants of one tool apart: for EraseSilicon 0 is N and 1 is P, and for ErasePort Clock gives 2
// and PowerHigh 3.
struct ActiveToolCase {
  EditorMode mode;
  std::optional<ToolKind> tool;
  bool bridge;
  PortKind port;
  ActiveToolChoice paint_or_mode;  // selected_tool
  ActiveToolChoice erase;          // selected_erase_tool
};

TEST(SelectedToolTest, ByModeAndTool) {
  using A = ActiveTool;
  const auto none = std::optional<ToolKind>{};
  // selected_erase_tool does not look at the mode: Select with Metal still yields EraseMetal,
  // where selected_tool yields None. In Erase mode the two functions agree, and without a tool
  // both give None.
  const ActiveToolCase cases[] = {
      {EditorMode::Paint, ToolKind::Metal, false, PortKind::Input, {A::PaintMetal, 0}, {A::EraseMetal, 0}},
      {EditorMode::Paint, ToolKind::Metal, true, PortKind::Input, {A::PaintMetalBridge, 0}, {A::EraseMetalBridge, 0}},
      {EditorMode::Paint, ToolKind::SiliconN, false, PortKind::Input, {A::PaintNSilicon, 0}, {A::EraseSilicon, 0}},
      {EditorMode::Paint, ToolKind::SiliconP, false, PortKind::Input, {A::PaintPSilicon, 0}, {A::EraseSilicon, 1}},
      {EditorMode::Paint, ToolKind::Via, false, PortKind::Input, {A::PlaceVia, 0}, {A::EraseVia, 0}},
      {EditorMode::Paint, ToolKind::Port, false, PortKind::Clock, {A::PlaceVia, 0}, {A::ErasePort, 2}},
      {EditorMode::Paint, none, false, PortKind::Input, {A::None, 0}, {A::None, 0}},
      {EditorMode::Erase, ToolKind::Metal, true, PortKind::Input, {A::EraseMetalBridge, 0}, {A::EraseMetalBridge, 0}},
      {EditorMode::Erase, ToolKind::SiliconP, false, PortKind::Input, {A::EraseSilicon, 1}, {A::EraseSilicon, 1}},
      {EditorMode::Erase, ToolKind::Port, false, PortKind::PowerHigh, {A::ErasePort, 3}, {A::ErasePort, 3}},
      {EditorMode::Erase, none, false, PortKind::Input, {A::None, 0}, {A::None, 0}},
      {EditorMode::Select, ToolKind::Metal, false, PortKind::Input, {A::None, 0}, {A::EraseMetal, 0}},
      {EditorMode::Interact, ToolKind::Via, false, PortKind::Input, {A::None, 0}, {A::EraseVia, 0}},
  };
  for (const ActiveToolCase& c : cases) {
    ToolboxState s;
    s.mode = c.mode;
    s.tool = c.tool;
    s.metal_bridge = c.bridge;
    s.port_kind = c.port;
    // The trace prints -1 for a row without a tool, since dereferencing the empty optional would
    // be undefined behavior.
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " tool " << (c.tool ? int(*c.tool) : -1));
    EXPECT_EQ(selected_tool(s), c.paint_or_mode);
    EXPECT_EQ(selected_erase_tool(s), c.erase);
  }
  // Pins the numeric value of None, so a change that shifts the enumerators fails here.
  EXPECT_EQ(static_cast<int>(ActiveTool::None), 10);
}

// The hover bookkeeping the pointer updates do: a new bar item restarts the wait.
void hover(ToolboxState& s, ToolboxHit hit, Instant now) {
  // Both fields get the same item because update_tooltip shows a tooltip just while they agree.
  // Clearing the old tooltip makes the new item wait its full time.
  s.hovered = s.hover_candidate = hit;
  s.hover_since = now;
  s.tooltip = ToolboxHit::none();
}

TEST(TooltipTimingTest, ShowsAfterFourTenthsOfASecondOnTheSameItem) {
  ToolboxState s;
  // No item has been hovered yet and hover_since is empty, so there is no wait to measure.
  update_tooltip(s, kT0);
  EXPECT_TRUE(s.tooltip.is_none());

  hover(s, ToolboxHit::of(ToolboxHitKind::Pause), kT0);
  // The limit is inclusive: 399 ms is too early and exactly 400 ms shows the tooltip.
  update_tooltip(s, kT0 + milliseconds(399));
  EXPECT_TRUE(s.tooltip.is_none());
  update_tooltip(s, kT0 + milliseconds(400));
  EXPECT_EQ(s.tooltip, ToolboxHit::of(ToolboxHitKind::Pause));

  // Moving to another item: the tooltip follows only after another 0.4 s there.
  const Instant t1 = kT0 + milliseconds(1000);
  hover(s, ToolboxHit::tool_item(ToolKind::Via), t1);
  update_tooltip(s, t1 + milliseconds(300));
  EXPECT_TRUE(s.tooltip.is_none());
  update_tooltip(s, t1 + milliseconds(450));
  EXPECT_EQ(s.tooltip, ToolboxHit::tool_item(ToolKind::Via));
}

TEST(TooltipTimingTest, ACandidateThatNoLongerMatchesDropsTheWait) {
  ToolboxState s;
  hover(s, ToolboxHit::tool_item(ToolKind::Via), kT0);
  // The pointer is now on Port while the wait still belongs to Via. At 500 ms the time alone would
  // be enough, so it is the mismatch that must clear the tooltip and drop hover_since.
  s.hovered = ToolboxHit::tool_item(ToolKind::Port);
  s.tooltip = ToolboxHit::tool_item(ToolKind::Via);
  update_tooltip(s, kT0 + milliseconds(500));
  EXPECT_TRUE(s.tooltip.is_none());
  EXPECT_FALSE(s.hover_since.has_value());
}

TEST(HighlightTest, EasesTowardTheSelectedToolAndLandsOnIt) {
  ToolboxState s;
  s.tool = ToolKind::Port;
  // The highlight moves at a constant 24 slots per second, so one frame of 1/60 s covers 0.4. It
  // starts at 0 for Metal and heads for slot 4 of Port.
  update_highlight(s, 1.0f / 60.0f);
  EXPECT_NEAR(s.highlight, 0.4f, 1e-6f);
  // Ten frames in all make 10 x 0.4 = 4.0, up to float rounding. The extra frame after them must
  // land on exactly 4, without overshooting.
  for (int i = 0; i < 9; ++i) update_highlight(s, 1.0f / 60.0f);
  EXPECT_NEAR(s.highlight, 4.0f, 1e-5f);
  update_highlight(s, 1.0f / 60.0f);
  EXPECT_EQ(s.highlight, 4.0f);

  // Backwards, landing exactly.
  s.tool = ToolKind::SiliconN;
  // 0.1 s covers 2.4 slots: 4.0 - 2.4 = 1.6. The next step would reach -0.8, so it stops at the
  // target, 1.
  update_highlight(s, 0.1f);
  EXPECT_NEAR(s.highlight, 1.6f, 1e-5f);
  update_highlight(s, 0.1f);
  EXPECT_EQ(s.highlight, 1.0f);

  // No time, or no tool: it stays.
  s.tool = ToolKind::Via;
  update_highlight(s, 0.0f);
  EXPECT_EQ(s.highlight, 1.0f);
  s.tool.reset();
  update_highlight(s, 0.1f);
  EXPECT_EQ(s.highlight, 1.0f);
}

TEST(ResetHoldTest, ProgressAndCompletionAfterThreeWholeSeconds) {
  ToolboxState s;
  s.settings_open = true;
  s.settings_hover = SettingsItem::ResetBoard;
  // Hovering over Reset Board is not enough: without a press there is no hold, and the progress
  // stays at 0.
  EXPECT_FALSE(update_reset_hold(s, kT0));
  EXPECT_EQ(s.reset_hold_progress, 0.0f);

  s.press_settings_item(SettingsItem::ResetBoard, kT0);
  ASSERT_TRUE(s.reset_hold.has_value());
  // Progress is the elapsed share of 3 s, here 2.5 / 3, about 0.83. It takes the full 3000 ms to
  // complete; 2999 ms still returns false and keeps the menu open.
  EXPECT_FALSE(update_reset_hold(s, kT0 + milliseconds(2500)));
  EXPECT_NEAR(s.reset_hold_progress, 2.5f / 3.0f, 1e-6f);
  EXPECT_FALSE(update_reset_hold(s, kT0 + milliseconds(2999)));
  EXPECT_TRUE(s.settings_open);

  EXPECT_TRUE(update_reset_hold(s, kT0 + milliseconds(3000)));
  EXPECT_FALSE(s.settings_open);
  EXPECT_EQ(s.settings_hover, SettingsItem::None);
  EXPECT_FALSE(s.reset_hold.has_value());
  EXPECT_EQ(s.reset_hold_progress, 0.0f);
  // Fires once.
  EXPECT_FALSE(update_reset_hold(s, kT0 + milliseconds(3100)));
}

TEST(ResetHoldTest, PressesElsewhereAndABackwardClock) {
  ToolboxState s;
  s.press_settings_item(SettingsItem::ResetBoard, kT0);
  // Set by hand because no update has run since the press. Otherwise the value would already be 0
  // and the check below would prove nothing.
  s.reset_hold_progress = 0.5f;
  s.press_settings_item(SettingsItem::ExportJson, kT0);
  EXPECT_FALSE(s.reset_hold.has_value());
  EXPECT_EQ(s.reset_hold_progress, 0.0f);

  s.press_settings_item(SettingsItem::ResetBoard, kT0);
  // A clock 5 s behind the press gives progress 0, not a negative value, and the hold survives so
  // that it can go on once time advances. A release at such a time cancels it instead.
  EXPECT_FALSE(update_reset_hold(s, kT0 - milliseconds(5000)));
  EXPECT_EQ(s.reset_hold_progress, 0.0f);
  EXPECT_TRUE(s.reset_hold.has_value());
}

// The same choice, of the tool already selected, from each source: what it opens,
// closes and cycles differs, and only the key and the click leave Select mode.
TEST(ToolboxStateTest, ChoosingTheSelectedToolDependsOnWhoChoosesIt) {
  struct Case {
    ChoiceSource source;
    ToolKind tool;
    bool left_select;
    bool settings_open;
    bool metal_picker_open;
    bool port_picker_open;
    bool metal_bridge;
    PortKind port_kind;
  };
  // A repeated key cycles the variant in place: Metal turns into its bridge form and Port goes
  // from Input to Output, with no picker and the settings left open. A click opens the tool's
  // picker and closes the settings, and a tap closes them without opening one. A lesson changes
  // none of these fields.
  const Case cases[] = {
      {ChoiceSource::Key, ToolKind::Metal, true, true, false, false, true, PortKind::Input},
      {ChoiceSource::Key, ToolKind::Port, true, true, false, false, false, PortKind::Output},
      {ChoiceSource::Click, ToolKind::Metal, true, false, true, false, false, PortKind::Input},
      {ChoiceSource::Click, ToolKind::Port, true, false, false, true, false, PortKind::Input},
      {ChoiceSource::Tap, ToolKind::Port, true, false, false, false, false, PortKind::Input},
      {ChoiceSource::Lesson, ToolKind::Port, false, true, false, false, false, PortKind::Input},
  };
  for (const Case& c : cases) {
    ToolboxState s;
    s.mode = EditorMode::Select;
    s.tool = c.tool;
    s.settings_open = true;
    // The return value tells whether the choice left Select mode, and it must agree with the mode
    // checked below.
    const bool left = choose_tool(s, c.tool, c.source);
    const auto source = static_cast<int>(c.source);
    EXPECT_EQ(left, c.left_select) << source;
    EXPECT_EQ(s.mode, c.left_select ? EditorMode::Paint : EditorMode::Select) << source;
    EXPECT_EQ(s.tool, c.tool) << source;
    EXPECT_EQ(s.settings_open, c.settings_open) << source;
    EXPECT_EQ(s.metal_picker_open, c.metal_picker_open) << source;
    EXPECT_EQ(s.port_picker_open, c.port_picker_open) << source;
    EXPECT_EQ(s.metal_bridge, c.metal_bridge) << source;
    EXPECT_EQ(s.port_kind, c.port_kind) << source;
  }
}

TEST(ToolboxStateTest, ChoosingAModeClosesItsPickerAndATapClosesEverything) {
  for (const ChoiceSource source : {ChoiceSource::Key, ChoiceSource::Click, ChoiceSource::Tap, ChoiceSource::Lesson}) {
    ToolboxState s;
    s.mode_picker_open = true;
    s.mode_picker_hover = ModePickerItem::Erase;
    s.metal_picker_open = true;
    s.settings_open = true;
    // Erase differs from the default Interact mode, so the check of the mode shows that the choice
    // took effect for each source.
    choose_mode(s, EditorMode::Erase, source);
    const bool tap = source == ChoiceSource::Tap;
    EXPECT_EQ(s.mode, EditorMode::Erase);
    EXPECT_FALSE(s.mode_picker_open);
    // A click closes the picker but keeps its hover target, while the other sources clear it.
    EXPECT_EQ(s.mode_picker_hover == ModePickerItem::None, source != ChoiceSource::Click) << static_cast<int>(source);
    // The metal picker and the settings menu stand for everything besides the mode picker: a tap
    // closes them too, the other sources leave them open.
    EXPECT_EQ(s.metal_picker_open, !tap);
    EXPECT_EQ(s.settings_open, !tap);
  }
}

}  // namespace
}  // namespace sim_shell::toolbox
