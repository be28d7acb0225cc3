#include "incremental_compile.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compile_cache.h"
#include "sim_core/board/board_diff.h"

namespace sim_core::electrical {

namespace {

using board::BoardCell;
using cell::Cell;

bool port_before(const CompiledPort& a, Cell b) { return cell::row_major_less(a.cell, b); }

// What the full compile's comparison sees of one cell: which nets it has and its device.
struct Shape {
  bool metal = false;
  bool bridge = false;
  bool silicon = false;
  bool gate = false;
  bool device = false;
  uint8_t active = 0;
  friend bool operator==(const Shape&, const Shape&) = default;
};

Shape shape_of(const BoardCell* contents, Cell at) {
  Shape shape;
  if (contents == nullptr) return shape;
  const DenseCell c = dense_cell(at, *contents);
  const NodeLayout layout = node_layout(c);
  shape.metal = layout.metal >= 0;
  shape.bridge = layout.bridge >= 0;
  shape.silicon = layout.silicon >= 0;
  shape.gate = layout.gate >= 0;
  shape.device = layout.has_device();
  if (shape.device) shape.active = active_level(c);
  return shape;
}

bool same_layers(const BoardCell* a, const BoardCell* b) {
  static const BoardCell kEmpty;
  const BoardCell& x = a ? *a : kEmpty;
  const BoardCell& y = b ? *b : kEmpty;
  return x.metal == y.metal && x.metal_overlay == y.metal_overlay && x.silicon_primary == y.silicon_primary &&
         x.silicon_overlay == y.silicon_overlay && x.via == y.via;
}

CompiledPort compiled_port(Cell c, const board::Port& port, uint32_t net) {
  return CompiledPort{c, port.label, port.kind, port.initial_state, port.clock_period_ticks, net};
}

void reindex_ports(CompiledBoard& compiled, size_t from) {
  for (size_t i = from; i < compiled.ports.size(); ++i) {
    compiled.find(compiled.ports[i].cell)->port = static_cast<uint32_t>(i);
  }
}

// Only port records changed: the circuit is the same, so the records are patched.
void patch_ports(CompiledBoard& compiled, const Board& board, const std::vector<Cell>& changed, PortPatch& patch) {
  size_t moved_from = compiled.ports.size();
  // From the last cell back, so the indices of the ports still to visit stay put.
  for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
    CompiledCell* entry = compiled.find(*it);
    if (entry == nullptr || entry->metal_net == kNoNet) continue;  // a port without metal joins nothing
    const BoardCell* now = board.get(*it);
    const board::Port* port = now && now->port ? &*now->port : nullptr;
    if (entry->port != kNoNet && port) {
      compiled.ports[entry->port] = compiled_port(*it, *port, entry->metal_net);
      patch.patched_ports.push_back(entry->port);
    } else if (entry->port != kNoNet) {
      compiled.ports.erase(compiled.ports.begin() + entry->port);
      moved_from = std::min<size_t>(moved_from, entry->port);
      entry->port = kNoNet;
    } else if (port) {
      auto at = std::lower_bound(compiled.ports.begin(), compiled.ports.end(), *it, port_before);
      moved_from = std::min<size_t>(moved_from, static_cast<size_t>(at - compiled.ports.begin()));
      compiled.ports.insert(at, compiled_port(*it, *port, entry->metal_net));
    }
  }
  reindex_ports(compiled, moved_from);
  patch.ports_moved = moved_from < compiled.ports.size();
}

// The whole board compiled again, for the first compile and for the rare change only a
// full comparison can judge.
CompileOutcome compile_whole(ElectricalState& state, const Board& board, bool with_tiles) {
  CompileCache* cache = state.compiled ? state.compiled->cache.get() : nullptr;
  CompiledBoard next = compile_board(board);
  CompileOutcome outcome = CompileOutcome::FirstCompile;
  std::vector<uint8_t> next_levels(next.net_count, 0);
  std::vector<uint8_t> next_conduction(next.devices.size(), 0);
  if (state.compiled && (cache == nullptr || cache->numbered_in_full)) {
    outcome = same_circuit(*state.compiled, next) ? CompileOutcome::Preserved : CompileOutcome::Reset;
    if (outcome == CompileOutcome::Preserved) {
      std::copy_n(state.levels.begin(), std::min(state.levels.size(), next_levels.size()), next_levels.begin());
      std::copy_n(state.conduction.begin(), std::min(state.conduction.size(), next_conduction.size()),
                  next_conduction.begin());
    }
  } else if (state.compiled) {
    // The previous nets were numbered around earlier changes: judge against the full
    // compile of the previous board and carry levels over through the cells.
    const CompiledBoard previous = compile_board(cache->board);
    outcome = same_circuit(previous, next) ? CompileOutcome::Preserved : CompileOutcome::Reset;
    if (outcome == CompileOutcome::Preserved) {
      const CompiledBoard& ours = *state.compiled;
      std::vector<uint32_t> our_net(previous.net_count, kNoNet);
      std::vector<uint32_t> our_device(previous.devices.size(), kNoNet);
      for (size_t i = 0; i < previous.cells.size() && i < ours.cells.size(); ++i) {
        const CompiledCell& p = previous.cells[i];
        const CompiledCell& o = ours.cells[i];
        auto pair = [&](uint32_t full, uint32_t mine) {
          if (full != kNoNet && mine != kNoNet) our_net[full] = mine;
        };
        pair(p.metal_net, o.metal_net);
        pair(p.bridge_net, o.bridge_net);
        pair(p.silicon_net, o.silicon_net);
        pair(p.gate_net, o.gate_net);
        if (p.device != kNoNet && o.device != kNoNet) {
          pair(previous.devices[p.device].a, ours.devices[o.device].a);
          pair(previous.devices[p.device].b, ours.devices[o.device].b);
          our_device[p.device] = o.device;
        }
      }
      auto level = [&](uint32_t mine) -> uint8_t { return mine < state.levels.size() ? state.levels[mine] : 0; };
      for (uint32_t net = 0; net < next.net_count; ++net)
        next_levels[net] = net < our_net.size() ? level(our_net[net]) : 0;
      for (size_t d = 0; d < next_conduction.size(); ++d) {
        const uint32_t mine = our_device[d];
        next_conduction[d] = mine < state.conduction.size() ? state.conduction[mine] : 0;
      }
    }
  }
  auto fresh = std::make_unique<CompileCache>();
  fresh->board = board;
  if (with_tiles) build_tiles(*fresh, next);
  next.cache.reset(std::move(fresh));
  state.levels = std::move(next_levels);
  state.conduction = std::move(next_conduction);
  state.compiled = std::move(next);
  return outcome;
}

// Recompiles the tiles around a structural change and renumbers the nets they touch.
class TileUpdate {
 public:
  TileUpdate(ElectricalState& state, CompileCache& cache, const Board& board, const std::vector<Cell>& changed)
      : state_(state), compiled_(*state.compiled), cache_(cache), board_(board), changed_(changed) {}

