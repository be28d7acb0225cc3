#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "sim_render/labels/icons.h"
#include "sim_render/toolbox/vocabulary.h"

// Which glyph each heads-up item shows, and the sizes heads-up labels are made at.
namespace sim_render::labels::hud {

using icons::GlyphSpec;

// Slot 0 and mode-picker item of the mode.
GlyphSpec mode_glyph(toolbox::EditorMode mode);
// Bar slots 0..8. Slot 6 (the port tool) shows no glyph; slot 8 shows the stop glyph only
// while the simulation runs.
GlyphSpec slot_glyph(size_t slot, toolbox::EditorMode mode, bool running);
GlyphSpec history_glyph(toolbox::HistoryButton button);
GlyphSpec selection_action_glyph(toolbox::SelectionButton button);
GlyphSpec metal_picker_glyph(toolbox::MetalPickerItem item);
// "Import JSON", "Export JSON", "Reset Board", "Fit board", and "Speed: " with the run
// speed's own label.
std::string settings_label_text(toolbox::SettingsItem item, std::string_view run_speed_label);

// Sizes, in window pixels, for a window `height` pixels high at display `density`.
// Icon size of bar slot `slot` whose rectangle is `slot_width` wide.
float slot_icon_size(size_t slot, float slot_width, float height, float density);
// Tooltip and settings-menu labels.
float tooltip_label_size(float height, float density);
float coordinate_label_size(float height, float density);
// Distance of the coordinate label from the window's top-left corner.
float coordinate_label_margin(float height, float density);

}  // namespace sim_render::labels::hud
