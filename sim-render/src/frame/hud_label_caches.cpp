/*
 * Derives label sizes and keys from the window, camera and toolbox state, compares them with the
 * stored keys group by group, and rasterises what differs. The coordinate label, the tooltip and
 * the slot icons are compared on each call; the other groups wait behind the visibility test and
 * their own open flags. A group that is passed over keeps its rasters and key, so a panel reopened
 * under the same key costs no rasterising.
 */
#include "frame/hud_label_caches.h"

#include <cmath>

#include "sim_render/labels/hud_glyphs.h"
#include "sim_render/labels/icons.h"
#include "sim_render/toolbox/layout.h"

namespace sim_render::frame {

namespace {

namespace hud = sim_render::labels::hud;
namespace text = sim_render::labels::text;
namespace layout = toolbox::layout;
using sim_render::labels::icons::rasterize_toolbox_glyph;

// A NaN opacity compares false and counts as hidden. The label assembly tests the same threshold
// before packing and drawing, so the places have to agree, or rasters that were not refreshed
// could be shown.
bool toolbox_visible(const toolbox::ToolboxView& view) { return view.opacity > 0.001f; }

// Remakes the group when its key differs; `make` fills the labels.
template <typename Key, size_t N, typename Make>
uint32_t refresh(RasterCache<Key, N>& cache, const Key& key, Make&& make) {
  if (cache.key && *cache.key == key) return 0;
  make(cache.labels);
  // Stored after the labels are made: if `make` throws, the new key is not recorded and the next
  // call with it tries again.
  cache.key = key;
  return static_cast<uint32_t>(N);
}

}  // namespace

// Dropping the fraction and the low three bits puts logical heights from 800 up to just below 808
// in bucket 100, and 808 in bucket 101, so a small resize keeps the icons.
uint32_t height_bucket(float height, float density) {
  const float l = layout::logical_height(height, layout::display_density(density));
  return static_cast<uint32_t>(l) >> 3;
}

uint32_t refresh_hud_labels(HudLabelCaches& caches, const HudLabelState& state) {
  const toolbox::ToolboxView& view = *state.view;
  const float w = state.width;
  const float h = state.height;
  const float d = view.density;
  const BucketKey bucket{height_bucket(h, d), layout::display_density(d)};
  const float s = layout::toolbox_tool_size_with_density(h, d);
  uint32_t made = 0;

  {
    CoordinateLabelKey key{text::coordinate_label_text(state.camera_x, state.camera_y),
                           hud::coordinate_label_size(h, d)};
    made += refresh(caches.coordinate, key,
                    [&](auto& labels) { labels[0] = text::rasterize_label_crisp(key.text, key.size); });
  }
  {
    TooltipKey key{std::string(state.tooltip_text), state.tooltip_text.size(), hud::tooltip_label_size(h, d)};
    // Written out instead of calling refresh, because an empty tooltip has to replace the old
    // raster with an empty one without being counted as made.
    if (!(caches.tooltip.key && *caches.tooltip.key == key)) {
      caches.tooltip.labels[0] = key.text.empty() ? RasterizedLabel{} : text::rasterize_label_crisp(key.text, key.size);
      if (!key.text.empty()) ++made;
      caches.tooltip.key = std::move(key);
    }
  }
  {
    const SlotIconsKey key{bucket, view.mode, view.port_kind, view.running, view.paused, view.metal_bridge};
    made += refresh(caches.slot_icons, key, [&](auto& labels) {
      // The layout is needed only for the slot widths, so it is computed inside the callback and
      // costs nothing when the key matches.
      const toolbox::ToolboxLayout bar = layout::toolbox_layout_with_density(w, h, d);
      for (size_t slot = 0; slot < labels.size(); ++slot) {
        const float size = hud::slot_icon_size(slot, bar.slots[slot].width(), h, d);
        labels[slot] = rasterize_toolbox_glyph(hud::slot_glyph(slot, view.mode, view.running), size);
      }
    });
  }
  if (!toolbox_visible(view)) {
    // This early exit has to add to the running total itself, since the addition at the end is not
    // reached.
    caches.rasterizations += made;
    return made;
  }

  made += refresh(caches.history_icons, bucket, [&](auto& labels) {
    labels[0] = rasterize_toolbox_glyph(hud::history_glyph(toolbox::HistoryButton::Undo), s);
    labels[1] = rasterize_toolbox_glyph(hud::history_glyph(toolbox::HistoryButton::Redo), s);
  });
  if (view.selection_actions_shown) {
    made += refresh(caches.selection_action_icons, bucket, [&](auto& labels) {
      for (size_t i = 0; i < labels.size(); ++i) {
        // The index is cast straight to the enum, so the enum's values have to run from zero in
        // the order of the layout's items, which are later drawn by the same index.
        labels[i] = rasterize_toolbox_glyph(hud::selection_action_glyph(static_cast<toolbox::SelectionButton>(i)), s);
      }
    });
  }
  if (view.mode_picker_open) {
    made += refresh(caches.mode_picker_icons, bucket, [&](auto& labels) {
      for (size_t i = 0; i < labels.size(); ++i) {
        labels[i] = rasterize_toolbox_glyph(hud::mode_glyph(static_cast<toolbox::EditorMode>(i)), s);
      }
    });
  }
  if (view.metal_picker_open) {
    made += refresh(caches.metal_picker_icons, bucket, [&](auto& labels) {
      labels[0] = rasterize_toolbox_glyph(hud::metal_picker_glyph(toolbox::MetalPickerItem::Metal), s);
      labels[1] = rasterize_toolbox_glyph(hud::metal_picker_glyph(toolbox::MetalPickerItem::MetalBridge), s);
    });
  }
  if (view.settings_open) {
    // The key holds its own copy of the run speed text, because it stays in the cache after this
    // call.
    const SettingsLabelsKey key{bucket, std::string(view.run_speed_label)};
    made += refresh(caches.settings_labels, key, [&](auto& labels) {
      const float size = hud::tooltip_label_size(h, d);
      for (size_t i = 0; i < labels.size(); ++i) {
        labels[i] = text::rasterize_label_crisp(
            hud::settings_label_text(static_cast<toolbox::SettingsItem>(i), view.run_speed_label), size);
      }
    });
  }
  caches.rasterizations += made;
  return made;
}

}  // namespace sim_render::frame
