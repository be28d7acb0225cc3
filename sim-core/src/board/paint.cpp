/*
 * Applies single-cell edits to a board: painting metal, bridge and silicon traces, and placing
 * vias and ports. An edit runs as a lambda on one cell inside apply_in_cell_frame and answers true
 * for a change, false for nothing to do, or a refusal that names the cell. The paint rules keep
 * crossings straight and at right angles, because later code tells the two traces of a crossing
 * apart by their axis. Via, port, bridge and silicon rules depend on one another, so a change to
 * one edit usually needs a matching change in the others.
 */
#include "cell_frame.h"
#include "sim_core/board/board.h"
#include "sim_core/fatal.h"

namespace sim_core::board {

using cell::Axis;
using cell::axis_of;
using cell::is_straight;
using Kind = BoardEditError::Kind;

namespace {

// The zero test comes first, so callers can treat "no direction" and "a bend" alike: neither names
// a single axis to work with.
bool empty_or_mixed(Connections c) { return c == 0 || axis_of(c) == Axis::Mixed; }

// A crossing cell is sound when both traces run straight and at right angles.
bool sound_crossing(const Trace& metal, const Trace& bridge) {
  return is_straight(metal.connections) && is_straight(bridge.connections) &&
         axis_of(metal.connections) != axis_of(bridge.connections);
}

}  // namespace

// Adds q to a trace that must stay on the required axis. An empty slot is filled with q, and a
// trace that already holds the bits returns false. With a west-only trace, painting east gives
// west and east, still one axis, so it is stored; painting north is refused by the first test.
EditResult merge_metal_trace(LayerSlot<Trace>& layer, Connections q, Axis required, Cell c) {
  if (axis_of(q) != required) return refuse(Kind::InvalidMetalOverlay, c);
  if (!layer) {
    layer = Trace{q};
    return true;
  }
  const Connections merged = (layer->connections | q) & cell::kAllDirections;
  if (merged == layer->connections) return false;
  // q is already on the required axis, so this catches a stored trace that was not: the union
  // would then be mixed, and the layer is left as it was.
  if (merged != 0 && axis_of(merged) == required) {
    layer->connections = merged;
    return true;
  }
  return refuse(Kind::InvalidMetalOverlay, c);
}

EditResult Board::paint_metal_trace(const TraceStep& step) {
  const Cell c = step.cell;
  const Connections q = step.connections;
  return apply_in_cell_frame(*this, c, [&](BoardCell& cell) -> EditResult {
    if (!cell.metal) {
      cell.metal = Trace{q};
      return true;
    }
    // Without a bridge the metal may bend or branch freely, so the bits are simply added, and only
    // a real difference counts as a change.
    if (!cell.metal_overlay) {
      const Connections before = cell.metal->connections;
      cell.metal->connections |= q;
      return cell.metal->connections != before;
    }
    if (!sound_crossing(*cell.metal, *cell.metal_overlay)) return refuse(Kind::InvalidMetalOverlay, c);
    // In a crossing, a stroke with no single axis cannot be assigned to the metal or the bridge.
    // It is ignored here rather than refused.
    if (empty_or_mixed(q)) return false;
    const Axis metal_axis = axis_of(cell.metal->connections);
    // The axis of q picks the layer: along the metal it extends the metal, otherwise it goes to
    // the bridge, whose own axis is then the one required.
    if (axis_of(q) == metal_axis) return merge_metal_trace(cell.metal, q, metal_axis, c);
    return merge_metal_trace(cell.metal_overlay, q, axis_of(cell.metal_overlay->connections), c);
  });
}

EditResult Board::paint_metal_bridge_trace(const TraceStep& step) {
  const Cell c = step.cell;
  const Connections b = step.connections;
  return apply_in_cell_frame(*this, c, [&](BoardCell& cell) -> EditResult {
    if (!cell.metal) return refuse(Kind::InvalidMetalOverlay, c);
    if (!cell.metal_overlay) {
      // A bridge needs a straight trace to cross, so metal that already bends is refused before b
      // is looked at.
      if (!is_straight(cell.metal->connections)) return refuse(Kind::InvalidMetalOverlay, c);
      // Without a single axis b cannot form a bridge, so it joins the metal instead. West-east
      // metal painted with north and east gains north and is no longer straight.
      if (empty_or_mixed(b)) {
        const Connections before = cell.metal->connections;
        cell.metal->connections |= b;
        return cell.metal->connections != before;
      }
      if (axis_of(b) == axis_of(cell.metal->connections) || cell.via || cell.port) {
        return refuse(Kind::InvalidMetalOverlay, c);
      }
      // The slot is empty and the required axis is taken from b itself, so this call creates the
      // bridge.
      return merge_metal_trace(cell.metal_overlay, b, axis_of(b), c);
    }
    if (!sound_crossing(*cell.metal, *cell.metal_overlay) || b == 0) {
      return refuse(Kind::InvalidMetalOverlay, c);
    }
    const Axis metal_axis = axis_of(cell.metal->connections);
    const Axis bridge_axis = axis_of(cell.metal_overlay->connections);
    // Extending the metal under an existing bridge is allowed even with a port or via; extending
    // the bridge is not. A mixed b matches neither axis and reaches the final refusal.
    if (axis_of(b) == metal_axis) return merge_metal_trace(cell.metal, b, metal_axis, c);
    if (!cell.port && !cell.via && axis_of(b) == bridge_axis) {
      return merge_metal_trace(cell.metal_overlay, b, bridge_axis, c);
    }
    return refuse(Kind::InvalidMetalOverlay, c);
  });
}

EditResult Board::paint_silicon_trace(SiliconKind k, const TraceStep& step) {
  const Cell c = step.cell;
  const Connections s = step.connections;
  // Read before entering the frame, because the lambda receives a cell reference whether or not
  // the board held a cell there.
  const bool occupied = get(c) != nullptr;
  return apply_in_cell_frame(*this, c, [&](BoardCell& cell) -> EditResult {
    if (!occupied) {
      cell.silicon_primary = SiliconTrace{k, s};
      return true;
    }
    if (cell.port) return refuse(Kind::InvalidSiliconPortOverlap, c);
    if (!cell.silicon_primary) {
      if (cell.silicon_overlay) sim_core::fatal("overlay without primary");
      cell.silicon_primary = SiliconTrace{k, s};
      return true;
    }
    SiliconTrace& primary = *cell.silicon_primary;
    if (!cell.silicon_overlay) {
      // Silicon of the same kind grows the primary and may bend it. Another kind can only cross it
      // as the overlay, which needs two straight traces at right angles and no via.
      if (k == primary.kind) {
        const Connections before = primary.connections;
        primary.connections |= s;
        return primary.connections != before;
      }
      if (!is_straight(primary.connections) || !is_straight(s) || axis_of(s) == axis_of(primary.connections) ||
          cell.via) {
        return refuse(Kind::InvalidSiliconOverlay, c);
      }
      cell.silicon_overlay = SiliconTrace{k, s};
      return true;
    }
    SiliconTrace& overlay = *cell.silicon_overlay;
    // Merging into one trace of a transistor must keep both traces straight and crossed.
    auto merge_into = [&](SiliconTrace& target, const SiliconTrace& other) -> EditResult {
      const Connections merged = target.connections | s;
      // Tested before the no-change case, so a union that is empty or bent is refused even if it
      // adds nothing. A west-east trace painted with north stops here.
      if (empty_or_mixed(merged)) return refuse(Kind::InvalidSiliconOverlay, c);
      if (merged == target.connections) return false;
      if (other.connections != 0 && axis_of(other.connections) == axis_of(merged)) {
        return refuse(Kind::InvalidSiliconOverlay, c);
      }
      target.connections = merged;
      return true;
    };
    if (k == primary.kind) return merge_into(primary, overlay);
    if (k == overlay.kind) return merge_into(overlay, primary);
    return refuse(Kind::InvalidSiliconOverlay, c);
  });
}

EditResult Board::place_via(Cell c) {
  const bool occupied = get(c) != nullptr;
  return apply_in_cell_frame(*this, c, [&](BoardCell& cell) -> EditResult {
    if (!occupied) return refuse(Kind::InvalidVia, c);
    if (cell.via) return false;
    // A via joins one metal trace to one silicon trace. With a bridge or a silicon overlay present
    // the choice would be ambiguous; the paint methods hold the other side of this rule by
    // refusing to add either over a via.
    if (!cell.metal || cell.metal_overlay || !cell.silicon_primary || cell.silicon_overlay) {
      return refuse(Kind::InvalidVia, c);
    }
    cell.via = true;
    return true;
  });
}

EditResult Board::set_port(Cell c, const Port& port) {
  return apply_in_cell_frame(*this, c, [&](BoardCell& cell) -> EditResult {
    // Counterpart of the port test in paint_silicon_trace: together they keep ports and silicon
    // out of the same cell, whichever is placed first.
    if (cell.silicon_primary || cell.silicon_overlay) return refuse(Kind::InvalidPortPlacement, c);
    if (cell.port && *cell.port == port) return false;
    cell.port = port;
    return true;
  });
}

}  // namespace sim_core::board
