/*
 * Turns a pointer position into the toolbar control or panel item under it, using rectangles the
 * layout code has already computed. The point must lie in the enclosing bar or panel first; then
 * the items are tried in index order and the first hit wins. Panel results are cast straight from
 * the item index, so the enum values have to follow the item order, with the item count standing
 * for a miss.
 */
#include "sim_render/toolbox/hit_test.h"

#include <cstdint>

namespace sim_render::toolbox::hit_test {
namespace {

// Index of the item under the point inside the panel, or N when there is none.
template <size_t N>
uint8_t item_index(float x, float y, const PanelLayout<N>& layout) {
  if (!layout.panel.contains(x, y)) return static_cast<uint8_t>(N);
  for (size_t i = 0; i < N; ++i) {
    if (layout.items[i].contains(x, y)) return static_cast<uint8_t>(i);
  }
  return static_cast<uint8_t>(N);
}

}  // namespace

ToolboxHit toolbox_hit_test(float x, float y, const ToolboxLayout& layout) {
  if (!layout.bar.contains(x, y)) return ToolboxHit::none();
  for (size_t i = 0; i < kSlotCount; ++i) {
    if (!layout.slots[i].contains(x, y)) continue;
    switch (i) {
      case kModeSlot: return ToolboxHit::of(ToolboxHitKind::ModeButton);
      case kSettingsSlot: return ToolboxHit::of(ToolboxHitKind::Settings);
      case kPauseSlot: return ToolboxHit::of(ToolboxHitKind::Pause);
      case kRunStopSlot: return ToolboxHit::of(ToolboxHitKind::RunStop);
      case kBlocksSlot: return ToolboxHit::of(ToolboxHitKind::Blocks);
      // An index without a case above is reported as a tool, so a new slot that is not a tool
      // needs its own case.
      default: return ToolboxHit::tool_item(static_cast<ToolKind>(i - kFirstToolSlot));
    }
  }
  return ToolboxHit::none();
}

HistoryButton history_hit_test(float x, float y, const ButtonPairLayout& layout) {
  return static_cast<HistoryButton>(item_index(x, y, layout));
}

SelectionButton selection_action_hit_test(float x, float y, const SelectionActionLayout& layout) {
  return static_cast<SelectionButton>(item_index(x, y, layout));
}

MetalPickerItem metal_picker_hit_test(float x, float y, const ButtonPairLayout& layout) {
  return static_cast<MetalPickerItem>(item_index(x, y, layout));
}

ModePickerItem mode_picker_hit_test(float x, float y, const PickerLayout& layout) {
  return static_cast<ModePickerItem>(item_index(x, y, layout));
}

PortPickerItem port_picker_hit_test(float x, float y, const PickerLayout& layout) {
  const uint8_t i = item_index(x, y, layout);
  // Misses must leave before the subtraction, since 3 - 4 would be -1. Items are stacked in
  // reverse, as in push_port_picker: index 0 is value 3.
  if (i >= 4) return PortPickerItem::None;
  return static_cast<PortPickerItem>(3 - i);
}

SettingsItem settings_menu_hit_test(float x, float y, const SettingsMenuLayout& layout) {
  return static_cast<SettingsItem>(item_index(x, y, layout));
}

}  // namespace sim_render::toolbox::hit_test