  // The outcome, or nothing when only a full comparison can judge the change.
  std::optional<CompileOutcome> run() {
    bool reset = false;
    for (Cell c : changed_) {
      if (!(shape_of(cache_.board.get(c), c) == shape_of(board_.get(c), c))) reset = true;
    }
    if (!recompile_region(reset)) return std::nullopt;
    group_components();
    bool preserved = false;
    if (!reset) {
      const Judgement judgement = judge();
      if (judgement == Judgement::Unclear) return std::nullopt;
      preserved = judgement == Judgement::Same;
    }
    if (!number_groups(preserved)) return std::nullopt;
    rewrite_compiled(preserved);
    cache_.board = board_;
    cache_.numbered_in_full = false;
    return preserved ? CompileOutcome::Preserved : CompileOutcome::Reset;
  }

  // Whether the update changed any device: its index, nets or kind.
  bool devices_changed() const { return devices_changed_; }
  // Whether a port was added, removed or moved to another net; otherwise the ports whose
  // records were rewritten where they stand.
  bool ports_moved() const { return ports_moved_; }
  std::vector<uint32_t>& patched_ports() { return patched_ports_; }

 private:
  struct RegionTile {
    Cell key;
    uint32_t index = kNoTile;  // in the cache, after the update
    TileCompile before;
    TileCompile after;
    std::vector<uint32_t> nets_before;
    bool before_known = false;  // `before` has the components nets_before numbers
  };
  enum class Judgement : uint8_t { Same = 0, Different = 1, Unclear = 2 };

