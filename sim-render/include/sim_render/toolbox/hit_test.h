#pragma once

#include "sim_render/toolbox/layout.h"
#include "sim_render/toolbox/vocabulary.h"

// Maps a point (physical pixels) to the toolbox item under it. A point on an edge counts
// as inside; gaps between items hit nothing.
namespace sim_render::toolbox::hit_test {

// The first slot containing the point, when the point lies inside the bar: slot 0 the
// mode button, 1 settings, 2..6 the tools in ToolKind order, 7 pause, 8 run/stop, 9 the
// Blocks button.
ToolboxHit toolbox_hit_test(float x, float y, const ToolboxLayout& layout);

// The two-item panels share one shape and one test; the selection actions are three.
HistoryButton history_hit_test(float x, float y, const ButtonPairLayout& layout);
SelectionButton selection_action_hit_test(float x, float y, const SelectionActionLayout& layout);
MetalPickerItem metal_picker_hit_test(float x, float y, const ButtonPairLayout& layout);

ModePickerItem mode_picker_hit_test(float x, float y, const PickerLayout& layout);
// Item i (from the top) is port kind 3 - i: PowerHigh at the top, Input next to the bar.
PortPickerItem port_picker_hit_test(float x, float y, const PickerLayout& layout);
SettingsItem settings_menu_hit_test(float x, float y, const SettingsMenuLayout& layout);

}  // namespace sim_render::toolbox::hit_test
