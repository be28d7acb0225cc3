/*
 * Turns a frame's board labels, heads-up text, icons and overlay text into one atlas and one
 * vertex list, then uploads both. Assembly refreshes the rasters, finds them places in the atlas,
 * and appends quads in drawing order, with one refill of a cleared atlas when toolbox labels or
 * overlay text do not fit. LabelCaches carries the rasters, atlas and vertices from step to step,
 * so assembly has to finish before the upload reads them. A second path packs and draws overlay
 * text alone and shares the same upload.
 */
#include "sim_render/frame/labels.h"

#include <array>
#include <atomic>
#include <cmath>
#include <string>

#include "frame/frame_caches.h"
#include "frame/hud_label_caches.h"
#include "frame/overlay_pack.h"
#include "gpu/pipelines.h"
#include "label_atlas/mesh.h"
#include "sim_core/log.h"
#include "sim_render/labels/hud_glyphs.h"
#include "sim_render/labels/icons.h"
#include "sim_render/toolbox/layout.h"
#include "sim_render/toolbox/mesh.h"
#include "sim_render/toolbox/tooltip.h"

namespace sim_render::frame::labels {

namespace {

using label_atlas::LabelGroup;
using label_atlas::LabelKind;
using label_atlas::UvRect;
using sim_render::label_atlas::mesh::LabelStyle;
using sim_render::label_atlas::mesh::LabelVertex;
using sim_render::label_atlas::mesh::push_label_quad;
using sim_render::labels::text::RasterizedLabel;
namespace layout = toolbox::layout;

constexpr char kLogTarget[] = "sim_render::frame::labels";
// A factor on the toolbox opacity, not a fixed alpha, so unavailable buttons fade together with
// the rest of the bar.
constexpr float kUnavailableHistoryAlpha = 0.45f;
// Used as it is, without the toolbox opacity, so the coordinate label stays visible when the
// toolbox is hidden.
constexpr float kCoordinateLabelAlpha = 0.7f;
constexpr size_t kInitialVertexRoom = 512;

std::atomic<bool> ATLAS_CLIP_WARNED{false};

void warn_clipped_once(const label_atlas::LabelAtlasCache& atlas) {
  // exchange returns the previous value, so even with several threads only the first caller gets
  // past this line. An atlas that clips on every frame therefore logs once per process.
  if (ATLAS_CLIP_WARNED.exchange(true)) return;
  const std::string message = "label atlas clipped: requested content exceeded cache capacity " +
                              std::to_string(atlas.width) + "x" + std::to_string(atlas.height) + " px";
  sim_core::log::warn(kLogTarget, message);
}

uint32_t style_code(LabelStyle style) { return static_cast<uint32_t>(style); }

// Where this frame's labels landed in the atlas; an empty uv rectangle means "not in the
// atlas" and the label is not drawn.
struct AtlasFill {
  UvRect coordinate;
  UvRect tooltip;
  std::array<UvRect, toolbox::kSlotCount> slot_icons{};
  std::array<UvRect, 2> history_icons{};
  std::array<UvRect, toolbox::kSelectionButtonCount> selection_action_icons{};
  std::array<UvRect, 4> mode_picker_icons{};
  std::array<UvRect, 2> metal_picker_icons{};
  std::array<UvRect, toolbox::kSettingsItemCount> settings_labels{};
  overlay_pack::OverlayPacking overlay;
  // A toolbox label or overlay text did not fit.
  bool retry = false;
  // The (non-empty) coordinate label did not fit.
  bool coordinate_failed = false;
};

// Places a group's rasters under their array index, so uvs[i] belongs to labels[i]. Empty labels
// are passed over, keep an empty uv and ask for no retry. A label that does not fit raises
// `retry`, and the loop goes on with the rest; the flag is never lowered here, so one value can
// collect the failures of several groups.
template <size_t N>
void ensure_group(label_atlas::LabelAtlasCache& atlas, LabelGroup group, const std::array<RasterizedLabel, N>& labels,
                  std::array<UvRect, N>& uvs, bool& retry) {
  for (size_t i = 0; i < N; ++i) {
    if (labels[i].empty()) continue;
    const auto uv = ensure_indexed_slot_uv(atlas, group, static_cast<uint16_t>(i), labels[i], LabelKind::Icon);
    if (uv) {
      uvs[i] = *uv;
    } else {
      retry = true;
    }
  }
}

// Starts an atlas frame and asks for a place for each heads-up label and overlay text that may be
// drawn. The opacity test and open flags mirror those in refresh_hud_labels and
// push_toolbox_labels: a group packed without being refreshed could show old rasters, and one
// drawn without being packed has empty uvs and stays invisible. The result starts out empty, so a
// second call carries nothing over from the first.
AtlasFill fill_atlas(LabelCaches& caches, const FrameInput& input) {
  const HudLabelCaches& hud = caches.hud;
  label_atlas::LabelAtlasCache& atlas = caches.atlas;
  const toolbox::ToolboxView& view = input.toolbox;
  AtlasFill fill;
  atlas.begin_frame();

  const RasterizedLabel& coordinate = hud.coordinate_label();
  if (const auto uv = ensure_indexed_slot_uv(atlas, LabelGroup::CoordinateLabel, 0, coordinate, LabelKind::Text)) {
    fill.coordinate = *uv;
  } else {
    // An empty label is nothing to draw, so it does not count as a failure. A real failure here
    // leads to the clip warning but does not cause a refill.
    fill.coordinate_failed = !coordinate.empty();
  }
  const RasterizedLabel& tooltip = hud.tooltip_label();
  if (!tooltip.empty()) {
    // A tooltip that does not fit is left out of this frame only; it causes no refill.
    if (const auto uv = ensure_indexed_slot_uv(atlas, LabelGroup::Tooltip, 0, tooltip, LabelKind::Text)) {
      fill.tooltip = *uv;
    }
  }
  if (view.opacity > 0.001f) {
    ensure_group(atlas, LabelGroup::SlotIcons, hud.slot_icons.labels, fill.slot_icons, fill.retry);
    ensure_group(atlas, LabelGroup::HistoryIcons, hud.history_icons.labels, fill.history_icons, fill.retry);
    if (view.selection_actions_shown) {
      ensure_group(atlas, LabelGroup::SelectionActionIcons, hud.selection_action_icons.labels,
                   fill.selection_action_icons, fill.retry);
    }
    if (view.mode_picker_open) {
      ensure_group(atlas, LabelGroup::ModePickerIcons, hud.mode_picker_icons.labels, fill.mode_picker_icons,
                   fill.retry);
    }
    if (view.metal_picker_open) {
      ensure_group(atlas, LabelGroup::MetalPickerIcons, hud.metal_picker_icons.labels, fill.metal_picker_icons,
                   fill.retry);
    }
    if (view.settings_open) {
      const auto& labels = hud.settings_labels.labels;
      for (size_t i = 0; i < labels.size(); ++i) {
        if (labels[i].empty()) continue;
        // These labels are text, so they cannot go through ensure_group, which requests
        // LabelKind::Icon for everything it places.
        const auto uv = ensure_indexed_slot_uv(atlas, LabelGroup::SettingsLabels, static_cast<uint16_t>(i), labels[i],
                                               LabelKind::Text);
        if (uv) {
          fill.settings_labels[i] = *uv;
        } else {
          fill.retry = true;
        }
      }
    }
  }
  fill.overlay = overlay_pack::pack_overlay_text_atlas(atlas, input.overlay.texts, input.overlay.text_blocks, {},
                                                       &caches.overlay_rasters);
  if (fill.overlay.clipped) fill.retry = true;
  return fill;
}

// The label at (x, y) with an icon outline beneath it.
void push_outlined(std::vector<LabelVertex>& out, float x, float y, const RasterizedLabel& label, const UvRect& uv,
                   float alpha, uint32_t style) {
  // The outline quads go into the list first so that the label, appended after them, is drawn on
  // top.
  toolbox::mesh::push_icon_outline_quads(out, x, y, label, uv, alpha, push_label_quad);
  push_label_quad(out, x, y, label, uv, alpha, style, true);
}

// Both tests are needed: the first rejects a label that was never rasterised or has no text, the
// second one that found no place in the atlas this frame.
bool drawable(const RasterizedLabel& label, const UvRect& uv) { return !label.empty() && !uv.empty(); }

bool has_area(const toolbox::Rect& rect) { return rect.width() > 0.0f && rect.height() > 0.0f; }

// The toolbox's labels, in drawing order, for a visible toolbox.
void push_toolbox_labels(std::vector<LabelVertex>& out, const HudLabelCaches& hud, const AtlasFill& fill,
                         const toolbox::ToolboxView& view, float width, float height) {
  namespace icons = sim_render::labels::icons;
  const float alpha = view.opacity;
  const float d = view.density;
  const float slide = view.slide_offset;
  const uint32_t icon_style = style_code(LabelStyle::Icon);
  // The layouts describe the toolbox at rest, and the slide is added to y afterwards. The tooltip
  // and the menu labels below add it themselves; a label placed without it would stay behind while
  // the bar moves.
  const auto icon_at = [&](const toolbox::Rect& rect, const RasterizedLabel& icon) {
    toolbox::Point p = icons::icon_origin_in_slot(rect, icon);
    p.y += slide;
    return p;
  };

  const toolbox::ToolboxLayout bar = layout::toolbox_layout_with_density(width, height, d);
  for (size_t slot = 0; slot < toolbox::kSlotCount; ++slot) {
    const RasterizedLabel& icon = hud.slot_icons.labels[slot];
    if (!drawable(icon, fill.slot_icons[slot])) continue;
    const toolbox::Point p = icon_at(bar.slots[slot], icon);
    // The metal bridge style applies to the first tool slot alone, and only while the view has the
    // bridge selected; other slots keep the plain icon style.
    const bool bridge = slot == toolbox::kFirstToolSlot && view.metal_bridge;
    const uint32_t style = bridge ? style_code(LabelStyle::MetalBridgeIcon) : icon_style;
    if (slot >= toolbox::kFirstToolSlot && slot <= toolbox::tool_slot(toolbox::ToolKind::Via)) {
      push_outlined(out, p.x, p.y, icon, fill.slot_icons[slot], alpha, style);
    } else {
      push_label_quad(out, p.x, p.y, icon, fill.slot_icons[slot], alpha, style, true);
    }
  }

  const toolbox::ButtonPairLayout history = layout::history_layout_with_density(width, height, d);
  if (has_area(history.panel)) {
    const bool available[2] = {view.can_undo, view.can_redo};
    for (size_t i = 0; i < 2; ++i) {
      const RasterizedLabel& icon = hud.history_icons.labels[i];
      if (!drawable(icon, fill.history_icons[i])) continue;
      const toolbox::Point p = icon_at(history.items[i], icon);
      // At a toolbox opacity of 0.8, an available button is drawn with alpha 0.8 and an
      // unavailable one with 0.45 * 0.8 = 0.36.
      const float a = available[i] ? alpha : kUnavailableHistoryAlpha * alpha;
      push_label_quad(out, p.x, p.y, icon, fill.history_icons[i], a, icon_style, true);
    }
  }

  if (view.selection_actions_shown) {
    const toolbox::SelectionActionLayout panel = layout::selection_action_layout_with_density(width, height, d);
    if (has_area(panel.panel)) {
      for (size_t i = 0; i < panel.items.size(); ++i) {
        const RasterizedLabel& icon = hud.selection_action_icons.labels[i];
        if (!drawable(icon, fill.selection_action_icons[i])) continue;
        const toolbox::Point p = icon_at(panel.items[i], icon);
        push_label_quad(out, p.x, p.y, icon, fill.selection_action_icons[i], alpha, icon_style, true);
      }
    }
  }

  const RasterizedLabel& tooltip = hud.tooltip_label();
  if (drawable(tooltip, fill.tooltip)) {
    // The raster's pixel size divided by its scale is the size the layout works in: 120 pixels at
    // scale 2 take up 60 units. The lower bound of 1 keeps a zero scale from dividing by zero.
    const float k = std::fmax(tooltip.scale, 1.0f);
    const auto origin = layout::active_tooltip_origin_with_density(
        view, width, height, d, static_cast<float>(tooltip.width) / k, static_cast<float>(tooltip.height) / k);
    if (origin) {
      push_label_quad(out, origin->x, origin->y + slide, tooltip, fill.tooltip, alpha, style_code(LabelStyle::Text),
                      true);
    }
  }

  if (view.settings_open) {
    const toolbox::SettingsMenuLayout menu = layout::settings_menu_layout_with_density(width, height, d);
    for (size_t i = 0; i < menu.items.size(); ++i) {
      const RasterizedLabel& label = hud.settings_labels.labels[i];
      if (!drawable(label, fill.settings_labels[i])) continue;
      const float k = std::fmax(label.scale, 1.0f);
      const toolbox::Rect& item = menu.items[i];
      // Centres the label on its item, with 2 * k halving the width and undoing the raster scale
      // in one step. For an item from 100 to 300 and a raster 120 pixels wide at scale 2, x is 200
      // - 120 / 4 = 170, and the label spans 170 to 230.
      const float x = (item.x0 + item.x1) / 2.0f - static_cast<float>(label.width) / (2.0f * k);
      const float y = (item.y0 + item.y1) / 2.0f - static_cast<float>(label.height) / (2.0f * k) + slide;
      push_outlined(out, x, y, label, fill.settings_labels[i], alpha, style_code(LabelStyle::Text));
    }
  }

  // A picker's icons, each outlined and placed on its item.
  const auto push_picker_icons = [&](const auto& items, const auto& icons, const auto& uvs) {
    // The layout's item count drives the loop, so the icon and uv arrays must have at least as
    // many entries as the layout has items.
    for (size_t i = 0; i < items.size(); ++i) {
      if (!drawable(icons[i], uvs[i])) continue;
      const toolbox::Point p = icon_at(items[i], icons[i]);
      push_outlined(out, p.x, p.y, icons[i], uvs[i], alpha, icon_style);
    }
  };
  if (view.mode_picker_open) {
    push_picker_icons(layout::mode_picker_layout_with_density(width, height, d).items, hud.mode_picker_icons.labels,
                      fill.mode_picker_icons);
  }
  if (view.metal_picker_open) {
    push_picker_icons(layout::metal_picker_layout_with_density(width, height, d).items, hud.metal_picker_icons.labels,
                      fill.metal_picker_icons);
  }
}

uint32_t vertex_count_of(const std::vector<LabelVertex>& vertices) { return static_cast<uint32_t>(vertices.size()); }

}  // namespace

bool atlas_clip_warned() { return ATLAS_CLIP_WARNED.load(); }

// Builds the frame's vertex list in caches.vertex_list without touching the GPU. The order
// matters: rasters are refreshed before the atlas is filled from them, the atlas is settled before
// any quad copies its uvs, and the quads are appended in drawing order, with board labels first,
// then the coordinate label, the toolbox and the overlay text.
FrameLabels assemble_frame_labels(LabelCaches& caches, const FrameInput& input, float width, float height) {
  const toolbox::ToolboxView& view = input.toolbox;
  const std::string tooltip = toolbox::tooltip::tooltip_text(view);
  HudLabelState state;
  state.camera_x = input.scene.camera.centre.x;
  state.camera_y = input.scene.camera.centre.y;
  state.width = width;
  state.height = height;
  state.view = &view;
  // The state only views this string and points at the toolbox view, so both have to outlive the
  // refresh call below.
  state.tooltip_text = tooltip;
  FrameLabels result;
  result.rasterized = refresh_hud_labels(caches.hud, state);

  AtlasFill fill = fill_atlas(caches, input);
  // The first attempt works with whatever the atlas still holds from earlier frames. If something
  // does not fit, the atlas is cleared and filled once more with this frame's labels alone. The
  // whole fill is replaced, because uvs from the first attempt would point at cleared places. Only
  // a second failure counts as clipped, so a successful refill gives no warning.
  if (fill.retry) {
    caches.atlas.begin_frame();
    caches.atlas.clear_all();
    fill = fill_atlas(caches, input);
    result.clipped = fill.retry;
  }
  if (result.clipped || fill.coordinate_failed) warn_clipped_once(caches.atlas);

  std::vector<LabelVertex>& out = caches.vertex_list;
  out.clear();
  // This is a starting size, not a limit: clear() keeps the capacity, so the call does nothing
  // once the list has room for 512 vertices.
  out.reserve(kInitialVertexRoom);
  // Board labels come after the refill decision because their uvs go straight into the vertex
  // list; clearing the atlas later would leave those vertices pointing at the wrong texels. Board
  // labels that do not fit are therefore reported as clipped without another attempt.
  const board_labels::BoardLabelPacking board =
      caches.board_labels.append_vertices(caches.atlas, input.board_labels, out);
  result.rasterized += board.rasterized;
  if (board.clipped) {
    result.clipped = true;
    warn_clipped_once(caches.atlas);
  }
  const RasterizedLabel& coordinate = caches.hud.coordinate_label();
  if (drawable(coordinate, fill.coordinate)) {
    const float m = sim_render::labels::hud::coordinate_label_margin(height, view.density);
    push_label_quad(out, m, m, coordinate, fill.coordinate, kCoordinateLabelAlpha, style_code(LabelStyle::Text), true);
  }
  // Marks where the toolbox and overlay vertices begin. With 12 vertices from the board labels and
  // 6 from the coordinate label, split is 18: the range 0 to 17 lies before it, and 18 up to
  // vertex_count holds the rest.
  result.split = vertex_count_of(out);
  if (view.opacity > 0.001f) push_toolbox_labels(out, caches.hud, fill, view, width, height);
  overlay_pack::append_overlay_label_vertices(out, fill.overlay.records);
  result.vertex_count = vertex_count_of(out);
  return result;
}

// Uses the same atlas and vertex list as the full assembly but leaves the heads-up rasters alone,
// so the list afterwards holds overlay text only. Text that does not fit gets the same single
// retry on a cleared atlas. No split is set here, since there is no toolbox part to separate.
FrameLabels assemble_overlay_only_labels(LabelCaches& caches, const Overlay& overlay) {
  FrameLabels result;
  caches.atlas.begin_frame();
  overlay_pack::OverlayPacking packing = overlay_pack::pack_overlay_text_atlas(
      caches.atlas, overlay.texts, overlay.text_blocks, {}, &caches.overlay_rasters);
  if (packing.clipped) {
    caches.atlas.begin_frame();
    caches.atlas.clear_all();
    packing = overlay_pack::pack_overlay_text_atlas(caches.atlas, overlay.texts, overlay.text_blocks, {},
                                                    &caches.overlay_rasters);
    result.clipped = packing.clipped;
  }
  if (result.clipped) warn_clipped_once(caches.atlas);
  std::vector<LabelVertex>& out = caches.vertex_list;
  out.clear();
  // Makes room for six vertices per record, so that a quad made of two triangles for each one fits
  // without growing the list.
  out.reserve(packing.records.size() * 6);
  overlay_pack::append_overlay_label_vertices(out, packing.records);
  result.vertex_count = vertex_count_of(out);
  return result;
}

namespace {

// Sends the atlas changes and then the vertex list that an assemble function has just left in
// `caches`. The check on `uploaded` concerns the error state, not the buffer: an empty list gives
// a null buffer and still succeeds. When the vertex upload fails, the atlas's dirty rectangle has
// already been cleared, so the next frame does not send those texels again unless they are
// repacked.
sim_core::Expected<FrameLabels, gpu::RenderError> upload(LabelCaches& caches, gpu::LabelsPipeline& pipeline,
                                                         const gpu::DeviceContext& context, FrameLabels labels) {
  flush_atlas_upload(caches, context.queue, pipeline.atlas_texture.get());
  auto uploaded = upload_vertices(context, pipeline.vertices, caches.vertex_list);
  if (!uploaded) return sim_core::Unexpected{std::move(uploaded).error()};
  return labels;
}

}  // namespace

sim_core::Expected<FrameLabels, gpu::RenderError> build_frame_labels(LabelCaches& caches, gpu::LabelsPipeline& pipeline,
                                                                     const gpu::DeviceContext& context,
                                                                     const FrameInput& input, float width,
                                                                     float height) {
  // The assembly is an argument, so it is complete before the body of upload starts to read the
  // atlas and vertex list from the same caches.
  return upload(caches, pipeline, context, assemble_frame_labels(caches, input, width, height));
}

sim_core::Expected<FrameLabels, gpu::RenderError> build_overlay_only_labels(LabelCaches& caches,
                                                                            gpu::LabelsPipeline& pipeline,
                                                                            const gpu::DeviceContext& context,
                                                                            const Overlay& overlay) {
  return upload(caches, pipeline, context, assemble_overlay_only_labels(caches, overlay));
}

}  // namespace sim_render::frame::labels