  // The tiles of the changed cells and of their neighbours, compiled before and after,
  // the new ones installed in the cache.
  bool recompile_region(bool reset) {
    std::vector<Cell> keys;
    for (Cell c : changed_) {
      keys.push_back(tile_of(c));
      for (cell::Direction d : cell::kDirections) keys.push_back(tile_of(cell::neighbor(c, d)));
    }
    std::sort(keys.begin(), keys.end(), cell::row_major_less);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    region_.resize(keys.size());
    for (size_t r = 0; r < keys.size(); ++r) {
      RegionTile& tile = region_[r];
      tile.key = keys[r];
      const uint32_t index = cache_.find_tile(tile.key);
      if (index != kNoTile) {
        tile.nets_before = cache_.tiles[index].component_net;
        pool_.insert(pool_.end(), tile.nets_before.begin(), tile.nets_before.end());
      }
      tile.before = compile_tile(tile.key, tile_cells(cache_.board, tile.key));
      tile.before_known = tile.before.component_count == tile.nets_before.size();
      if (!reset && !tile.before_known) return false;
      tile.after = compile_tile(tile.key, tile_cells(board_, tile.key));
      if (tile.after.component_count == 0) {
        if (index != kNoTile) cache_.remove_tile(index);
        continue;
      }
      tile.index = index != kNoTile ? index : cache_.add_tile(tile.key);
      CachedTile& cached = cache_.tiles[tile.index];
      cached.faces = tile.after.faces;
      cached.component_net.assign(tile.after.component_count, kNoNet);
      cached.component_group.assign(tile.after.component_count, kNoGroup);
    }
    std::sort(pool_.begin(), pool_.end());
    pool_.erase(std::unique(pool_.begin(), pool_.end()), pool_.end());
    region_of_tile_.assign(cache_.tiles.size(), kNoTile);
    for (size_t r = 0; r < region_.size(); ++r) {
      if (region_[r].index != kNoTile) region_of_tile_[region_[r].index] = static_cast<uint32_t>(r);
    }
    return true;
  }

  bool in_region(uint32_t tile) const { return region_of_tile_[tile] != kNoTile; }

  // The nets that touch the region now, each a list of components.
  void group_components() {
    for (const RegionTile& tile : region_) {
      if (tile.index == kNoTile) continue;
      for (uint32_t k = 0; k < tile.after.component_count; ++k) {
        if (cache_.tiles[tile.index].component_group[k] != kNoGroup) continue;
        group_begin_.push_back(members_.size());
        cache_.collect_net({tile.index, k}, static_cast<uint32_t>(group_begin_.size() - 1), members_);
      }
    }
    group_begin_.push_back(members_.size());
  }
  size_t group_count() const { return group_begin_.size() - 1; }

  const RegionTile& region_tile_of(Cell c) const {
    const Cell key = tile_of(c);
    return *std::lower_bound(region_.begin(), region_.end(), key,
                             [](const RegionTile& t, Cell k) { return cell::row_major_less(t.key, k); });
  }

  // Every cell keeps what the full compile compares, so the node sequence is the same
  // and only the partition of the nodes can differ. Edges differ only at the changed
  // cells, so it is unchanged exactly when it is unchanged on the nodes of the changed
  // cells and their neighbours. A partition that differs only in lone channel halves
  // (nodes no table shows) may still number the shown nets alike: that is Unclear.
  Judgement judge() const {
    std::vector<Cell> cells;
    for (Cell c : changed_) {
      cells.push_back(c);
      for (cell::Direction d : cell::kDirections) cells.push_back(cell::neighbor(c, d));
    }
    std::sort(cells.begin(), cells.end(), cell::row_major_less);
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    std::unordered_map<uint32_t, uint32_t> old_to_new, new_to_old, shown_old_to_new, shown_new_to_old;
    bool same = true;
    bool shown_same = true;
    auto pair_up = [](std::unordered_map<uint32_t, uint32_t>& forward, std::unordered_map<uint32_t, uint32_t>& back,
                      uint32_t a, uint32_t b) {
      auto [f, f_new] = forward.try_emplace(a, b);
      auto [g, g_new] = back.try_emplace(b, a);
      return f->second == b && g->second == a;
    };
    for (Cell c : cells) {
      const RegionTile& tile = region_tile_of(c);
      const uint32_t i = tile.before.cell_index(c);
      const uint32_t j = tile.after.cell_index(c);
      const uint32_t count_before = i == TileCompile::kNoCell ? 0 : tile.before.layouts[i].count;
      const uint32_t count_after = j == TileCompile::kNoCell ? 0 : tile.after.layouts[j].count;
      if (count_before != count_after) return Judgement::Different;
      if (count_after == 0) continue;
      const NodeLayout& layout = tile.after.layouts[j];
      for (uint32_t offset = 0; offset < count_after; ++offset) {
        const uint32_t old_net = tile.nets_before[tile.before.component_of_node[tile.before.first_node[i] + offset]];
        const uint32_t group =
            cache_.tiles[tile.index].component_group[tile.after.component_of_node[tile.after.first_node[j] + offset]];
        if (!pair_up(old_to_new, new_to_old, old_net, group)) same = false;
        const bool lone_half = !layout.has_device() &&
                               (static_cast<int>(offset) == layout.side_a || static_cast<int>(offset) == layout.side_b);
        if (!lone_half && !pair_up(shown_old_to_new, shown_new_to_old, old_net, group)) shown_same = false;
      }
    }
    if (same) return Judgement::Same;
    return shown_same ? Judgement::Unclear : Judgement::Different;
  }

