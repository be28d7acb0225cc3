/*
 * Decides what mark or wording a toolbar control carries, and how big that mark and the floating
 * text labels are. Marks come from switches over the control's enum or slot index, with the none
 * glyph or an empty string for values that have nothing to show; slot_glyph hands the mode slot on
 * to mode_glyph. Label sizes are worked out in logical units, clamped there and multiplied back by
 * the density, so the limits hold for the logical size and not for physical pixels. Nothing is
 * kept between calls.
 */
#include "sim_render/labels/hud_glyphs.h"

#include <algorithm>

#include "labels/icon_glyphs.h"

namespace sim_render::labels::hud {

using toolbox::EditorMode;
using namespace toolbox::layout;

namespace {
float clamp_to(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }
}  // namespace

GlyphSpec mode_glyph(EditorMode mode) {
  switch (mode) {
    case EditorMode::Paint: return icon_glyphs::kPaint;
    case EditorMode::Erase: return icon_glyphs::kErase;
    case EditorMode::Select: return icon_glyphs::kSelect;
    case EditorMode::Interact: return icon_glyphs::kInteract;
  }
  return GlyphSpec::none();
}

GlyphSpec slot_glyph(size_t slot, EditorMode mode, bool running) {
  using namespace toolbox;
  // The slot indices are case labels, so they must be compile-time constants, and two controls
  // sharing an index would not compile.
  switch (slot) {
    case kModeSlot: return mode_glyph(mode);
    case kSettingsSlot: return icon_glyphs::kSettings;
    case tool_slot(ToolKind::Metal): return GlyphSpec::letters("M");
    case tool_slot(ToolKind::SiliconN): return GlyphSpec::letters("N");
    case tool_slot(ToolKind::SiliconP): return GlyphSpec::letters("P");
    case tool_slot(ToolKind::Via): return GlyphSpec::letters("V");
    case kPauseSlot: return icon_glyphs::kPause;
    case kRunStopSlot: return running ? icon_glyphs::kStop : icon_glyphs::kRun;
    case kBlocksSlot: return icon_glyphs::kBlocks;
    // The port tool's slot ends up here: push_tools draws its mark as mesh geometry, so it needs
    // no glyph.
    default: return GlyphSpec::none();
  }
}

GlyphSpec history_glyph(toolbox::HistoryButton button) {
  switch (button) {
    case toolbox::HistoryButton::Undo: return icon_glyphs::kUndo;
    case toolbox::HistoryButton::Redo: return icon_glyphs::kRedo;
    case toolbox::HistoryButton::None: break;
  }
  return GlyphSpec::none();
}

GlyphSpec selection_action_glyph(toolbox::SelectionButton button) {
  switch (button) {
    case toolbox::SelectionButton::Duplicate: return icon_glyphs::kDuplicate;
    case toolbox::SelectionButton::Delete: return icon_glyphs::kDelete;
    case toolbox::SelectionButton::SaveBlock: return icon_glyphs::kSaveBlock;
    case toolbox::SelectionButton::None: break;
  }
  return GlyphSpec::none();
}

GlyphSpec metal_picker_glyph(toolbox::MetalPickerItem item) {
  switch (item) {
    case toolbox::MetalPickerItem::Metal: return GlyphSpec::letters("M");
    case toolbox::MetalPickerItem::MetalBridge: return GlyphSpec::letters("B");
    case toolbox::MetalPickerItem::None: break;
  }
  return GlyphSpec::none();
}

std::string settings_label_text(toolbox::SettingsItem item, std::string_view run_speed_label) {
  switch (item) {
    case toolbox::SettingsItem::ImportJson: return "Import JSON";
    case toolbox::SettingsItem::ExportJson: return "Export JSON";
    case toolbox::SettingsItem::ResetBoard: return "Reset Board";
    case toolbox::SettingsItem::FitBoard: return "Fit board";
    case toolbox::SettingsItem::RunSpeed: return "Speed: " + std::string(run_speed_label);
    case toolbox::SettingsItem::None: break;
  }
  return {};
}

// Starts from the tool size the toolbar layout uses for its buttons. At height 600 and density 1
// that is 0.088 * 600 = 52.8, rounded to 53; a mode slot 40 wide then gets 40, while a tool slot
// gets 53 whatever its width.
float slot_icon_size(size_t slot, float slot_width, float height, float density) {
  const float s = toolbox_tool_size_with_density(height, density);
  // The mode, settings, pause and run buttons may be squeezed narrower than a tool.
  const bool squeezable = slot == toolbox::kModeSlot || slot == toolbox::kSettingsSlot || slot == toolbox::kPauseSlot ||
                          slot == toolbox::kRunStopSlot || slot == toolbox::kBlocksSlot;
  return squeezable ? std::min(slot_width, s) : s;
}

// Height 1600 at density 2 is 800 logical, giving 0.025 * 800 = 20 and a label of 40 physical
// pixels.
float tooltip_label_size(float height, float density) {
  const float d = display_density(density);
  return rnd(d * clamp_to(0.025f * logical_height(height, d), 14.0f, 22.0f));
}

float coordinate_label_size(float height, float density) {
  const float d = display_density(density);
  return rnd(d * clamp_to(0.028f * logical_height(height, d), 20.0f, 36.0f));
}

float coordinate_label_margin(float height, float density) {
  const float d = display_density(density);
  return rnd(d * clamp_to(0.018f * logical_height(height, d), 14.0f, 28.0f));
}

}  // namespace sim_render::labels::hud
