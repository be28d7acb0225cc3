/*
 * Computes the rectangles of the toolbar, its side panels and its pop-up pickers from the window
 * size and density, for drawing and hit testing alike. Sizes build on each other: density gives
 * the logical height, that gives the button size, then the bar height, then the gaps, and
 * toolbox_layout_with_density places the slots from these. Pickers, the settings menu, side panels
 * and the tooltip are then placed relative to the finished bar. The functions keep no state, so
 * equal inputs give equal rectangles, which is what keeps clicks and pixels in agreement.
 */
#include "sim_render/toolbox/layout.h"

#include <cmath>

namespace sim_render::toolbox::layout {
namespace {

// Lets NaN through instead of picking a bound, so a broken input stays visible.
float clamp_to(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// The least a side panel's buttons and gaps shrink to beside the bar.
constexpr float kSmallestPanelButton = 28.0f;
constexpr float kSmallestPanelGap = 4.0f;

// x is the left edge, while the vertical position is given by the centre.
Rect square_slot(float x, float center_y, float size) {
  return {x, center_y - size * 0.5f, x + size, center_y + size * 0.5f};
}

// Item count n, anchored above the given slot.
template <size_t N>
PanelLayout<N> picker_layout(float width, float height, float density, size_t anchor_slot) {
  // Later calls clamp the density again, which changes nothing once it is within 1 to 4.
  const float d = display_density(density);
  const float e = toolbox_edge_margin_with_density(d);
  const ToolboxLayout bar = toolbox_layout_with_density(width, height, d);
  const Rect& anchor = bar.slots[anchor_slot];
  const float n = static_cast<float>(N);

  const float item = rnd(anchor.width());
  const float panel_width = rnd(item + 24.0f);
  const float bottom = rnd(bar.bar.y0 - 12.0f);
  // The upper bound is raised to at least e, so the bounds cannot cross in a window narrower than
  // the panel; the panel then starts at the left margin.
  const float left = clamp_to(rnd(anchor.center_x() - panel_width * 0.5f), e, std::fmax(width - panel_width - e, e));
  const float right = rnd(left + panel_width);
  // The panel grows upwards from its bottom edge: four items of 53 need 4 * 53 + 3 * 8 + 24 = 260,
  // the 24 being 12 of padding at each end.
  const float top = std::fmax(rnd(bottom - (n * item + 8.0f * (n - 1.0f) + 24.0f)), e);

  PanelLayout<N> out;
  out.panel = {left, top, right, bottom};
  const float item_x = rnd(left + (panel_width - item) * 0.5f);
  for (size_t i = 0; i < N; ++i) {
    const float item_y = rnd(top + 12.0f + static_cast<float>(i) * (item + 8.0f));
    out.items[i] = {item_x, item_y, item_x + item, item_y + item};
  }
  return out;
}

}  // namespace

// Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
float rnd(float x) { return std::round(x); }

// The result is finite and within 1 to 4, so callers can divide by it without checking for zero or
// NaN.
float display_density(float density) {
  if (!std::isfinite(density)) return 1.0f;
  return clamp_to(density, 1.0f, 4.0f);
}

// Expects a density that has been through display_density. fmax also turns a NaN height into 1.
float logical_height(float height, float density) { return std::fmax(height / density, 1.0f); }

float toolbox_tool_size_with_density(float height, float density) {
  const float d = display_density(density);
  const float l = logical_height(height, d);
  return rnd(d * clamp_to(0.088f * l, 44.0f, 60.0f));
}

// The bar is tall enough for the button to take about 62 % of it, unless the cap of 108 steps in.
// At height 600 and density 1 the button is 53: 53 / 0.62 = 85.5 beats 0.13 * 600 = 78, and the
// bar becomes 85.
float toolbox_bar_height_with_density(float height, float density) {
  const float d = display_density(density);
  const float l = logical_height(height, d);
  const float s = toolbox_tool_size_with_density(height, d);
  return rnd(d * clamp_to(std::fmax(s / d / 0.62f, 0.13f * l), 72.0f, 108.0f));
}

float toolbox_action_gap_with_density(float height, float density) {
  const float d = display_density(density);
  const float b = toolbox_bar_height_with_density(height, d);
  return rnd(d * clamp_to(0.08f * b / d, 6.0f, 12.0f));
}

float toolbox_bottom_margin_with_density(float height, float density) {
  const float d = display_density(density);
  const float l = logical_height(height, d);
  return rnd(d * clamp_to(0.014f * l, 10.0f, 22.0f));
}

float toolbox_edge_margin_with_density(float density) { return rnd(2.0f * display_density(density)); }

// Places the slots left to right, each from the right edge of the one before, so the order of the
// assignments matters. For a 1280 by 600 window at density 1 the button is 53, the bar 85 and the
// action gap 7; the total width comes to about 717.5 and the bar runs from x 281 to 998.5 and from
// y 505 to 590.
ToolboxLayout toolbox_layout_with_density(float width, float height, float density) {
  const float d = display_density(density);
  const float s = toolbox_tool_size_with_density(height, d);
  const float b = toolbox_bar_height_with_density(height, d);
  const float a = toolbox_action_gap_with_density(height, d);
  const float e = toolbox_edge_margin_with_density(d);

  const float y1 = rnd(height - toolbox_bottom_margin_with_density(height, d));
  const float y0 = rnd(y1 - b);
  const float center_y = (y0 + y1) * 0.5f;

  const float end_inset = 0.22f * b;
  // The same 0.03 s + 3 by which push_selection_ring grows a slot; change both together or the
  // ring no longer fits its gap.
  const float ring_allowance = 0.03f * s + 3.0f;
  const float tool_gap = std::fmax(2.0f * ring_allowance + 7.0f, 0.08f * b);
  const float separator_span = rnd(8.0f * d) + 2.0f * ring_allowance + 15.0f;
  // Written out for five tools with four gaps between them. The loop below fills the slots from
  // kFirstToolSlot up to kPauseSlot, so adding a tool means changing this sum too.
  const float tools_span = 4.0f * tool_gap + 5.0f * s;
  // Mode, settings and Blocks on the left; pause and run/stop on the right.
  const float total =
      end_inset + (3.0f * s + 2.0f * a) + separator_span + tools_span + separator_span + (2.0f * s + a) + end_inset;

  const float x0 = clamp_to(rnd((width - total) * 0.5f), e, std::fmax(width - total - e, e));
  const float x1 = std::fmin(x0 + total, width - e);

  ToolboxLayout out;
  out.bar = {x0, y0, x1, y1};
  out.slots[kModeSlot] = square_slot(x0 + end_inset, center_y, s);
  out.slots[kSettingsSlot] = square_slot(x0 + end_inset + s + a, center_y, s);
  out.slots[kBlocksSlot] = square_slot(out.slots[kSettingsSlot].x1 + a, center_y, s);
  float x = out.slots[kBlocksSlot].x1 + separator_span;
  for (size_t i = kFirstToolSlot; i < kPauseSlot; ++i) {
    out.slots[i] = square_slot(x, center_y, s);
    x = out.slots[i].x1 + tool_gap;
  }
  out.slots[kPauseSlot] = square_slot(out.slots[kPauseSlot - 1].x1 + separator_span, center_y, s);
  out.slots[kRunStopSlot] = square_slot(out.slots[kPauseSlot].x1 + a, center_y, s);
  return out;
}

// Lays out n buttons in a row beside the bar, shrinks them when space is short, or moves the panel
// above the bar. With two buttons at height 600 and density 1 the natural width is 137 and the
// smallest 84. A 1280 wide window leaves 265 per side, so nothing shrinks; 950 leaves about 100,
// so buttons drop to about 38.8; 900 leaves about 75, so the panel goes above. The bar must come
// from the same width, height and density.
template <size_t N>
PanelLayout<N> adjacent_panel_layout(float width, float height, float density, const ToolboxLayout& bar,
                                     PanelSide side) {
  const float s = toolbox_tool_size_with_density(height, density);
  const float b = toolbox_bar_height_with_density(height, density);
  const float a = toolbox_action_gap_with_density(height, density);
  const float n = static_cast<float>(N);

  const float inset = clamp_to(0.16f * b, 8.0f, 12.0f);
  const float natural = n * s + 2.0f * inset + (n - 1.0f) * a;
  const float smallest = n * kSmallestPanelButton + 2.0f * inset + (n - 1.0f) * kSmallestPanelGap;
  // The 32 covers both sides: 12 between bar and panel plus 4 to the window edge, twice.
  const float available =
      std::fmin(std::fmax((width - 20.0f) * 0.5f, 0.0f), std::fmax((width - bar.bar.width() - 32.0f) * 0.5f, 0.0f));
  // Moving up is chosen only if the full-size panel fits the window with 4 to spare at each side,
  // because buttons are not shrunk there.
  const bool above = available < smallest && width >= natural + 8.0f;
  float button = s;
  float gap = a;
  if (!above && available < natural) {
    const float k = available / natural;
    button = clamp_to(k * s, kSmallestPanelButton, s);
    gap = clamp_to(k * a, kSmallestPanelGap, a);
  }
  const float panel_width = n * button + 2.0f * inset + (n - 1.0f) * gap;
  const float panel_height = 2.0f * inset + button;
  float left = 0.0f;
  float top = bar.bar.center_y() - panel_height * 0.5f;
  if (above) {
    // Over the bar's own end, clear of the tooltip band centred above the bar.
    top = bar.bar.y0 - 12.0f - panel_height;
    left = side == PanelSide::Right
               ? std::fmax(std::fmin(bar.bar.x1, width - 4.0f) - panel_width, 4.0f)
               : std::fmin(std::fmax(bar.bar.x0, 4.0f), std::fmax(width - panel_width - 4.0f, 4.0f));
  } else {
    left = side == PanelSide::Right ? std::fmin(bar.bar.x1 + 12.0f, std::fmax(width - panel_width - 4.0f, 4.0f))
                                    : std::fmax(bar.bar.x0 - 12.0f - panel_width, 4.0f);
  }

  PanelLayout<N> out;
  out.panel = {left, top, left + panel_width, top + panel_height};
  const float button_y = top + inset;
  for (size_t i = 0; i < N; ++i) {
    const float x = left + inset + static_cast<float>(i) * (button + gap);
    out.items[i] = {x, button_y, x + button, button_y + button};
  }
  return out;
}

// The template body lives in this source file, so other sources can link only against the sizes
// instantiated here. A panel with another button count needs its own line.
template ButtonPairLayout adjacent_panel_layout<2>(float, float, float, const ToolboxLayout&, PanelSide);
template SelectionActionLayout adjacent_panel_layout<kSelectionButtonCount>(float, float, float, const ToolboxLayout&,
                                                                            PanelSide);

// Gives the rectangles push_history draws: it calls the same template with the bar it already
// holds.
ButtonPairLayout history_layout_with_density(float width, float height, float density) {
  return adjacent_panel_layout<2>(width, height, density, toolbox_layout_with_density(width, height, density),
                                  PanelSide::Right);
}

SelectionActionLayout selection_action_layout_with_density(float width, float height, float density) {
  return adjacent_panel_layout<kSelectionButtonCount>(
      width, height, density, toolbox_layout_with_density(width, height, density), PanelSide::Left);
}

PickerLayout mode_picker_layout_with_density(float width, float height, float density) {
  return picker_layout<4>(width, height, density, kModeSlot);
}

ButtonPairLayout metal_picker_layout_with_density(float width, float height, float density) {
  return picker_layout<2>(width, height, density, tool_slot(ToolKind::Metal));
}

PickerLayout port_picker_layout_with_density(float width, float height, float density) {
  return picker_layout<4>(width, height, density, tool_slot(ToolKind::Port));
}

SettingsMenuLayout settings_menu_layout_with_density(float width, float height, float density) {
  const float d = display_density(density);
  const float s = toolbox_tool_size_with_density(height, d);
  const ToolboxLayout bar = toolbox_layout_with_density(width, height, d);
  const float item_height = std::fmax(s, rnd(44.0f * d));
  const float left = rnd(bar.bar.x0);
  // The menu takes 30 % of the bar's width within 200 to 280; a bar of 717.5 gives about 215.
  const float right = rnd(bar.bar.x0 + clamp_to(0.3f * bar.bar.width(), 200.0f, 280.0f));
  const float bottom = rnd(bar.bar.y0 - 12.0f);
  constexpr auto kItems = static_cast<float>(kSettingsItemCount);
  const float top = rnd(bottom - (kItems * item_height + 24.0f + 8.0f * (kItems - 1.0f)));

  SettingsMenuLayout out;
  out.panel = {left, top, right, bottom};
  const float item_x0 = rnd(left + 12.0f);
  const float item_x1 = rnd(right - 12.0f);
  for (size_t i = 0; i < kSettingsItemCount; ++i) {
    const float item_y = rnd(top + 12.0f + static_cast<float>(i) * (item_height + 8.0f));
    out.items[i] = {item_x0, item_y, item_x1, item_y + item_height};
  }
  return out;
}

// Gives no position unless a toolbar control, history button or selection button is hovered.
// Otherwise the label is centred in the band above the bar: with the bar's top at 505 and its
// height 85, the band runs from 471 to 497, and a label 20 high starts at 474. A label taller than
// the band overhangs it equally above and below.
std::optional<Point> active_tooltip_origin_with_density(const ToolboxView& view, float width, float height,
                                                        float density, float label_width, float label_height) {
  if (view.tooltip.is_none() && view.history_hover == HistoryButton::None &&
      view.selection_hover == SelectionButton::None) {
    return std::nullopt;
  }
  const Rect bar = toolbox_layout_with_density(width, height, density).bar;
  const float top = tooltip_band_top_with_density(width, height, density);
  const float band = bar.y0 - 8.0f - top;
  return Point{bar.center_x() - label_width * 0.5f, top + (band - label_height) * 0.5f};
}

float tooltip_band_top_with_density(float width, float height, float density) {
  const Rect bar = toolbox_layout_with_density(width, height, density).bar;
  return bar.y0 - 8.0f - rnd(0.3f * bar.height());
}

}  // namespace sim_render::toolbox::layout