  // The net of a group's first component outside the region, if it has one.
  uint32_t outside_net(size_t g) const {
    for (size_t m = group_begin_[g]; m < group_begin_[g + 1]; ++m) {
      const ComponentRef& ref = members_[m];
      if (!in_region(ref.tile)) return cache_.tiles[ref.tile].component_net[ref.component];
    }
    return kNoNet;
  }

  // The net the first node of a group was on before, when its cell had that node.
  uint32_t first_node_net(size_t g) const {
    const ComponentRef& ref = members_[group_begin_[g]];
    if (!in_region(ref.tile)) return kNoNet;
    const RegionTile& tile = region_[region_of_tile_[ref.tile]];
    if (!tile.before_known) return kNoNet;
    const uint32_t node = tile.after.component_first_node[ref.component];
    const uint32_t j = tile.after.node_cell[node];
    const uint32_t i = tile.before.cell_index(tile.after.cells[j].cell);
    if (i == TileCompile::kNoCell) return kNoNet;
    const uint32_t offset = node - tile.after.first_node[j];
    if (offset >= tile.before.layouts[i].count) return kNoNet;
    return tile.nets_before[tile.before.component_of_node[tile.before.first_node[i] + offset]];
  }

  // Gives every group a net number: the groups keep numbers of the nets they replace
  // where they can, so nets outside the region keep theirs, and the numbers stay
  // 0..count-1 by moving the highest nets into the gaps.
  bool number_groups(bool preserved) {
    const uint32_t old_count = compiled_.net_count;
    group_net_.assign(group_count(), kNoNet);
    std::vector<uint8_t> claimed(pool_.size(), 0);
    auto claim = [&](size_t g, uint32_t net) {
      auto at = std::lower_bound(pool_.begin(), pool_.end(), net);
      if (at == pool_.end() || *at != net || claimed[static_cast<size_t>(at - pool_.begin())]) return;
      claimed[static_cast<size_t>(at - pool_.begin())] = 1;
      group_net_[g] = net;
    };
    // Groups that reach outside keep the number there first; then a group keeps that of
    // its first node where it can, even after a change of circuit, so that the devices
    // and ports of unchanged nets keep theirs and their indexes need no rebuilding.
    for (size_t g = 0; g < group_count(); ++g) claim(g, outside_net(g));
    for (size_t g = 0; g < group_count(); ++g) {
      if (group_net_[g] == kNoNet) claim(g, first_node_net(g));
    }
    std::vector<uint32_t> holes;
    for (size_t p = 0; p < pool_.size(); ++p) {
      if (!claimed[p]) holes.push_back(pool_[p]);
    }
    size_t next_hole = 0;
    uint32_t next_new = old_count;
    for (size_t g = 0; g < group_count(); ++g) {
      if (group_net_[g] != kNoNet) continue;
      if (preserved) return false;  // an unchanged circuit keeps every number
      group_net_[g] = next_hole < holes.size() ? holes[next_hole++] : next_new++;
    }
    new_count_ = static_cast<uint32_t>(old_count - pool_.size() + group_count());

    // Numbers still free below the new count take the nets numbered highest.
    std::vector<uint32_t> spare(holes.begin() + static_cast<std::ptrdiff_t>(next_hole), holes.end());
    std::unordered_map<uint32_t, uint32_t> group_with_net;
    for (size_t g = 0; g < group_count(); ++g) {
      if (group_net_[g] >= new_count_) group_with_net.emplace(group_net_[g], static_cast<uint32_t>(g));
    }
    uint32_t top = old_count;
    for (uint32_t hole : spare) {
      if (hole >= new_count_) break;
      do {
        --top;
      } while (std::binary_search(spare.begin(), spare.end(), top));
      if (auto it = group_with_net.find(top); it != group_with_net.end()) {
        group_net_[it->second] = hole;
      } else {
        moved_nets_.emplace_back(top, hole);
      }
    }

    cache_.net_component.resize(std::max(old_count, next_new));
    for (size_t g = 0; g < group_count(); ++g) {
      for (size_t m = group_begin_[g]; m < group_begin_[g + 1]; ++m) {
        const ComponentRef& ref = members_[m];
        uint32_t& net = cache_.tiles[ref.tile].component_net[ref.component];
        if (!in_region(ref.tile)) note_relabel(ref.tile, net, group_net_[g]);
        net = group_net_[g];
        cache_.tiles[ref.tile].component_group[ref.component] = kNoGroup;
      }
    }
    std::vector<ComponentRef> net_members;
    for (size_t n = 0; n < moved_nets_.size(); ++n) {
      const auto [from, to] = moved_nets_[n];
      net_members.clear();
      cache_.collect_net(cache_.net_component[from], static_cast<uint32_t>(group_count() + n), net_members);
      for (const ComponentRef& ref : net_members) {
        note_relabel(ref.tile, from, to);
        cache_.tiles[ref.tile].component_net[ref.component] = to;
        cache_.tiles[ref.tile].component_group[ref.component] = kNoGroup;
      }
      cache_.net_component[to] = cache_.net_component[from];
    }
    for (size_t g = 0; g < group_count(); ++g) cache_.net_component[group_net_[g]] = members_[group_begin_[g]];
    cache_.net_component.resize(new_count_);
    return true;
  }

