/*
 * Builds the toolbar's vertex list for one frame from the view state, followed by the overlay
 * panels. prepare_toolbox_draw computes the button size and bar layout once, puts them in a Frame,
 * and passes that to a row of push steps which append to the same vector. Their order is the order
 * in the list: bar, separators, buttons, ring and tools, then side panels, then any open picker or
 * menu. Steps for closed or hidden parts return without adding anything. Colours carry the view's
 * opacity, and the slide offset is applied at the end.
 */
#include <cmath>

#include "sim_render/toolbox/mesh.h"

namespace sim_render::toolbox::mesh {
namespace {

using colors::kHoverLighten;
constexpr float kCurrentPickerItemLighten = 0.084f;
constexpr float kSelectedToolLighten = 0.091f;
constexpr float kDuplicatingLighten = 0.077f;
constexpr float kItemAlpha = 0.82f;

Rect grown(const Rect& rect, float by) { return {rect.x0 - by, rect.y0 - by, rect.x1 + by, rect.y1 + by}; }

// t is not clamped here; push_selection_ring passes a fraction between 0 and 1.
Rect lerp(const Rect& a, const Rect& b, float t) {
  return {a.x0 + (b.x0 - a.x0) * t, a.y0 + (b.y0 - a.y0) * t, a.x1 + (b.x1 - a.x1) * t, a.y1 + (b.y1 - a.y1) * t};
}

// Everything the steps share.
struct Frame {
  // Refers to the caller's vector, so a Frame must not outlive it.
  std::vector<ToolboxVertex>& out;
  float width;
  float height;
  // Kept as the view gave it; the layout functions clamp it themselves.
  float density;
  float alpha;
  float s;       // button size
  float radius;  // button corner radius, 0.22 s
  ToolboxLayout bar;
};

// A button that grows by 4.5 % and lightens while the pointer is on it.
void push_button(Frame& f, const Rect& slot, Rgba color, bool hovered) {
  const float h = hovered ? 1.0f : 0.0f;
  if (hovered) color = lighten(color, kHoverLighten);
  // The radius grows by the same 4.5 % as the button, which keeps the corners in proportion.
  push_rounded_box(f.out, hover_rect(slot, h), color, f.radius * (1.0f + 0.045f * h));
}

void push_bar(Frame& f) {
  push_shape(f.out, f.bar.bar, with_alpha(colors::kPanel, f.alpha), Shape::Pill, pill_params(f.bar.bar, 0.44f));
}

void push_separators(Frame& f) {
  const float half_height = 0.55f * f.bar.bar.height() * 0.5f;
  const float cy = f.bar.bar.center_y();
  for (const auto& [left, right] : {std::pair{kBlocksSlot, kFirstToolSlot}, std::pair{kPauseSlot - 1, kPauseSlot}}) {
    // Centres a line one unit wide in the gap, from the right edge of one slot to the left edge of
    // the next.
    const float cx = (f.bar.slots[left].x1 + f.bar.slots[right].x0) * 0.5f;
    push_rounded_box(f.out, {cx - 0.5f, cy - half_height, cx + 0.5f, cy + half_height},
                     with_alpha(colors::kSeparator, f.alpha), 0.0f);
  }
}

void push_bar_buttons(Frame& f, const ToolboxView& view) {
  const auto hovered = [&](ToolboxHitKind kind) { return view.hovered.kind == kind; };
  push_button(f, f.bar.slots[kModeSlot], with_alpha(mode_color(view.mode), f.alpha),
              hovered(ToolboxHitKind::ModeButton));
  push_button(f, f.bar.slots[kSettingsSlot], with_alpha(colors::kInactive, f.alpha), hovered(ToolboxHitKind::Settings));
  push_button(f, f.bar.slots[kBlocksSlot], with_alpha(colors::kBlocks, f.alpha), hovered(ToolboxHitKind::Blocks));
  // Starts dimmed for a stopped simulation; the paused flag changes the colour only while running.
  Rgba pause = with_alpha(colors::kInactive, 0.6f * f.alpha);
  if (view.running) pause = with_alpha(view.paused ? colors::kPaused : colors::kBlue, f.alpha);
  push_button(f, f.bar.slots[kPauseSlot], pause, hovered(ToolboxHitKind::Pause));
  push_button(f, f.bar.slots[kRunStopSlot], with_alpha(view.running ? colors::kStop : colors::kRun, f.alpha),
              hovered(ToolboxHitKind::RunStop));
}

// Draws the ring around the chosen tool, and nothing in the select and interact modes or with no
// tool selected. The highlight is a position along the tools that may lie between two of them:
// 1.25 puts the ring a quarter of the way from the second tool to the third.
void push_selection_ring(Frame& f, const ToolboxView& view) {
  if (!view.tool_selected || view.mode == EditorMode::Select || view.mode == EditorMode::Interact) return;
  // NaN and infinity fall back to the first tool. The clamp has to come before the cast to size_t
  // below, which is undefined for negative or huge values.
  const float r = std::isfinite(view.highlight) ? std::fmin(std::fmax(view.highlight, 0.0f), 4.0f) : 0.0f;
  const float whole = std::floor(r);
  const size_t first = kFirstToolSlot + static_cast<size_t>(whole);
  const auto ring_of = [&](size_t slot) {
    const Rect& rect = f.bar.slots[slot];
    return grown(rect, 0.03f * rect.width() + 3.0f);
  };
  // On a whole number the next slot is not looked at. That matters at 4, the last position, where
  // the next slot would no longer be a tool.
  const Rect ring = r == whole ? ring_of(first) : lerp(ring_of(first), ring_of(first + 1), r - whole);
  // The button's own radius plus the distance the ring stands off, so both corners share a centre:
  // for a button of 53 that is 11.66 + 4.59 = 16.25.
  const float radius = 0.03f * f.s + 3.0f + 0.22f * f.s;
  push_shape(f.out, ring, with_alpha(colors::kWhite, f.alpha), Shape::Ring, ring_params(ring, 3.0f, radius));
}

void push_tools(Frame& f, const ToolboxView& view) {
  for (int i = 0; i < kToolCount; ++i) {
    const auto tool = static_cast<ToolKind>(i);
    const float h = view.hovered == ToolboxHit::tool_item(tool) ? 1.0f : 0.0f;
    Rgba color = with_alpha(tool_color(tool, view.port_kind), f.alpha);
    // Selection and hover add up: a selected tool under the pointer is lightened twice.
    if (view.tool_selected && view.tool == tool) color = lighten(color, kSelectedToolLighten);
    if (h > 0.0f) color = lighten(color, kHoverLighten * h);
    const Rect rect = hover_rect(f.bar.slots[tool_slot(tool)], h);
    push_rounded_box(f.out, rect, color, f.radius * (1.0f + 0.045f * h));
    // Takes the rectangle after hover growth, so the port mark follows its button.
    if (tool == ToolKind::Port) append_port_tool_glyph(f.out, rect, view.port_kind, f.alpha);
  }
}

// A side-panel button: dimmed when unavailable; lightened and grown when hovered.
void push_panel_button(Frame& f, const Rect& rect, Rgba color, bool available, bool hovered) {
  // Returns before the colour and the hover flag are used, so an unavailable button does not react
  // to the pointer.
  if (!available) {
    push_rounded_box(f.out, rect, with_alpha(colors::kInactive, 0.4f * f.alpha), f.radius);
    return;
  }
  color = with_alpha(color, kItemAlpha * f.alpha);
  if (hovered) {
    push_rounded_box(f.out, hover_rect(rect, 1.0f), lighten(color, kHoverLighten), f.radius * 1.045f);
  } else {
    push_rounded_box(f.out, rect, color, f.radius);
  }
}

void push_history(Frame& f, const ToolboxView& view) {
  // Passes the bar from the Frame instead of having the layout computed again.
  const ButtonPairLayout history =
      layout::adjacent_panel_layout<2>(f.width, f.height, f.density, f.bar, PanelSide::Right);
  push_rounded_box(f.out, history.panel, with_alpha(colors::kPanel, 0.96f * f.alpha), f.radius);
  push_panel_button(f, history.items[0], colors::kBlue, view.can_undo, view.history_hover == HistoryButton::Undo);
  push_panel_button(f, history.items[1], colors::kRedo, view.can_redo, view.history_hover == HistoryButton::Redo);
}

void push_selection_actions(Frame& f, const ToolboxView& view) {
  if (!view.selection_actions_shown) return;
  const SelectionActionLayout panel =
      layout::adjacent_panel_layout<kSelectionButtonCount>(f.width, f.height, f.density, f.bar, PanelSide::Left);
  push_rounded_box(f.out, panel.panel, with_alpha(colors::kPanel, 0.96f * f.alpha), f.radius);
  // The lighter shade lasts as long as duplicating is on; hovering lightens the button further.
  const Rgba duplicate = view.duplicating ? lighten(colors::kDuplicate, kDuplicatingLighten) : colors::kDuplicate;
  push_panel_button(f, panel.items[0], duplicate, true, view.selection_hover == SelectionButton::Duplicate);
  push_panel_button(f, panel.items[1], colors::kStop, true, view.selection_hover == SelectionButton::Delete);
  push_panel_button(f, panel.items[2], colors::kBlocks, true, view.selection_hover == SelectionButton::SaveBlock);
}

// A picker or menu entry: the current choice and the hovered one are lightened.
void push_picker_item(Frame& f, const Rect& rect, Rgba color, bool current, bool hovered) {
  color = with_alpha(color, kItemAlpha * f.alpha);
  if (current) color = lighten(color, kCurrentPickerItemLighten);
  if (hovered) color = lighten(color, kHoverLighten);
  push_rounded_box(f.out, rect, color, f.radius);
}

void push_mode_picker(Frame& f, const ToolboxView& view) {
  if (!view.mode_picker_open) return;
  const PickerLayout picker = layout::mode_picker_layout_with_density(f.width, f.height, f.density);
  // The shell is appended before the items so that they follow it in the list and are not covered
  // by it.
  append_modal_shell(f.out, f.width, f.height, picker.panel, f.radius, f.alpha);
  for (size_t i = 0; i < picker.items.size(); ++i) {
    // The item index is the mode's numeric value, so the picker shows the modes in enum order.
    const auto mode = static_cast<EditorMode>(i);
    push_picker_item(f, picker.items[i], mode_color(mode), view.mode == mode,
                     view.mode_picker_hover == mode_picker_item(mode));
  }
}

void push_metal_picker(Frame& f, const ToolboxView& view) {
  if (!view.metal_picker_open) return;
  const ButtonPairLayout picker = layout::metal_picker_layout_with_density(f.width, f.height, f.density);
  append_modal_shell(f.out, f.width, f.height, picker.panel, f.radius, f.alpha);
  push_picker_item(f, picker.items[0], colors::kMetal, !view.metal_bridge,
                   view.metal_picker_hover == MetalPickerItem::Metal);
  push_picker_item(f, picker.items[1], colors::kBlue, view.metal_bridge,
                   view.metal_picker_hover == MetalPickerItem::MetalBridge);
}

void push_port_picker(Frame& f, const ToolboxView& view) {
  if (!view.port_picker_open) return;
  const PickerLayout picker = layout::port_picker_layout_with_density(f.width, f.height, f.density);
  append_modal_shell(f.out, f.width, f.height, picker.panel, f.radius, f.alpha);
  for (size_t i = 0; i < picker.items.size(); ++i) {
    // Kinds are stacked in reverse, with value 3 in the top item. port_picker_hit_test does the
    // same subtraction, and the two must change together or a click would pick another kind than
    // the one drawn.
    const auto kind = static_cast<PortKind>(3 - i);
    push_picker_item(f, picker.items[i], port_kind_color(kind), view.port_kind == kind,
                     view.port_picker_hover == port_picker_item(kind));
    append_port_tool_glyph(f.out, picker.items[i], kind, f.alpha);
  }
}

void push_settings_menu(Frame& f, const ToolboxView& view) {
  if (!view.settings_open) return;
  const SettingsMenuLayout menu = layout::settings_menu_layout_with_density(f.width, f.height, f.density);
  append_modal_shell(f.out, f.width, f.height, menu.panel, f.radius, f.alpha);
  // Indexed by the numeric value of SettingsItem; reordering that enum means reordering these
  // colours.
  const Rgba item_colors[kSettingsItemCount] = {colors::kBlue, colors::kRun, colors::kStop, colors::kInactive,
                                                colors::kRedo};
  for (size_t i = 0; i < menu.items.size(); ++i) {
    push_picker_item(f, menu.items[i], item_colors[i], false, view.settings_hover == static_cast<SettingsItem>(i));
  }
  const float p = view.reset_hold_progress;
  // Zero, negative and NaN progress draw no bar.
  if (p > 0.0f && view.reset_hold_item == SettingsItem::ResetBoard) {
    const Rect& item = menu.items[static_cast<size_t>(SettingsItem::ResetBoard)];
    const float x0 = item.x0 + 3.0f;
    // The bar fills from the left inside a 3 unit inset and stops at full width when progress
    // passes 1. For an item 191 wide the full length is 185, so progress 0.5 gives 92.5.
    const Rect bar{x0, item.y0 + 3.0f, x0 + std::fmin(p, 1.0f) * (item.width() - 6.0f), item.y1 - 3.0f};
    push_rounded_box(f.out, bar, with_alpha(colors::kWhite, 0.36f * f.alpha), f.radius - 3.0f);
  }
}

void push_overlay_panels(std::vector<ToolboxVertex>& out, std::span<const OverlayPanel> panels) {
  for (const OverlayPanel& panel : panels) {
    const float w = panel.rect.width();
    const float h = panel.rect.height();
    // Written as a negated test so that NaN sizes are skipped along with zero and negative ones.
    if (!(w > 0.0f && h > 0.0f)) continue;
    // A radius over half the shorter side cannot fit: a 100 by 20 panel asking for 16 gets 10.
    const float radius = std::fmin(panel.corner_radius, std::fmin(w, h) * 0.5f);
    push_rounded_box(out, panel.rect, Rgba{panel.r, panel.g, panel.b, panel.a}, radius);
  }
}

}  // namespace

uint32_t prepare_toolbox_draw(std::vector<ToolboxVertex>& vertices, float width, float height, const ToolboxView& view,
                              std::span<const OverlayPanel> overlay_panels) {
  // Clearing keeps the vector's capacity, so reusing the same vector from frame to frame avoids
  // new allocations once it has grown enough.
  vertices.clear();
  vertices.reserve(256);
  if (view.opacity > 0.001f) {
    const float s = layout::toolbox_tool_size_with_density(height, view.density);
    // Filled by position, so the values must stay in the order of the Frame's fields.
    Frame f{vertices,     width, height,    view.density,
            view.opacity, s,     0.22f * s, layout::toolbox_layout_with_density(width, height, view.density)};
    push_bar(f);
    push_separators(f);
    push_bar_buttons(f, view);
    push_selection_ring(f, view);
    push_tools(f, view);
    push_history(f, view);
    push_selection_actions(f, view);
    push_mode_picker(f, view);
    push_metal_picker(f, view);
    push_port_picker(f, view);
    push_settings_menu(f, view);
    if (view.slide_offset > 0.0f) {
      // Runs after all the toolbar steps, so open pickers and their shells move along with the
      // bar. The layout functions know nothing of this offset.
      for (ToolboxVertex& v : vertices) v.pos[1] += view.slide_offset;
    }
  }
  // Outside the opacity test and after the slide, so overlay panels are added even when the
  // toolbar is invisible, and neither fade nor move with it.
  push_overlay_panels(vertices, overlay_panels);
  return static_cast<uint32_t>(vertices.size());
}

}  // namespace sim_render::toolbox::mesh
