/*
 * Turns a board into a circuit of numbered nets. Each cell gets a run of nodes, nodes that touch
 * are united, and each resulting set becomes one net that the cells, devices and ports refer to.
 * ElectricalState reaches this by two ways: ensure_compiled patches through recompile,
 * ensure_compiled_full compiles from scratch and compares. Both do nothing while the board's
 * revision is the compiled one, and both must refresh the event-driven indexes after replacing the
 * compiled board, because the steps look nets and devices up by number.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "evaluation_caches.h"
#include "incremental_compile.h"
#include "node_layout.h"
#include "row_major_cells.h"
#include "sim_core/electrical/electrical.h"
#include "union_find.h"

namespace sim_core::electrical {

using board::SiliconKind;
using cell::Direction;

namespace {

// A cell's first node and where its other nodes sit, worked out once per compile.
struct CellNodes {
  // The cell owns the nodes first up to first + layout.count - 1. Cells with 2, 0 and 3 nodes
  // start at 0, 2 and 2.
  uint32_t first = 0;
  NodeLayout layout;
};

// The working state of one full compile. nodes_ runs parallel to cells_, and union_find_ is
// indexed by node.
class Compiler {
 public:
  explicit Compiler(const Board& board) : cells_(board) {}

  CompiledBoard compile() {
    const size_t count = cells_.size();
    nodes_.resize(count);
    uint32_t node_count = 0;
    for (size_t i = 0; i < count; ++i) {
      nodes_[i] = CellNodes{node_count, node_layout(cells_[i])};
      node_count += nodes_[i].layout.count;
    }
    // Joining starts only once each cell has its nodes, since join_cell also reads the nodes of
    // neighbours that come later in the order.
    union_find_.reset(node_count);
    cells_.for_each_with_neighbors(
        [this](uint32_t i, const std::array<uint32_t, 4>& neighbors) { join_cell(i, neighbors); });

    // Roots are the smallest members, so a root is always numbered before its members.
    BigVector<uint32_t> net_of_node(node_count);
    // With the sets {0, 2}, {1, 4} and {3}, the roots 0, 1 and 3 become nets 0, 1 and 2, and
    // net_of_node reads 0, 1, 0, 2, 1.
    uint32_t net_count = 0;
    for (uint32_t i = 0; i < node_count; ++i) {
      const uint32_t root = union_find_.find(i);
      net_of_node[i] = root == i ? net_count++ : net_of_node[root];
    }
    auto net = [&](uint32_t node) { return node == kNoNode ? kNoNet : net_of_node[node]; };

    CompiledBoard compiled;
    compiled.net_count = net_count;
    compiled.cells.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const DenseCell& c = cells_[i];
      const auto& [first, layout] = nodes_[i];
      CompiledCell out;
      out.cell = c.cell;
      out.metal_net = net(node_at(first, layout.metal));
      out.bridge_net = net(node_at(first, layout.bridge));
      out.silicon_net = net(node_at(first, layout.silicon));
      out.gate_net = net(node_at(first, layout.gate));
      // The index is taken before the push, so it is the slot the device lands in. The two channel
      // ends keep their own nets here; a step joins them while the device conducts.
      if (layout.has_device()) {
        out.device = static_cast<uint32_t>(compiled.devices.size());
        compiled.devices.push_back(Device{net(node_at(first, layout.side_a)), net(node_at(first, layout.side_b)),
                                          out.gate_net, c.cell.x, c.cell.y, active_level(c)});
      }
      // A port acts on the metal of its cell, so a port on a cell without metal gets no record.
      if (c.port != nullptr && out.metal_net != kNoNet) {
        out.port = static_cast<uint32_t>(compiled.ports.size());
        compiled.ports.push_back(CompiledPort{c.cell, c.port->label, c.port->kind, c.port->initial_state,
                                              c.port->clock_period_ticks, out.metal_net});
      }
      // Cells enter in the order of cells_, which find() needs for its binary search. A cell
      // without any of the four nets is left out.
      if (out.metal_net != kNoNet || out.bridge_net != kNoNet || out.silicon_net != kNoNet || out.gate_net != kNoNet) {
        compiled.cells.push_back(out);
      }
    }
    return compiled;
  }

 private:
  // The bridge node when the bridge runs toward d, else the metal node when the metal does.
  uint32_t metal_segment_for_direction(uint32_t i, Direction d) const {
    return metal_face(cells_[i], nodes_[i].first, nodes_[i].layout, d);
  }

  // The node of silicon of `kind` in cell i running toward d, if any.
  uint32_t silicon_segment_for_direction(uint32_t i, Direction d, SiliconKind kind) const {
    // The silicon loops pass a neighbour on without checking that it exists; a missing one ends
    // here as kNoNode, which unite ignores.
    if (i == kNoIndex) return kNoNode;
    return silicon_face(cells_[i], nodes_[i].first, nodes_[i].layout, d, kind);
  }

  static bool has_metal_connection(const DenseCell& c, Direction d) {
    return (c.metal && cell::contains(c.metal->connections, d)) ||
           (c.metal_overlay && cell::contains(c.metal_overlay->connections, d));
  }

  // Ignores a missing node on either side, so callers can pass on the result of a lookup as it is.
  void unite(uint32_t a, uint32_t b) {
    if (a != kNoNode && b != kNoNode) union_find_.unite(a, b);
  }

  // Joins the nodes of cell i to those of its four neighbours and, through a via, to each other. A
  // metal contact is met once from each of its two cells; the second union changes nothing.
  void join_cell(uint32_t i, const std::array<uint32_t, 4>& neighbors) {
    const DenseCell& c = cells_[i];
    const auto& [first, layout] = nodes_[i];

    // A metal bit joins only where the neighbour runs a metal bit back; the metal and the
    // bridge of one crossing are never joined to each other.
    const cell::Connections metal_directions =
        (c.metal ? c.metal->connections : 0) | (c.metal_overlay ? c.metal_overlay->connections : 0);
    for (Direction d : cell::kDirections) {
      const uint32_t n = neighbors[cell::index_of(d)];
      if (!cell::contains(metal_directions, d) || n == kNoIndex) continue;
      const uint32_t u = metal_segment_for_direction(i, d);
      if (u == kNoNode || !has_metal_connection(cells_[n], cell::opposite(d))) continue;
      unite(u, metal_segment_for_direction(n, cell::opposite(d)));
    }

    if (c.silicon_primary) {
      const SiliconKind kind = c.silicon_primary->kind;
      for (Direction d : cell::kDirections) {
        if (!cell::contains(c.silicon_primary->connections, d)) continue;
        // Under an overlay the primary silicon is a channel with a node for each side, so the side
        // toward d is joined. Using one node for both would short the channel whatever its gate
        // does.
        const uint32_t own = node_at(first, c.silicon_overlay ? layout.side(d) : layout.silicon);
        if (own == kNoNode) continue;
        unite(own, silicon_segment_for_direction(neighbors[cell::index_of(d)], cell::opposite(d), kind));
      }
    }

    // The gate joins neighbouring silicon of the overlay's own kind and is not united with the
    // channel beneath it.
    if (c.silicon_overlay && layout.gate >= 0) {
      const uint32_t gate = node_at(first, layout.gate);
      for (Direction d : cell::kDirections) {
        if (!cell::contains(c.silicon_overlay->connections, d)) continue;
        unite(gate,
              silicon_segment_for_direction(neighbors[cell::index_of(d)], cell::opposite(d), c.silicon_overlay->kind));
      }
    }

    // The via reaches the cell's metal node, not its bridge, and does nothing if either node is
    // missing.
    if (c.via) unite(node_at(first, layout.metal), node_at(first, layout.silicon));
  }

  RowMajorCells cells_;
  BigVector<CellNodes> nodes_;
  UnionFind union_find_;
};

}  // namespace

// Compares by position and by net number, so the same wiring numbered differently counts as
// another circuit. Ports are not compared: changing only a port's kind or state still gives true,
// and the live state can be kept.
bool same_circuit(const CompiledBoard& previous, const CompiledBoard& next) {
  if (previous.net_count != next.net_count || previous.devices.size() != next.devices.size() ||
      previous.cells.size() != next.cells.size()) {
    return false;
  }
  for (size_t i = 0; i < next.cells.size(); ++i) {
    const CompiledCell& p = previous.cells[i];
    const CompiledCell& n = next.cells[i];
    if (!(p.cell == n.cell) || p.metal_net != n.metal_net || p.bridge_net != n.bridge_net ||
        p.silicon_net != n.silicon_net || p.gate_net != n.gate_net || (p.device == kNoNet) != (n.device == kNoNet)) {
      return false;
    }
    // Device indexes may differ between the two boards; what must match is the device each one
    // points to.
    if (n.device != kNoNet && !(previous.devices[p.device] == next.devices[n.device])) return false;
  }
  return true;
}

CompiledBoard compile_board(const Board& board) { return Compiler(board).compile(); }

// Finds the first cell not before c in row-major order and checks that it is c itself. Returns
// nullptr for a cell without an entry. The pointer leads into cells and lasts only as long as that
// vector is unchanged.
const CompiledCell* CompiledBoard::find(Cell c) const {
  auto it = std::lower_bound(cells.begin(), cells.end(), c,
                             [](const CompiledCell& a, Cell b) { return cell::row_major_less(a.cell, b); });
  return it != cells.end() && it->cell == c ? &*it : nullptr;
}

// After the recompile, the refresh follows what the patch touched: a structural change indexes the
// circuit, moved ports index the ports, and otherwise only the patched ports are updated.
CompileOutcome ElectricalState::ensure_compiled(const Board& board) {
  if (compiled && board.revision() == compiled_revision) return CompileOutcome::UpToDate;
  EventDrivenStep& events = caches.get().events;
  // What the recompile kept of the indexes counts only if they were those of the board.
  const bool indexed = compiled && events.indexes(*compiled);
  PortPatch patch;
  const CompileOutcome outcome = recompile(*this, board, patch);
  compiled_revision = board.revision();
  // The event-driven steps need the new board indexed; a structural recompile may renumber
  // devices even when the circuit is the same.
  if (!patch.ports_only) {
    // If the old indexes did not belong to the old board, nothing of them may be reused, whatever
    // the patch kept.
    events.index_circuit(*compiled, indexed && patch.devices_kept,
                         indexed && !patch.ports_moved ? &patch.patched_ports : nullptr);
  } else if (patch.ports_moved || !events.indexes(*compiled)) {
    index_ports();
  } else {
    events.update_ports(*compiled, patch.patched_ports);
  }
  return outcome;
}

// Levels and conduction carry over only when the circuit is the same. Otherwise they start at zero
// in the new sizes, and settling them is left to the caller.
CompileOutcome ElectricalState::ensure_compiled_full(const Board& board) {
  if (compiled && board.revision() == compiled_revision) return CompileOutcome::UpToDate;

  CompiledBoard next = compile_board(board);
  CompileOutcome outcome = CompileOutcome::FirstCompile;
  if (compiled) outcome = same_circuit(*compiled, next) ? CompileOutcome::Preserved : CompileOutcome::Reset;

  std::vector<uint8_t> next_levels(next.net_count, 0);
  std::vector<uint8_t> next_conduction(next.devices.size(), 0);
  if (outcome == CompileOutcome::Preserved) {
    // Same cells in the same order, so device i matches the previous device i.
    std::copy_n(levels.begin(), std::min(levels.size(), next_levels.size()), next_levels.begin());
    std::copy_n(conduction.begin(), std::min(conduction.size(), next_conduction.size()), next_conduction.begin());
  }

  compiled_revision = board.revision();
  levels = std::move(next_levels);
  conduction = std::move(next_conduction);
  // The new board must be in place before indexing, which reads it through this member.
  compiled = std::move(next);
  // The event-driven steps need the new board indexed.
  if (outcome == CompileOutcome::Preserved) {
    // Nets and devices are unchanged, so only the ports can differ and a pending event-driven
    // state stays usable.
    index_ports();
  } else {
    index_circuit();
  }
  return outcome;
}

}  // namespace sim_core::electrical