  struct Relabel {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    bool recompile = false;  // two components of one net now on different nets
  };
  void note_relabel(uint32_t tile, uint32_t from, uint32_t to) {
    Relabel& relabel = relabels_[tile];
    for (const auto& [f, t] : relabel.pairs) {
      if (f == from) {
        if (t != to) relabel.recompile = true;
        return;
      }
    }
    relabel.pairs.emplace_back(from, to);
  }

  // The range of `items` (compiled cells or ports, in (y, x) order) in one row of a tile.
  template <typename Items>
  static std::pair<size_t, size_t> row_range_in(const Items& items, Cell tile, int32_t row) {
    const Cell origin = tile_origin(tile);
    const Cell first = cell::offset(origin, 0, row);
    const Cell last = cell::offset(origin, kTileSize - 1, row);
    auto lo = std::lower_bound(items.begin(), items.end(), first,
                               [](const auto& e, Cell c) { return cell::row_major_less(e.cell, c); });
    auto hi =
        std::upper_bound(lo, items.end(), last, [](Cell c, const auto& e) { return cell::row_major_less(c, e.cell); });
    return {static_cast<size_t>(lo - items.begin()), static_cast<size_t>(hi - items.begin())};
  }
  std::pair<size_t, size_t> row_range(Cell tile, int32_t row) const { return row_range_in(compiled_.cells, tile, row); }

  // One row of a region tile: its old range [lo, hi) of the compiled cells or ports and
  // its new entries [begin, end).
  struct SegmentRange {
    size_t lo = 0;
    size_t hi = 0;
    size_t begin = 0;
    size_t end = 0;
  };
  struct Segment {
    Cell start;
    SegmentRange cells;
    SegmentRange ports;
  };

