#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "sim_render/labels/text.h"
#include "sim_render/toolbox/toolbox_view.h"
#include "sim_vocabulary/bar_slots.h"

// The heads-up rasters kept between frames. Rasterising is the costly step of drawing
// text, so each group is made again only when its key changes: the coordinate label when
// the camera centre enters another cell, the icons when the window's height bucket or the
// state they show changes.
namespace sim_render::frame {

using sim_render::labels::text::RasterizedLabel;

// The window height in logical pixels, in steps of 8: L as an unsigned integer, >> 3.
uint32_t height_bucket(float height, float density);

// Rasters of one group with the key they were made for.
template <typename Key, size_t N>
struct RasterCache {
  std::optional<Key> key;
  std::array<RasterizedLabel, N> labels;
};

struct CoordinateLabelKey {
  std::string text;  // at most 24 bytes
  // The size follows the window height and density; a resize at the same text
  // rasterises again, so the label never keeps a stale size.
  float size = 0.0f;
  friend bool operator==(const CoordinateLabelKey&, const CoordinateLabelKey&) = default;
};

struct TooltipKey {
  std::string text;  // at most 96 bytes
  size_t length = 0;
  float size = 0.0f;
  friend bool operator==(const TooltipKey&, const TooltipKey&) = default;
};

// The icons' sizes follow the height bucket and the density; keeping the density in the
// key makes a move to a screen of another scale factor rasterise them again.
struct BucketKey {
  uint32_t bucket = 0;
  float density = 0.0f;
  friend bool operator==(const BucketKey&, const BucketKey&) = default;
};

struct SlotIconsKey {
  BucketKey size;
  toolbox::EditorMode mode = toolbox::EditorMode::Paint;
  toolbox::PortKind port_kind = toolbox::PortKind::Input;
  bool running = false;
  bool paused = false;
  bool metal_bridge = false;
  friend bool operator==(const SlotIconsKey&, const SlotIconsKey&) = default;
};

// The menu's labels: their size, and the run speed one of them names.
struct SettingsLabelsKey {
  BucketKey size;
  std::string run_speed;
  friend bool operator==(const SettingsLabelsKey&, const SettingsLabelsKey&) = default;
};

struct HudLabelCaches {
  RasterCache<CoordinateLabelKey, 1> coordinate;
  RasterCache<TooltipKey, 1> tooltip;
  RasterCache<SlotIconsKey, toolbox::kSlotCount> slot_icons;
  RasterCache<BucketKey, 2> history_icons;
  RasterCache<BucketKey, toolbox::kSelectionButtonCount> selection_action_icons;
  RasterCache<BucketKey, 4> mode_picker_icons;
  RasterCache<BucketKey, 2> metal_picker_icons;
  RasterCache<SettingsLabelsKey, toolbox::kSettingsItemCount> settings_labels;
  // Rasters made by refresh_hud_labels over the caches' life.
  uint64_t rasterizations = 0;

  const RasterizedLabel& coordinate_label() const { return coordinate.labels[0]; }
  const RasterizedLabel& tooltip_label() const { return tooltip.labels[0]; }
};

// What the caches are brought up to date with.
struct HudLabelState {
  float camera_x = 0.0f;
  float camera_y = 0.0f;
  float width = 1.0f;
  float height = 1.0f;
  const toolbox::ToolboxView* view = nullptr;
  // Composed by the toolbox tooltip; empty when none is due.
  std::string_view tooltip_text;
};

// Remakes every group whose key differs. The side-panel, picker and menu groups are
// compared only while they are shown and the toolbox is visible. Returns the number of
// rasters made.
uint32_t refresh_hud_labels(HudLabelCaches& caches, const HudLabelState& state);

}  // namespace sim_render::frame
