#pragma once

#include <cstdint>
#include <limits>

#include "row_major_cells.h"

namespace sim_core::electrical {

inline constexpr uint32_t kNoNode = std::numeric_limits<uint32_t>::max();

// Where a cell's nodes sit relative to its first node (-1: no such node). Within a cell
// nodes are numbered metal, bridge, then the silicon node or side A, side B, gate.
struct NodeLayout {
  int8_t metal = -1;
  int8_t bridge = -1;
  int8_t silicon = -1;
  int8_t side_a = -1;
  int8_t side_b = -1;
  int8_t gate = -1;
  uint8_t count = 0;
  cell::Direction side_a_direction = cell::Direction::West;
  cell::Direction side_b_direction = cell::Direction::East;

  // The channel half keyed (cell, d), or -1.
  int8_t side(cell::Direction d) const {
    if (side_a >= 0 && d == side_a_direction) return side_a;
    if (side_b >= 0 && d == side_b_direction) return side_b;
    return -1;
  }
  bool has_device() const { return gate >= 0 && side_a >= 0 && side_b >= 0; }
  friend bool operator==(const NodeLayout&, const NodeLayout&) = default;
};

inline NodeLayout node_layout(const DenseCell& c) {
  NodeLayout layout;
  auto next = [&layout] { return static_cast<int8_t>(layout.count++); };
  if (c.metal) layout.metal = next();
  if (c.metal_overlay) layout.bridge = next();
  if (c.silicon_primary && !c.silicon_overlay) {
    layout.silicon = next();
  } else if (c.silicon_primary && c.silicon_overlay) {
    // The gate splits the primary into two halves; a bent or empty primary gets no nodes.
    const cell::Connections primary = c.silicon_primary->connections;
    if (primary != 0 && cell::axis_of(primary) != cell::Axis::Mixed) {
      if (cell::axis_of(primary) == cell::Axis::Vertical) {
        layout.side_a_direction = cell::Direction::South;
        layout.side_b_direction = cell::Direction::North;
      }
      if (cell::contains(primary, layout.side_a_direction)) layout.side_a = next();
      if (cell::contains(primary, layout.side_b_direction)) layout.side_b = next();
      layout.gate = next();
    }
  }
  return layout;
}

inline uint32_t node_at(uint32_t first, int8_t offset) {
  return offset < 0 ? kNoNode : first + static_cast<uint32_t>(offset);
}

// The gate level at which a transistor cell's channel conducts: 1 for N, 0 for P.
inline uint8_t active_level(const DenseCell& c) {
  return static_cast<uint8_t>(c.silicon_primary->kind == board::SiliconKind::N ? 1 : 0);
}

// The node of the cell's metal layer running toward d: the bridge when it runs that
// way, else the metal (kNoNode when neither does).
inline uint32_t metal_face(const DenseCell& c, uint32_t first, const NodeLayout& layout, cell::Direction d) {
  if (c.metal_overlay && cell::contains(c.metal_overlay->connections, d)) return node_at(first, layout.bridge);
  if (c.metal && cell::contains(c.metal->connections, d)) return node_at(first, layout.metal);
  return kNoNode;
}

// The node of the cell's silicon of `kind` running toward d, if any.
inline uint32_t silicon_face(const DenseCell& c, uint32_t first, const NodeLayout& layout, cell::Direction d,
                             board::SiliconKind kind) {
  if (c.silicon_overlay && c.silicon_overlay->kind == kind && cell::contains(c.silicon_overlay->connections, d)) {
    return node_at(first, layout.gate);
  }
  if (c.silicon_primary && c.silicon_primary->kind == kind && cell::contains(c.silicon_primary->connections, d)) {
    return node_at(first, c.silicon_overlay ? layout.side(d) : layout.silicon);
  }
  return kNoNode;
}

// Whichever silicon of the cell runs toward d (primary and overlay never share a
// direction), with its kind.
inline uint32_t any_silicon_face(const DenseCell& c, uint32_t first, const NodeLayout& layout, cell::Direction d,
                                 board::SiliconKind& kind) {
  if (c.silicon_overlay && cell::contains(c.silicon_overlay->connections, d)) {
    kind = c.silicon_overlay->kind;
    return node_at(first, layout.gate);
  }
  if (c.silicon_primary && cell::contains(c.silicon_primary->connections, d)) {
    kind = c.silicon_primary->kind;
    return node_at(first, c.silicon_overlay ? layout.side(d) : layout.silicon);
  }
  return kNoNode;
}

}  // namespace sim_core::electrical