  void rewrite_compiled(bool preserved) {
    auto& devices = compiled_.devices;
    std::vector<uint8_t>& conduction = state_.conduction;
    if (!preserved) conduction.assign(devices.size(), 0);

    std::vector<Segment> segments;
    std::vector<CompiledCell> entries;
    std::vector<CompiledPort> new_ports;
    // The region's devices before, by cell: a cell that keeps a device keeps its index
    // (and, for an unchanged circuit, its conduction).
    std::unordered_map<uint64_t, uint32_t> old_device_of_cell;
    auto cell_key = [](Cell c) {
      return (static_cast<uint64_t>(static_cast<uint32_t>(c.y)) << 32) | static_cast<uint32_t>(c.x);
    };
    for (const RegionTile& tile : region_) {
      for (int32_t row = 0; row < kTileSize; ++row) {
        Segment s;
        s.start = cell::offset(tile_origin(tile.key), 0, row);
        std::tie(s.cells.lo, s.cells.hi) = row_range(tile.key, row);
        std::tie(s.ports.lo, s.ports.hi) = row_range_in(compiled_.ports, tile.key, row);
        for (size_t e = s.cells.lo; e < s.cells.hi; ++e) {
          const uint32_t device = compiled_.cells[e].device;
          if (device != kNoNet) old_device_of_cell.emplace(cell_key(compiled_.cells[e].cell), device);
        }
        segments.push_back(s);
      }
    }
    std::sort(segments.begin(), segments.end(),
              [](const Segment& a, const Segment& b) { return cell::row_major_less(a.start, b.start); });

    for (Segment& s : segments) {
      const RegionTile& tile = region_tile_of(s.start);
      s.cells.begin = entries.size();
      s.ports.begin = new_ports.size();
      if (tile.index != kNoTile) {
        const std::vector<uint32_t>& nets = cache_.tiles[tile.index].component_net;
        const TileCompile& local = tile.after;
        auto first = std::lower_bound(local.cells.begin(), local.cells.end(), s.start,
                                      [](const DenseCell& c, Cell k) { return cell::row_major_less(c.cell, k); });
        for (auto it = first; it != local.cells.end() && it->cell.y == s.start.y; ++it) {
          const uint32_t i = static_cast<uint32_t>(it - local.cells.begin());
          const NodeLayout& layout = local.layouts[i];
          if (layout.count == 0) continue;
          auto net = [&](int8_t offset) { return offset < 0 ? kNoNet : nets[local.component(i, offset)]; };
          CompiledCell entry;
          entry.cell = it->cell;
          entry.metal_net = net(layout.metal);
          entry.bridge_net = net(layout.bridge);
          entry.silicon_net = net(layout.silicon);
          entry.gate_net = net(layout.gate);
          if (layout.has_device()) {
            const Device device{net(layout.side_a), net(layout.side_b), entry.gate_net,
                                it->cell.x,         it->cell.y,         active_level(*it)};
            if (auto old = old_device_of_cell.find(cell_key(it->cell)); old != old_device_of_cell.end()) {
              entry.device = old->second;
              old_device_of_cell.erase(old);
              devices_changed_ = devices_changed_ || !(devices[entry.device] == device);
              devices[entry.device] = device;
            } else {
              entry.device = static_cast<uint32_t>(devices.size());
              devices.push_back(device);
              conduction.push_back(0);
              devices_changed_ = true;
            }
          }
          if (it->port != nullptr && entry.metal_net != kNoNet) {
            new_ports.push_back(compiled_port(it->cell, *it->port, entry.metal_net));
          }
          entries.push_back(entry);
        }
      }
      s.cells.end = entries.size();
      s.ports.end = new_ports.size();
    }

    splice(compiled_.cells, segments, &Segment::cells, entries);
    remove_devices(old_device_of_cell);
    splice_ports(segments, new_ports);
    apply_relabels();
    compiled_.net_count = new_count_;
    if (!preserved) {
      state_.levels.assign(new_count_, 0);
      conduction.assign(devices.size(), 0);
    }
  }

  // The region's devices whose cells have none now leave by swapping in the last one,
  // whose cell learns its new index.
  void remove_devices(const std::unordered_map<uint64_t, uint32_t>& leaving) {
    if (leaving.empty()) return;
    devices_changed_ = true;
    auto& devices = compiled_.devices;
    std::vector<uint8_t>& conduction = state_.conduction;
    std::vector<uint32_t> indices;
    for (const auto& item : leaving) indices.push_back(item.second);
    std::sort(indices.begin(), indices.end(), std::greater<>());
    for (uint32_t index : indices) {
      const uint32_t last = static_cast<uint32_t>(devices.size() - 1);
      if (index != last) {
        devices[index] = devices[last];
        conduction[index] = conduction[last];
        compiled_.find(Cell{devices[index].x, devices[index].y})->device = index;
      }
      devices.pop_back();
      conduction.pop_back();
    }
  }

