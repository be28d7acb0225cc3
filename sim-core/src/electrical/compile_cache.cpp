/*
 * Keeps a compiled board divided into square tiles, where each component of a tile carries the
 * number of its net. build_tiles fills the cache in three passes: it copies net numbers from the
 * compiled cells, finds numbers for components no cell names, and notes one component for each
 * net. Tiles live in slots that are reused through free_tiles, so the index of a tile holds while
 * others come and go. CompileCacheSlot owns at most one cache and copies it in full.
 */
#include "compile_cache.h"

#include <algorithm>
#include <limits>

namespace sim_core::electrical {

// These members are defined here, where CompileCache is a complete type, as std::unique_ptr needs
// in order to delete it.
CompileCacheSlot::CompileCacheSlot() = default;
CompileCacheSlot::~CompileCacheSlot() = default;
CompileCacheSlot::CompileCacheSlot(const CompileCacheSlot& other)
    : cache_(other.cache_ ? std::make_unique<CompileCache>(*other.cache_) : nullptr) {}
CompileCacheSlot::CompileCacheSlot(CompileCacheSlot&&) noexcept = default;
CompileCacheSlot& CompileCacheSlot::operator=(const CompileCacheSlot& other) {
  // The copy is finished before the old cache is released, so a failed allocation leaves this slot
  // as it was.
  if (this != &other) cache_ = other.cache_ ? std::make_unique<CompileCache>(*other.cache_) : nullptr;
  return *this;
}
CompileCacheSlot& CompileCacheSlot::operator=(CompileCacheSlot&&) noexcept = default;
void CompileCacheSlot::reset(std::unique_ptr<CompileCache> cache) { cache_ = std::move(cache); }

// Takes the slot freed last before growing the vector. Growing can move the tiles, so references
// into tiles must be taken after this call. The key must have no tile yet: the index would move to
// the new slot and leave the old one occupied.
uint32_t CompileCache::add_tile(cell::Cell key) {
  uint32_t index;
  if (!free_tiles.empty()) {
    index = free_tiles.back();
    free_tiles.pop_back();
  } else {
    index = static_cast<uint32_t>(tiles.size());
    tiles.emplace_back();
  }
  tiles[index] = CachedTile{};
  tiles[index].key = key;
  tile_index.insert_or_assign(key, index);
  return index;
}

// The key is read before the slot is cleared, since the index entry is found by it. A cleared slot
// has no components, so loops over tiles pass it by. An index may be removed only once, or two
// later tiles would share the slot.
void CompileCache::remove_tile(uint32_t index) {
  tile_index.erase(tiles[index].key);
  tiles[index] = CachedTile{};
  free_tiles.push_back(index);
}

// Breadth-first walk that uses out itself as the queue, starting behind whatever it already held.
// Components that already carry mark count as visited, so the mark must not be left over from an
// earlier walk.
void CompileCache::collect_net(ComponentRef start, uint32_t mark, std::vector<ComponentRef>& out) {
  const size_t begin = out.size();
  tiles[start.tile].component_group[start.component] = mark;
  out.push_back(start);
  for (size_t i = begin; i < out.size(); ++i) {
    for_each_neighbor(out[i], [&](ComponentRef n) {
      uint32_t& group = tiles[n.tile].component_group[n.component];
      if (group == mark) return;
      group = mark;
      out.push_back(n);
    });
  }
}

namespace {

// Walks the compiled cells of one tile row by row alongside the tile's own cells.
const CompiledCell* compiled_entry(const CompiledBoard& compiled, cell::Cell c, size_t& cursor, int64_t& row) {
  const auto& cells = compiled.cells;
  // A new row is found by binary search, because cells of other tiles lie between two rows of this
  // one. Within a row the cursor only moves forward, so callers must ask from left to right.
  if (row != c.y) {
    cursor = static_cast<size_t>(
        std::lower_bound(cells.begin(), cells.end(), c,
                         [](const CompiledCell& a, cell::Cell b) { return cell::row_major_less(a.cell, b); }) -
        cells.begin());
    row = c.y;
  }
  while (cursor < cells.size() && cell::row_major_less(cells[cursor].cell, c)) ++cursor;
  return cursor < cells.size() && cells[cursor].cell == c ? &cells[cursor] : nullptr;
}

}  // namespace

void build_tiles(CompileCache& cache, const CompiledBoard& compiled) {
  cache.tiles.clear();
  cache.free_tiles.clear();
  cache.tile_index.clear();
  const RowMajorCells cells(cache.board);

  // Components take the nets of their pieces as the compiled board numbered them.
  std::vector<uint8_t> net_used(compiled.net_count, 0);
  cells.for_each_square(kTileShift, [&](cell::Cell key, const std::vector<DenseCell>& square) {
    TileCompile local = compile_tile(key, square);
    // An empty square gets no tile; find_tile then answers kNoTile and a walk stops at its border.
    if (local.component_count == 0) return;
    const uint32_t index = cache.add_tile(key);
    CachedTile& tile = cache.tiles[index];
    tile.faces = local.faces;
    tile.component_net.assign(local.component_count, kNoNet);
    tile.component_group.assign(local.component_count, kNoGroup);
    size_t cursor = 0;
    int64_t row = std::numeric_limits<int64_t>::min();  // no row yet
    for (uint32_t i = 0; i < local.cells.size(); ++i) {
      const NodeLayout& layout = local.layouts[i];
      if (layout.count == 0) continue;
      const CompiledCell* entry = compiled_entry(compiled, local.cells[i].cell, cursor, row);
      if (entry == nullptr) continue;
      auto take = [&](int8_t offset, uint32_t net) {
        if (offset < 0 || net == kNoNet) return;
        tile.component_net[local.component(i, offset)] = net;
        net_used[net] = 1;
      };
      take(layout.metal, entry->metal_net);
      take(layout.bridge, entry->bridge_net);
      take(layout.silicon, entry->silicon_net);
      take(layout.gate, entry->gate_net);
      // The compiled cell does not name the nets of the channel ends; they come from its device.
      if (entry->device != kNoNet) {
        take(layout.side_a, compiled.devices[entry->device].a);
        take(layout.side_b, compiled.devices[entry->device].b);
      }
    }
  });

  // Components of lone channel halves appear in no table: they take the net of what
  // they are joined to, or one of the numbers no other net uses.
  std::vector<uint32_t> unused;
  for (uint32_t net = 0; net < compiled.net_count; ++net) {
    if (!net_used[net]) unused.push_back(net);
  }
  size_t next_unused = 0;
  std::vector<ComponentRef> members;
  for (uint32_t t = 0; t < cache.tiles.size(); ++t) {
    for (uint32_t k = 0; k < cache.tiles[t].component_net.size(); ++k) {
      if (cache.tiles[t].component_net[k] != kNoNet) continue;
      members.clear();
      cache.collect_net({t, k}, 0, members);
      uint32_t net = kNoNet;
      // kNoNet compares above real net numbers, so one named member is enough: kNoNet, 7 and
      // kNoNet give 7 to the whole group.
      for (const ComponentRef& m : members) net = std::min(net, cache.tiles[m.tile].component_net[m.component]);
      if (net == kNoNet && next_unused < unused.size()) net = unused[next_unused++];
      for (const ComponentRef& m : members) {
        cache.tiles[m.tile].component_net[m.component] = net;
        // Clears the mark 0 again, since the next walk uses the same one.
        cache.tiles[m.tile].component_group[m.component] = kNoGroup;
      }
    }
  }

  cache.net_component.assign(compiled.net_count, ComponentRef{});
  for (uint32_t t = 0; t < cache.tiles.size(); ++t) {
    for (uint32_t k = 0; k < cache.tiles[t].component_net.size(); ++k) {
      const uint32_t net = cache.tiles[t].component_net[k];
      // Keeps the first component met for a net; the range check skips components still at kNoNet.
      if (net < compiled.net_count && cache.net_component[net].tile == kNoTile) cache.net_component[net] = {t, k};
    }
  }
  cache.tiled = true;
}

}  // namespace sim_core::electrical
