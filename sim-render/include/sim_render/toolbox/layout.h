#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "sim_core/rect.h"
#include "sim_render/toolbox/toolbox_view.h"
#include "sim_vocabulary/bar_slots.h"

// Geometry of the heads-up toolbox: the bar with its slots, the history and
// selection-action panels beside it, the pickers and the settings menu above it. All
// values are physical pixels, origin at the window's top left, y downwards. Every size is
// a formula of the display density and the logical window height, recomputed on demand.
namespace sim_render::toolbox {

using sim_core::Rect;

struct Point {
  float x = 0.0f;
  float y = 0.0f;
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct ToolboxLayout {
  Rect bar;
  std::array<Rect, kSlotCount> slots;
  friend constexpr bool operator==(const ToolboxLayout&, const ToolboxLayout&) = default;
};

// A panel holding N items (buttons or picker entries), in item order.
template <size_t N>
struct PanelLayout {
  Rect panel;
  std::array<Rect, N> items;
  friend constexpr bool operator==(const PanelLayout&, const PanelLayout&) = default;
};

// History (undo, redo), metal picker (Metal, Metal Bridge).
using ButtonPairLayout = PanelLayout<2>;
// Selection actions in SelectionButton order: duplicate, delete, save as block.
using SelectionActionLayout = PanelLayout<3>;
// Mode picker (editor mode order) and port picker (item i shows port kind 3 - i).
using PickerLayout = PanelLayout<4>;
// Import JSON, Export JSON, Reset Board, Fit board, the run speed.
using SettingsMenuLayout = PanelLayout<kSettingsItemCount>;

// Which side of the bar a side panel sits on.
enum class PanelSide : uint8_t { Left = 0, Right = 1 };

namespace layout {

// x rounded to the nearest integer, halves away from zero.
float rnd(float x);
// The density clamped to 1..4; 1 when it is not finite.
float display_density(float density);
// Window height in logical pixels, at least 1.
float logical_height(float height, float density);

// Shared metrics, each from the window height and the density.
float toolbox_tool_size_with_density(float height, float density);
float toolbox_bar_height_with_density(float height, float density);
float toolbox_action_gap_with_density(float height, float density);
float toolbox_bottom_margin_with_density(float height, float density);
// Smallest distance kept from the window's left and right edges.
float toolbox_edge_margin_with_density(float density);

ToolboxLayout toolbox_layout_with_density(float width, float height, float density);

// A row of N buttons beside the bar (Right for history, Left for selection actions),
// shrunk to the room there is. When even the smallest buttons would not fit beside the
// bar, the panel stands above the bar's end instead, at full size, so it never covers
// the bar. Defined for the two panels' sizes, 2 and 3.
template <size_t N>
PanelLayout<N> adjacent_panel_layout(float width, float height, float density, const ToolboxLayout& bar,
                                     PanelSide side);
ButtonPairLayout history_layout_with_density(float width, float height, float density);
SelectionActionLayout selection_action_layout_with_density(float width, float height, float density);

PickerLayout mode_picker_layout_with_density(float width, float height, float density);
ButtonPairLayout metal_picker_layout_with_density(float width, float height, float density);
PickerLayout port_picker_layout_with_density(float width, float height, float density);
SettingsMenuLayout settings_menu_layout_with_density(float width, float height, float density);

// The top of the band above the bar that tooltips are centred in: what stands over the
// toolbox (the waveform strip, the block shelf's panel) keeps above it.
float tooltip_band_top_with_density(float width, float height, float density);
// Top-left corner of the tooltip label, centred above the bar; absent when the view has
// no tooltip item, no hovered history button and no hovered selection-action button.
std::optional<Point> active_tooltip_origin_with_density(const ToolboxView& view, float width, float height,
                                                        float density, float label_width, float label_height);

}  // namespace layout
}  // namespace sim_render::toolbox