  // Replaces each segment's range [lo, hi) of `items` by its new entries: the span
  // between the first and the last segment is rebuilt, the items after it move once, and
  // only when the count changed. Reports whether the items after the first segment moved.
  template <typename Items, typename Entries>
  static bool splice(Items& items, const std::vector<Segment>& segments, SegmentRange Segment::*range,
                     const Entries& entries) {
    const size_t lo = (segments.front().*range).lo;
    const size_t hi = (segments.back().*range).hi;
    bool moved = false;
    std::vector<typename Items::value_type> middle;
    size_t pos = lo;
    for (const Segment& segment : segments) {
      const SegmentRange& s = segment.*range;
      moved = moved || s.hi - s.lo != s.end - s.begin;
      middle.insert(middle.end(), items.begin() + static_cast<std::ptrdiff_t>(pos),
                    items.begin() + static_cast<std::ptrdiff_t>(s.lo));
      middle.insert(middle.end(), entries.begin() + static_cast<std::ptrdiff_t>(s.begin),
                    entries.begin() + static_cast<std::ptrdiff_t>(s.end));
      pos = s.hi;
    }
    const size_t old_size = items.size();
    const size_t new_size = old_size - (hi - lo) + middle.size();
    if (new_size > old_size) {
      items.resize(new_size);
      std::move_backward(items.begin() + static_cast<std::ptrdiff_t>(hi),
                         items.begin() + static_cast<std::ptrdiff_t>(old_size), items.end());
    } else if (new_size < old_size) {
      std::move(items.begin() + static_cast<std::ptrdiff_t>(hi), items.end(),
                items.begin() + static_cast<std::ptrdiff_t>(lo + middle.size()));
      items.resize(new_size);
    }
    std::move(middle.begin(), middle.end(), items.begin() + static_cast<std::ptrdiff_t>(lo));
    return moved;
  }

  // The ports of the region are replaced by its new ones where they stand, as the cells
  // are. Each new port's index is written into its cell; when the region's port count
  // changed, so is that of every port after the region's first.
  // Ports that keep their cells and nets are rewritten in place, and those whose records
  // changed are listed; otherwise the event index must take every port again.
  void splice_ports(const std::vector<Segment>& segments, const std::vector<CompiledPort>& new_ports) {
    auto& ports = compiled_.ports;
    bool in_place = true;
    for (const Segment& segment : segments) {
      const SegmentRange& s = segment.ports;
      in_place = in_place && s.hi - s.lo == s.end - s.begin;
      for (size_t k = 0; in_place && k < s.hi - s.lo; ++k) {
        const CompiledPort& before = ports[s.lo + k];
        const CompiledPort& after = new_ports[s.begin + k];
        in_place = before.cell == after.cell && before.net == after.net;
      }
    }
    if (!in_place) {
      ports_moved_ = true;
      splice(ports, segments, &Segment::ports, new_ports);
      reindex_ports(compiled_, segments.front().ports.lo);
      return;
    }
    for (const Segment& segment : segments) {
      const SegmentRange& s = segment.ports;
      for (size_t k = 0; k < s.hi - s.lo; ++k) {
        const auto p = static_cast<uint32_t>(s.lo + k);
        const CompiledPort& after = new_ports[s.begin + k];
        const CompiledPort& before = ports[p];
        if (before.label != after.label || before.kind != after.kind || before.initial_state != after.initial_state ||
            before.clock_period_ticks != after.clock_period_ticks) {
          ports[p] = after;
          patched_ports_.push_back(p);
        }
        compiled_.find(after.cell)->port = p;
      }
    }
  }

