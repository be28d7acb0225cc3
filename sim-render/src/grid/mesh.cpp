/*
 * Turns board cells, live simulation state and interaction previews into coloured triangles
 * appended to a GridMesh. The background pass looks at cell positions alone, while the content
 * pass fetches board and live state in batches and hands occupied cells to push_cell_content,
 * which stacks their layers. Append order is the layering: shadows go in before the traces they
 * frame, so reordering pushes changes what covers what. Previews split into erase and paint
 * strokes and read the board to match the shapes already there. No builder clears the mesh, so
 * callers can chain several into one.
 */
#include "sim_render/grid/mesh.h"

#include <algorithm>
#include <array>

#include "sim_render/grid/colors.h"
#include "sim_render/port_glyph.h"

namespace sim_render::grid::mesh {

namespace {

using sim_core::board::BoardCell;
using sim_core::board::EraseTarget;
using sim_core::board::SiliconKind;
using sim_core::cell::Direction;
using sim_core::cell::kAllDirections;
using sim_core::cell::kDirections;
using sim_core::cell::kEast;
using sim_core::cell::kNorth;
using sim_core::cell::kSouth;
using sim_core::cell::kWest;
using sim_core::electrical::CellLiveState;
using sim_core::sim::SimState;

constexpr float kSiliconShadowHalfWidth = 0.77f;
constexpr float kBridgeShadowHalfWidth = 0.75f;
constexpr float kViaShadowHalfSize = 0.41f;
constexpr float kViaCentreHalfSize = 0.12f;
constexpr float kPortHalfSize = 0.92f;
constexpr float kPortFaceHalfSize = 0.68f;
// Dots are 0.16 wide at a pitch of 0.24, which leaves a gap of 0.08 between lit neighbours.
constexpr float kGlyphDotPitch = 0.24f;
constexpr float kGlyphDotHalfSize = 0.08f;
// Below this a hover or highlight pulse is invisible and not drawn.
constexpr float kMinVisibleIntensity = 0.001f;

// The directions of `mask` whose neighbour's primary silicon is high: where the live
// level of a transistor's side continues.
Connections live_silicon_neighbors(const SimState& sim, Cell c, Connections mask) {
  Connections live = 0;
  for (const Direction d : kDirections) {
    if (!sim_core::cell::contains(mask, d)) continue;
    if (sim.cell_live_state(sim_core::cell::neighbor(c, d)).silicon != 0) live |= sim_core::cell::bit_of(d);
  }
  return live;
}

// Stacks shadow, trace and, when the level is high, a live core. Without overlay silicon there is
// no gate to block the level, so the core follows the whole mask; with an overlay it does so only
// while the channel conducts.
void push_primary_silicon(GridMesh& out, const SimState& sim, Cell c, const BoardCell& bc, const CellLiveState& live) {
  const Vec2 p = cell_center(c);
  const Connections mask = bc.silicon_primary->connections;
  const bool high = live.silicon != 0;
  const Rgba base = silicon_color(bc.silicon_primary->kind);
  push_trace_at(out, p.x, p.y, mask, kSiliconShadowHalfWidth, colors::kShadow, true);
  push_trace_at(out, p.x, p.y, mask, kTraceHalfWidth, high ? brightened(base) : base, true);
  if (!high) return;
  if (live.conducting != 0 || !bc.silicon_overlay) {
    push_trace_at(out, p.x, p.y, mask, kLiveCoreHalfWidth, colors::kLiveCore, true);
    return;
  }
  // A blocked channel: the level only reaches the sides whose neighbours carry it.
  const Connections toward_live = live_silicon_neighbors(sim, c, mask);
  // The zero check matters: push_trace_at draws a centre square for an empty mask, which would
  // show a blocked channel as live. Leaving out the centre keeps the core on the arms for the same
  // reason.
  if (toward_live != 0) push_trace_at(out, p.x, p.y, toward_live, kLiveCoreHalfWidth, colors::kLiveCore, false);
}

void push_bridge(GridMesh& out, Cell c, Connections mask, bool live) {
  const Vec2 p = cell_center(c);
  push_trace_at(out, p.x, p.y, mask, kBridgeShadowHalfWidth, colors::kBridgeShadow, true);
  // With draw_centre false the metal covers only the arms, unless the mask is empty, in which case
  // push_trace_at draws its square anyway.
  push_trace_at(out, p.x, p.y, mask, kTraceHalfWidth, live ? colors::kMetalLive : colors::kMetal, false);
  push_bridge_trace_side_outlines(out, p.x, p.y, mask);
  if (live) push_trace_at(out, p.x, p.y, mask, kLiveCoreHalfWidth, colors::kLiveCore, true);
}

// Draws a coloured square, a smaller dark face that leaves a 0.24 wide border of it, and then the
// glyph dots in the border colour. The port's initial_state is passed on as the flag that can
// brighten an input.
void push_port(GridMesh& out, Cell c, const sim_core::board::Port& port, bool live) {
  const Rgba color = port_color(port.kind, live, port.initial_state);
  push_center_square(out, c.x, c.y, kPortHalfSize, color);
  push_center_square(out, c.x, c.y, kPortFaceHalfSize, colors::kDarkInset);
  const Vec2 centre = cell_center(c);
  const auto rows = port_glyph::port_glyph_rows(port.kind);
  for (int row = 0; row < port_glyph::kGlyphSize; ++row) {
    for (int column = 0; column < port_glyph::kGlyphSize; ++column) {
      if (!port_glyph::glyph_dot(rows, row, column)) continue;
      // Index 2 lies on the cell centre, so column 0 is 0.48 to the left. Rows count downward
      // while y grows upward, hence the minus: row 0 ends up 0.48 above the centre.
      const float dot_x = centre.x + kGlyphDotPitch * static_cast<float>(column - 2);
      const float dot_y = centre.y - kGlyphDotPitch * static_cast<float>(row - 2);
      push_rect(out, dot_x - kGlyphDotHalfSize, dot_y - kGlyphDotHalfSize, dot_x + kGlyphDotHalfSize,
                dot_y + kGlyphDotHalfSize, color);
    }
  }
}

// Pushes the layers from the bottom up, so the order of these blocks is the order of covering. The
// caller passes a live state looked up for this same cell; each layer reads its own level from it.
void push_cell_content(GridMesh& out, const SimState& sim, Cell c, const BoardCell& bc, const CellLiveState& live) {
  if (bc.silicon_primary) push_primary_silicon(out, sim, c, bc, live);
  if (bc.silicon_overlay) {
    const bool high = live.silicon_overlay != 0;
    const Rgba base = silicon_color(bc.silicon_overlay->kind);
    push_live_trace_layer(out, c, bc.silicon_overlay->connections, kOverlayHalfWidth, high ? brightened(base) : base,
                          high, false);
  }
  if (bc.metal) {
    const bool high = live.metal != 0;
    push_live_trace_layer(out, c, bc.metal->connections, kTraceHalfWidth, high ? colors::kMetalLive : colors::kMetal,
                          high, true);
  }
  if (bc.metal_overlay) push_bridge(out, c, bc.metal_overlay->connections, live.metal_overlay != 0);
  if (bc.via) {
    push_center_square(out, c.x, c.y, kViaShadowHalfSize, colors::kShadow);
    push_center_square(out, c.x, c.y, kViaRingHalfSize, colors::kViaRing);
    push_center_square(out, c.x, c.y, kViaCentreHalfSize, colors::kDarkInset);
  }
  if (bc.silicon_primary && bc.silicon_overlay) {
    // The patch takes the primary silicon's kind, since it shows the channel under the gate. It
    // lights up only if that silicon is high and the channel conducts, matching the full core in
    // push_primary_silicon.
    push_bridge_patch(out, c, bc.silicon_primary->kind, live.silicon != 0 && live.conducting != 0);
  }
  if (bc.port) push_port(out, c, *bc.port, live.port != 0);
}

// A bridge stroke always runs straight through its cells; a bare click takes the shape of
// the bridge already there.
Connections normalized_bridge_mask(Connections mask, const BoardCell* bc) {
  const bool has_bridge = bc != nullptr && bc->metal_overlay;
  // A result of 0 means there is neither a stroke direction nor a bridge to copy, and the caller
  // then draws nothing.
  if (mask == 0) return has_bridge ? bc->metal_overlay->connections : Connections{0};
  // A stroke end carries one direction only, such as kEast; it is widened to kEast | kWest so that
  // the preview crosses the whole cell. A mask with both axes falls through to the last line,
  // where an existing bridge decides the shape.
  if ((mask & (kNorth | kSouth)) == 0) return kEast | kWest;
  if ((mask & (kEast | kWest)) == 0) return kNorth | kSouth;
  return has_bridge ? bc->metal_overlay->connections : mask;
}

void push_paint_preview_entry(GridMesh& out, const PreviewView& preview, const SimState& sim, const PreviewEntry& entry,
                              Rgba color) {
  const Cell c = entry.cell;
  const Vec2 p = cell_center(c);
  const BoardCell* bc = sim.board.get(c);
  switch (preview.kind) {
    case PreviewKind::Metal: push_trace_at(out, p.x, p.y, entry.mask, kTraceHalfWidth, color, true); return;
    case PreviewKind::Bridge: {
      // Normalizing comes before both pushes because push_bridge_trace_side_outlines draws nothing
      // for a mask that uses both axes.
      const Connections mask = normalized_bridge_mask(entry.mask, bc);
      if (mask == 0) return;
      push_trace_at(out, p.x, p.y, mask, kTraceHalfWidth, color, true);
      push_bridge_trace_side_outlines(out, p.x, p.y, mask);
      return;
    }
    case PreviewKind::NSilicon:
    case PreviewKind::PSilicon: {
      const SiliconKind painted = preview.kind == PreviewKind::NSilicon ? SiliconKind::N : SiliconKind::P;
      const bool overlay_of_painted = bc != nullptr && bc->silicon_overlay && bc->silicon_overlay->kind == painted;
      // The painted trace would cross the cell's primary silicon and form a gate.
      const bool forms_gate =
          bc != nullptr && bc->silicon_primary && bc->silicon_primary->kind != painted && !bc->silicon_overlay;
      // Silicon that lies, or would lie, as an overlay is previewed at the narrower overlay width.
      // Painting N over a cell with only P silicon forms a gate; painting N over plain N keeps the
      // normal trace width.
      const float half_width = overlay_of_painted || forms_gate ? kOverlayHalfWidth : kTraceHalfWidth;
      push_trace_at(out, p.x, p.y, entry.mask, half_width, color, true);
      if (preview.valid && forms_gate) {
        // Pushed after the trace so that the primary silicon's colour shows at the crossing.
        // forms_gate already implies that bc and its primary silicon exist, so both dereferences
        // hold.
        push_bridge_patch(out, c, bc->silicon_primary->kind, sim.cell_live_state(c).silicon != 0);
      }
      return;
    }
    case PreviewKind::Via: push_center_square(out, c.x, c.y, kViaRingHalfSize, color); return;
    case PreviewKind::Erase:
    case PreviewKind::None: return;
  }
}

// The cell's own connections in the layer an erase stroke removes.
Connections erased_layer_mask(const BoardCell* bc, EraseLayer layer, uint8_t kind) {
  if (bc == nullptr) return 0;
  switch (layer) {
    case EraseLayer::Metal: return bc->metal ? bc->metal->connections : Connections{0};
    case EraseLayer::Bridge: return bc->metal_overlay ? bc->metal_overlay->connections : Connections{0};
    case EraseLayer::Silicon:
      // The overlay is tested first, so if both layers had the requested kind its connections
      // would be the ones returned. A kind found in neither layer gives 0.
      if (bc->silicon_overlay && static_cast<uint8_t>(bc->silicon_overlay->kind) == kind) {
        return bc->silicon_overlay->connections;
      }
      if (bc->silicon_primary && static_cast<uint8_t>(bc->silicon_primary->kind) == kind) {
        return bc->silicon_primary->connections;
      }
      return 0;
    case EraseLayer::Via:
    case EraseLayer::Port:
    case EraseLayer::Everything: return 0;
  }
  return 0;
}

void push_erase_preview_entry(GridMesh& out, const PreviewView& preview, const SimState& sim,
                              const PreviewEntry& entry) {
  const Cell c = entry.cell;
  const BoardCell* bc = sim.board.get(c);
  Rgba color = colors::kEraseNoEffect;
  // The Everything test has to come before the cast: the other EraseLayer values are passed on by
  // number, so they must stay in step with EraseTarget. An Everything stroke therefore keeps the
  // no-effect colour.
  if (preview.valid && preview.erase_layer != EraseLayer::Everything &&
      sim.board.erase_would_change(c, static_cast<EraseTarget>(preview.erase_layer), preview.silicon_kind)) {
    color = colors::kEraseEffective;
  }
  // Joins the stroke's directions with those of the layer being removed, so the preview covers the
  // arms that would vanish too. With a stroke of kEast over metal running kNorth | kSouth, three
  // arms are drawn.
  const Connections mask =
      (entry.mask | erased_layer_mask(bc, preview.erase_layer, preview.silicon_kind)) & kAllDirections;
  if (mask == 0) return;
  float half_width = kTraceHalfWidth;
  if (preview.erase_layer == EraseLayer::Via) half_width = kViaRingHalfSize;
  // Matches the first case in erased_layer_mask: when the overlay is what gets erased, the preview
  // takes the overlay's width.
  if (preview.erase_layer == EraseLayer::Silicon && bc != nullptr && bc->silicon_overlay &&
      static_cast<uint8_t>(bc->silicon_overlay->kind) == preview.silicon_kind) {
    half_width = kOverlayHalfWidth;
  }
  const Vec2 p = cell_center(c);
  push_trace_at(out, p.x, p.y, mask, half_width, color, true);
}

// A refused stroke has one colour whatever is being painted; only valid strokes are told apart by
// kind.
Rgba paint_preview_color(PreviewKind kind, bool valid) {
  if (!valid) return colors::kPreviewRefused;
  switch (kind) {
    case PreviewKind::NSilicon: return colors::kNSilicon;
    case PreviewKind::PSilicon: return colors::kPSilicon;
    case PreviewKind::Via: return colors::kViaRing;
    case PreviewKind::Metal:
    case PreviewKind::Bridge:
    case PreviewKind::Erase:
    case PreviewKind::None: return colors::kPreviewMetal;
  }
  return colors::kPreviewMetal;
}

void push_cell_outline(GridMesh& out, Cell c, Rgba color) { push_cell_range_inset_outline(out, c, c, color); }

}  // namespace

void build_background_fill(std::span<const Cell> cells, GridMesh& out) {
  // Each cell adds one quad of six vertices, so this reserve is exact and the loop does not
  // reallocate.
  out.reserve(out.size() + 6 * cells.size());
  for (const Cell c : cells) push_cell_quad(out, c, background_color(c));
}

void build_cell_content_fill(std::span<const Cell> cells, const SimState& sim, GridMesh& out) {
  out.reserve(out.size() + kContentVerticesPerCell * cells.size());
  // Board and live-state lookups miss the cache on a large board. Done for a batch of
  // cells in a tight loop of their own, the misses overlap instead of each stalling the
  // drawing in turn.
  constexpr size_t kBatch = 64;
  // These arrays are reused between batches and not reset. Entries from count upward are stale or
  // unset, so the later loops must stop at count.
  std::array<const BoardCell*, kBatch> board_cells;
  std::array<Cell, kBatch> occupied;
  std::array<const BoardCell*, kBatch> occupied_cells;
  std::array<CellLiveState, kBatch> live;
  for (size_t start = 0; start < cells.size(); start += kBatch) {
    // The last batch may be short: 150 cells give batches of 64, 64 and 22.
    const std::span<const Cell> batch = cells.subspan(start, std::min(kBatch, cells.size() - start));
    for (size_t i = 0; i < batch.size(); ++i) board_cells[i] = sim.board.get(batch[i]);
    size_t count = 0;
    for (size_t i = 0; i < batch.size(); ++i) {
      // Empty cells are dropped here, which packs the rest to the front. The same index then
      // refers to one cell in occupied, occupied_cells and live, and input order is kept.
      if (board_cells[i] == nullptr) continue;
      occupied[count] = batch[i];
      occupied_cells[count] = board_cells[i];
      ++count;
    }
    for (size_t i = 0; i < count; ++i) live[i] = sim.cell_live_state(occupied[i]);
    for (size_t i = 0; i < count; ++i) push_cell_content(out, sim, occupied[i], *occupied_cells[i], live[i]);
  }
}

// Paint strokes share one colour for all entries, whereas an erase stroke picks it per entry,
// because some cells may have nothing to remove.
void build_grid_preview_fill(const PreviewView& preview, const SimState& sim, GridMesh& out) {
  if (preview.kind == PreviewKind::None) return;
  if (preview.kind == PreviewKind::Erase) {
    for (const PreviewEntry& entry : preview.entries) push_erase_preview_entry(out, preview, sim, entry);
    return;
  }
  const Rgba color = paint_preview_color(preview.kind, preview.valid);
  for (const PreviewEntry& entry : preview.entries) push_paint_preview_entry(out, preview, sim, entry, color);
}

void build_hover_fill(const std::optional<HoverView>& hover, GridMesh& out) {
  // The comparison is negated so that a NaN intensity also returns early.
  if (!hover || !(hover->intensity > kMinVisibleIntensity)) return;
  const float a = std::min(hover->intensity, 1.0f);
  const Rgba color =
      hover->valid ? Rgba{a, a, a, 1.0f} : Rgba{1.0f, colors::kRefusedGreenBlue, colors::kRefusedGreenBlue, a};
  push_cell_outline(out, hover->cell, color);
}

void build_tutorial_highlight_fill(const TutorialHighlightsView& highlights, GridMesh& out) {
  if (highlights.cells.empty() || !(highlights.intensity > kMinVisibleIntensity)) return;
  const float a = std::min(highlights.intensity, 1.0f);
  for (const Cell c : highlights.cells) push_cell_outline(out, c, {a, a, a, 1.0f});
}

}  // namespace sim_render::grid::mesh
