#pragma once

#include <string>

#include "sim_render/toolbox/toolbox_view.h"

// The text of the toolbox tooltip. Where it goes is layout::active_tooltip_origin_with_density.
namespace sim_render::toolbox::tooltip {

// The tooltip due in this view, or an empty text when there is none: the item's name,
// then " (Shortcut: ", the key and ")" for items that have a key. The bar's tooltip
// item wins over a hovered history button, which wins over a hovered selection-action
// button. Plain ASCII.
std::string tooltip_text(const ToolboxView& view);

}  // namespace sim_render::toolbox::tooltip