  // Cells outside the region whose nets were renumbered: substituted, or recompiled
  // when one number split between two nets.
  void apply_relabels() {
    // Named references, not a structured binding: the lambda below captures them.
    for (auto& item : relabels_) {
      const uint32_t tile_index = item.first;
      Relabel& relabel = item.second;
      bool identity = !relabel.recompile;
      for (const auto& [from, to] : relabel.pairs) identity = identity && from == to;
      if (identity) continue;
      const CachedTile& tile = cache_.tiles[tile_index];
      std::optional<TileCompile> local;
      if (relabel.recompile) local = compile_tile(tile.key, tile_cells(board_, tile.key));
      auto substitute = [&](uint32_t net) {
        for (const auto& [from, to] : relabel.pairs) {
          if (net == from) return to;
        }
        return net;
      };
      for (int32_t row = 0; row < kTileSize; ++row) {
        const auto [lo, hi] = row_range(tile.key, row);
        for (size_t e = lo; e < hi; ++e) {
          CompiledCell& entry = compiled_.cells[e];
          if (local) {
            const uint32_t i = local->cell_index(entry.cell);
            const NodeLayout& layout = local->layouts[i];
            auto net = [&](int8_t offset) {
              return offset < 0 ? kNoNet : tile.component_net[local->component(i, offset)];
            };
            entry.metal_net = net(layout.metal);
            entry.bridge_net = net(layout.bridge);
            entry.silicon_net = net(layout.silicon);
            entry.gate_net = net(layout.gate);
            if (entry.device != kNoNet) {
              Device& device = compiled_.devices[entry.device];
              const Device before = device;
              device.a = net(layout.side_a);
              device.b = net(layout.side_b);
              device.gate = entry.gate_net;
              devices_changed_ = devices_changed_ || !(before == device);
            }
          } else {
            for (uint32_t* net : {&entry.metal_net, &entry.bridge_net, &entry.silicon_net, &entry.gate_net}) {
              if (*net != kNoNet) *net = substitute(*net);
            }
            if (entry.device != kNoNet) {
              Device& device = compiled_.devices[entry.device];
              const Device before = device;
              device.a = substitute(device.a);
              device.b = substitute(device.b);
              device.gate = substitute(device.gate);
              devices_changed_ = devices_changed_ || !(before == device);
            }
          }
          if (entry.port != kNoNet && compiled_.ports[entry.port].net != entry.metal_net) {
            compiled_.ports[entry.port].net = entry.metal_net;
            ports_moved_ = true;
          }
        }
      }
    }
  }

  ElectricalState& state_;
  CompiledBoard& compiled_;
  CompileCache& cache_;
  const Board& board_;
  const std::vector<Cell>& changed_;

  std::vector<RegionTile> region_;        // by tile key
  std::vector<uint32_t> region_of_tile_;  // cache tile index -> region index
  std::vector<uint32_t> pool_;            // nets of the region before, sorted
  std::vector<ComponentRef> members_;     // the groups' components, group after group
  std::vector<size_t> group_begin_;
  std::vector<uint32_t> group_net_;
  std::vector<std::pair<uint32_t, uint32_t>> moved_nets_;
  std::unordered_map<uint32_t, Relabel> relabels_;
  uint32_t new_count_ = 0;
  bool devices_changed_ = false;
  bool ports_moved_ = false;             // a port was added, removed or moved to another net
  std::vector<uint32_t> patched_ports_;  // otherwise, the ports whose records changed
};

}  // namespace

CompileOutcome recompile(ElectricalState& state, const Board& board, PortPatch& patch) {
  patch = PortPatch{};
  CompileCache* cache = state.compiled ? state.compiled->cache.get() : nullptr;
  if (cache == nullptr) return compile_whole(state, board, false);
  const std::vector<Cell> changed = board::changed_cells(cache->board, board);
  bool structural = false;
  for (Cell c : changed) structural = structural || !same_layers(cache->board.get(c), board.get(c));
  if (!structural) {
    patch.ports_only = true;
    patch_ports(*state.compiled, board, changed, patch);
    cache->board = board;
    return CompileOutcome::Preserved;
  }
  // The tiles are built at the first structural change, from the board compiled last.
  if (!cache->tiled) build_tiles(*cache, *state.compiled);
  TileUpdate update(state, *cache, board, changed);
  if (std::optional<CompileOutcome> outcome = update.run()) {
    patch.devices_kept = !update.devices_changed();
    patch.ports_moved = update.ports_moved();
    patch.patched_ports = std::move(update.patched_ports());
    return *outcome;
  }
  return compile_whole(state, board, true);
}

}  // namespace sim_core::electrical
