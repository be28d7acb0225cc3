#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/board/cell_map.h"
#include "sim_core/electrical/electrical.h"
#include "tile_compile.h"

namespace sim_core::electrical {

inline constexpr uint32_t kNoTile = std::numeric_limits<uint32_t>::max();
inline constexpr uint32_t kNoGroup = std::numeric_limits<uint32_t>::max();

struct ComponentRef {
  uint32_t tile = kNoTile;
  uint32_t component = 0;
};

// One tile with at least one component: the net of each component and what runs out of
// the tile. The cells themselves are read from the board when the tile is recompiled.
struct CachedTile {
  cell::Cell key;
  std::vector<uint32_t> component_net;
  std::vector<uint32_t> component_group;  // kNoGroup except while an update walks the nets
  TileFaces faces;
};

struct CompileCache {
  board::Board board;            // the board the compiled board describes
  bool tiled = false;            // the tiles below are built (they are built at the first structural change)
  bool numbered_in_full = true;  // the nets are numbered as the full compile numbers them
  board::CellMap<uint32_t> tile_index;
  std::vector<CachedTile> tiles;
  std::vector<uint32_t> free_tiles;
  std::vector<ComponentRef> net_component;  // one component of every net

  uint32_t find_tile(cell::Cell key) const {
    const uint32_t* index = tile_index.find(key);
    return index ? *index : kNoTile;
  }
  uint32_t add_tile(cell::Cell key);
  void remove_tile(uint32_t index);

  // Calls visit(ComponentRef) for every component joined to c across its tile's border.
  template <typename Visit>
  void for_each_neighbor(ComponentRef c, Visit&& visit) const;

  // Every component of the net that holds `start`, marked in component_group with
  // `mark` (the caller clears the marks).
  void collect_net(ComponentRef start, uint32_t mark, std::vector<ComponentRef>& out);
};

// Builds the tiles of cache.board, whose compiled form is `compiled`, with the nets
// numbered as there.
void build_tiles(CompileCache& cache, const CompiledBoard& compiled);

template <typename Visit>
void CompileCache::for_each_neighbor(ComponentRef c, Visit&& visit) const {
  const CachedTile& tile = tiles[c.tile];
  for (cell::Direction side : cell::kDirections) {
    const auto& faces = tile.faces[cell::index_of(side)];
    uint32_t other = kNoTile;
    bool looked = false;
    for (uint32_t slot = 0; slot < static_cast<uint32_t>(kTileSize); ++slot) {
      const TileFace& face = faces[slot];
      const bool metal = face.metal == c.component;
      const bool silicon = face.silicon == c.component;
      if (!metal && !silicon) continue;
      if (!looked) {
        looked = true;
        other = find_tile(tile_of(cell::neighbor(face_cell(tile.key, side, slot), side)));
      }
      if (other == kNoTile) break;
      const TileFace& back = tiles[other].faces[cell::index_of(cell::opposite(side))][slot];
      if (metal && back.metal != kNoComponent) visit(ComponentRef{other, back.metal});
      if (silicon && back.silicon != kNoComponent && back.silicon_kind == face.silicon_kind) {
        visit(ComponentRef{other, back.silicon});
      }
    }
  }
}

}  // namespace sim_core::electrical
