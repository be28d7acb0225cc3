#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sim_core/board/cell_map.h"
#include "sim_core/cell.h"

namespace sim_core::board {

// Cells are grouped in tiles of 16 x 16 cells, tiles in super-tiles of 16 x 16 tiles
// (256 x 256 cells), and super-tiles are found through a hashed root. A one-cell change
// therefore rewrites at most one tile (up to 256 cells of 16 bytes), one super-tile (up
// to 256 tile pointers) and the root, while copies share everything else. At this size
// 1,000 recorded one-cell edits on a generated board of a million cells keep about
// 10 MB of their own, the whole board about 29 MB, and a lookup touches three small
// pages that neighbouring cells share. Pages store only their occupied slots, so a
// sparse board costs a page header per lone cell rather than a full tile.
inline constexpr int kTileShift = 4;
inline constexpr int kTileSide = 1 << kTileShift;
inline constexpr int kSuperTileShift = 2 * kTileShift;

// The tile coordinate of a cell coordinate. The arithmetic shift rounds toward minus
// infinity, so tiles never straddle zero and INT32_MIN and INT32_MAX land in the first
// and last tile (-2^27 and 2^27 - 1).
constexpr int32_t tile_coordinate(int32_t v) { return v >> kTileShift; }
constexpr cell::Cell tile_of(cell::Cell c) { return {tile_coordinate(c.x), tile_coordinate(c.y)}; }

// A rectangle of tiles in tile coordinates, bounds included.
struct TileRect {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
};

// The smallest and the largest corner of a set of cells.
struct CellExtent {
  cell::Cell min;
  cell::Cell max;
  friend bool operator==(const CellExtent&, const CellExtent&) = default;
};

// The 256 optional slots of a 16 x 16 square (slot = row * 16 + column). Only present
// values are stored, densely in slot order; an occupancy bitmap says which slots hold
// one, and a table of ranks (the values stored before each slot) finds it with one load.
template <typename Value>
class SparseSquare {
 public:
  static constexpr int kSlots = 256;

  bool has(int slot) const { return (bits_[slot >> 6] >> (slot & 63)) & 1; }
  size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }

  // The index in slot order of the value at (or the first value after) `slot`.
  size_t rank(int slot) const { return rank_[slot]; }
  const Value& at_rank(size_t index) const { return values_[index]; }

  const Value* find(int slot) const { return has(slot) ? &values_[rank_[slot]] : nullptr; }
  Value* find(int slot) { return const_cast<Value*>(std::as_const(*this).find(slot)); }

  // The value at `slot`, default-constructed and inserted when absent.
  std::pair<Value*, bool> find_or_insert(int slot) {
    const size_t index = rank(slot);
    if (has(slot)) return {&values_[index], false};
    // Pages fill a few values at a time (a stroke's cells, a file's rows): skip the
    // smallest steps of the vector's growth.
    if (values_.capacity() == 0) values_.reserve(kFirstCapacity);
    values_.emplace(values_.begin() + static_cast<std::ptrdiff_t>(index));
    bits_[slot >> 6] |= uint64_t{1} << (slot & 63);
    for (int later = slot + 1; later < kSlots; ++later) ++rank_[later];
    return {&values_[index], true};
  }

  bool erase(int slot) {
    if (!has(slot)) return false;
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(rank(slot)));
    bits_[slot >> 6] &= ~(uint64_t{1} << (slot & 63));
    for (int later = slot + 1; later < kSlots; ++later) --rank_[later];
    return true;
  }

  uint64_t word(int w) const { return bits_[w]; }
  // The 16 occupancy bits of one row, column 0 in bit 0.
  uint32_t row_bits(int row) const { return static_cast<uint32_t>((bits_[row >> 2] >> ((row & 3) * 16)) & 0xFFFF); }

  // The first occupied slot at or after `from`, or kSlots.
  int next_slot(int from) const {
    for (int w = from >> 6; w < 4; ++w) {
      uint64_t bits = bits_[w];
      if (w == from >> 6) bits &= ~uint64_t{0} << (from & 63);
      if (bits != 0) return w * 64 + std::countr_zero(bits);
    }
    return kSlots;
  }

  size_t heap_bytes() const { return values_.capacity() * sizeof(Value); }

  friend bool operator==(const SparseSquare& a, const SparseSquare& b) {
    return a.bits_ == b.bits_ && a.values_ == b.values_;
  }

 private:
  static constexpr size_t kFirstCapacity = 16;

  std::array<uint64_t, 4> bits_{};
  // Values stored before each slot, at most 255. A table rather than a count of bits:
  // without the POPCNT instruction a popcount is a library call on every lookup.
  std::array<uint8_t, kSlots> rank_{};
  std::vector<Value> values_;
};

// A map from Cell to Value whose copies share structure: tiles and super-tiles are
// immutable reference-counted pages, and a change copies only the pages on its path that
// another map still holds (copy-on-write when the use count shows sharing). Copying the
// map copies one pointer. Two maps compare their shared pages by pointer before looking
// inside. Iteration through begin/end is in no particular order; for_each_row_major
// visits in (y, x) order.
template <typename Value>
class TileMap {
 public:
  using Tile = SparseSquare<Value>;
  using TilePtr = std::shared_ptr<const Tile>;
  using SuperTile = SparseSquare<TilePtr>;
  using SuperTilePtr = std::shared_ptr<const SuperTile>;
  // Every lookup hashes a super-tile key, and the keys of a board are few and close
  // together: one multiply spreads them well enough and is quicker than the full mix.
  struct SuperTileHash {
    size_t operator()(cell::Cell c) const noexcept {
      const uint64_t z = ((static_cast<uint64_t>(static_cast<uint32_t>(c.x)) << 32) | static_cast<uint32_t>(c.y)) *
                         0x9e3779b97f4a7c15ull;
      return static_cast<size_t>(z ^ (z >> 29));
    }
  };
  // Keyed by super-tile coordinates (cell coordinate >> 8).
  using Root = CellMap<SuperTilePtr, SuperTileHash>;

  struct Entry {
    cell::Cell cell;
    const Value& value;
  };

  class Iterator {
   public:
    Iterator(const Root& root, bool at_end) : it_(at_end ? root.end() : root.begin()), end_(root.end()) {
      if (it_ != end_) {
        tile_slot_ = it_->value->next_slot(0);
        cell_slot_ = tile().next_slot(0);
      }
    }
    Entry operator*() const { return {cell_at(it_->cell, tile_slot_, cell_slot_), tile().at_rank(cell_rank_)}; }
    Iterator& operator++() {
      ++cell_rank_;
      cell_slot_ = tile().next_slot(cell_slot_ + 1);
      if (cell_slot_ < Tile::kSlots) return *this;
      cell_rank_ = 0;
      ++tile_rank_;
      tile_slot_ = it_->value->next_slot(tile_slot_ + 1);
      if (tile_slot_ == SuperTile::kSlots) {
        tile_rank_ = 0;
        tile_slot_ = 0;
        cell_slot_ = 0;
        if (++it_ == end_) return *this;
        tile_slot_ = it_->value->next_slot(0);
      }
      cell_slot_ = tile().next_slot(0);
      return *this;
    }
    bool operator==(const Iterator& other) const {
      return it_ == other.it_ && tile_slot_ == other.tile_slot_ && cell_slot_ == other.cell_slot_;
    }

   private:
    const Tile& tile() const { return *it_->value->at_rank(tile_rank_); }
    typename Root::template Iterator<true> it_;
    typename Root::template Iterator<true> end_;
    int tile_slot_ = 0;
    int cell_slot_ = 0;
    size_t tile_rank_ = 0;
    size_t cell_rank_ = 0;
  };

  TileMap() = default;
  TileMap(const TileMap&) = default;
  TileMap& operator=(const TileMap&) = default;
  // A map moved from is empty.
  TileMap(TileMap&& other) noexcept
      : root_(std::move(other.root_)),
        size_(std::exchange(other.size_, 0)),
        written_(std::exchange(other.written_, {})) {}
  TileMap& operator=(TileMap&& other) noexcept {
    root_ = std::move(other.root_);
    size_ = std::exchange(other.size_, 0);
    written_ = std::exchange(other.written_, {});
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  Iterator begin() const { return Iterator(root(), false); }
  Iterator end() const { return Iterator(root(), true); }

  const Value* find(cell::Cell c) const {
    if (written_.tile != nullptr && tile_of(c) == written_.key) return (*written_.tile)->find(cell_slot(c));
    return find_path(c).value;
  }
  bool contains(cell::Cell c) const { return find(c) != nullptr; }

  // Stores value at c. Storing what is already there changes nothing, so the pages stay
  // shared.
  void insert_or_assign(cell::Cell c, Value value) {
    if (const Value* existing = find(c); existing != nullptr && *existing == value) return;
    auto [slot, inserted] = writable_tile(c).find_or_insert(cell_slot(c));
    *slot = std::move(value);
    if (inserted) ++size_;
  }

  bool erase(cell::Cell c) {
    if (find(c) == nullptr) return false;
    Tile& tile = writable_tile(c);
    tile.erase(cell_slot(c));
    // Empty pages are never kept, so equal maps have equal page sets.
    if (tile.empty()) {
      written_ = {};
      Root& root = const_cast<Root&>(*root_);
      SuperTile& super = const_cast<SuperTile&>(**root.find(super_key(c)));
      super.erase(tile_slot(c));
      if (super.empty()) root.erase(super_key(c));
    }
    if (--size_ == 0) clear();
    return true;
  }

  void clear() {
    root_.reset();
    size_ = 0;
    written_ = {};
  }

  // Makes room in the root for `count` cells laid out densely.
  void reserve(size_t count) {
    written_ = {};  // a rehash moves the root's slots
    own(root_).reserve(count >> (2 * kSuperTileShift));
  }

  // Visits every cell in (y, x) order: visit(Cell, const Value&).
  template <typename Visit>
  void for_each_row_major(Visit&& visit) const {
    visit_tile_rows(tiles_in_order(nullptr), visit);
  }

  // Visits the cells of the tiles in `rect` in (y, x) order: visit(Cell, const Value&).
  // Costs about the occupied tiles of the rectangle, or the root when the rectangle
  // spans more super-tiles than the map holds.
  template <typename Visit>
  void for_each_in_tiles(const TileRect& rect, Visit&& visit) const {
    if (rect.x0 > rect.x1 || rect.y0 > rect.y1) return;
    visit_tile_rows(tiles_in_order(&rect), visit);
  }

  // Visits the occupied tiles of `rect` in (y, x) order of tile coordinates:
  // visit(Cell tile, const Tile&). Views that summarise a tile without reading its
  // cells (an overview, the extent) cost about the tiles, not the cells.
  template <typename Visit>
  void for_each_tile_in(const TileRect& rect, Visit&& visit) const {
    if (rect.x0 > rect.x1 || rect.y0 > rect.y1) return;
    for (const TileRef& ref : tiles_in_order(&rect)) visit(ref.key, *ref.tile);
  }

  // The extent of the occupied cells, from the tiles' occupancy bits; absent when empty.
  std::optional<CellExtent> occupied_extent() const {
    if (!root_) return std::nullopt;
    std::optional<CellExtent> extent;
    for (const auto& entry : *root_) {
      const SuperTile& super = *entry.value;
      for (int slot = super.next_slot(0); slot < SuperTile::kSlots; slot = super.next_slot(slot + 1)) {
        const cell::Cell key = child_coordinate(entry.cell, slot);
        const Tile& tile = **super.find(slot);
        uint32_t columns = 0;
        int first_row = kTileSide, last_row = -1;
        for (int row = 0; row < kTileSide; ++row) {
          const uint32_t bits = tile.row_bits(row);
          if (bits == 0) continue;
          columns |= bits;
          first_row = std::min(first_row, row);
          last_row = row;
        }
        const cell::Cell low{key.x * kTileSide + std::countr_zero(columns), key.y * kTileSide + first_row};
        const cell::Cell high{key.x * kTileSide + 31 - std::countl_zero(columns), key.y * kTileSide + last_row};
        if (!extent) {
          extent = CellExtent{low, high};
          continue;
        }
        extent->min = {std::min(extent->min.x, low.x), std::min(extent->min.y, low.y)};
        extent->max = {std::max(extent->max.x, high.x), std::max(extent->max.y, high.y)};
      }
    }
    return extent;
  }

  // Visits every cell whose contents differ between a and b (present in only one, or
  // unequal), in no particular order: visit(Cell) returns false to stop early. Pages
  // the two maps share are skipped by pointer. Returns false when stopped.
  template <typename Visit>
  friend bool for_each_difference(const TileMap& a, const TileMap& b, Visit&& visit) {
    if (a.root_ == b.root_) return true;
    for (const auto& entry : a.root()) {
      const SuperTilePtr* other = b.root_ ? b.root_->find(entry.cell) : nullptr;
      if (!diff_super_tiles(entry.cell, entry.value.get(), other ? other->get() : nullptr, visit)) return false;
    }
    for (const auto& entry : b.root()) {
      if (a.root_ && a.root_->contains(entry.cell)) continue;
      if (!diff_super_tiles(entry.cell, nullptr, entry.value.get(), visit)) return false;
    }
    return true;
  }

  friend bool operator==(const TileMap& a, const TileMap& b) {
    return a.size_ == b.size_ && for_each_difference(a, b, [](cell::Cell) { return false; });
  }

  // Bytes of every page this map reaches, shared or not; `value_heap(value)` adds what a
  // value holds outside its page.
  template <typename ValueHeap>
  size_t memory_bytes(ValueHeap&& value_heap) const {
    return memory_bytes_beyond(TileMap{}, value_heap);
  }

  // Bytes of the pages this map reaches that `other` does not share: what keeping this
  // map costs beside the other one.
  template <typename ValueHeap>
  size_t memory_bytes_beyond(const TileMap& other, ValueHeap&& value_heap) const {
    if (!root_ || root_ == other.root_) return 0;
    size_t bytes = kPageOverhead + root_->memory_bytes();
    for (const auto& entry : *root_) {
      const SuperTilePtr* shared = other.root_ ? other.root_->find(entry.cell) : nullptr;
      const SuperTile& super = *entry.value;
      if (shared != nullptr && shared->get() == &super) continue;
      bytes += kPageOverhead + sizeof(SuperTile) + super.heap_bytes();
      for (int slot = super.next_slot(0); slot < SuperTile::kSlots; slot = super.next_slot(slot + 1)) {
        const Tile& tile = **super.find(slot);
        const TilePtr* shared_tile = shared != nullptr ? (*shared)->find(slot) : nullptr;
        if (shared_tile != nullptr && shared_tile->get() == &tile) continue;
        bytes += kPageOverhead + sizeof(Tile) + tile.heap_bytes();
        for (size_t i = 0; i < tile.size(); ++i) bytes += value_heap(tile.at_rank(i));
      }
    }
    return bytes;
  }

 private:
  // A page's allocation beside the page itself: the shared count block and the
  // allocator's header.
  static constexpr size_t kPageOverhead = 32;

  struct TileRef {
    cell::Cell key;  // tile coordinates
    const Tile* tile;
  };

  // The pages on the way to a cell, as far as they exist.
  struct Path {
    const SuperTilePtr* super = nullptr;
    const TilePtr* tile = nullptr;
    const Value* value = nullptr;
  };

  Path find_path(cell::Cell c) const {
    Path path;
    if (!root_) return path;
    path.super = root_->find(super_key(c));
    if (path.super == nullptr) return path;
    path.tile = (*path.super)->find(tile_slot(c));
    if (path.tile == nullptr) return path;
    path.value = (*path.tile)->find(cell_slot(c));
    return path;
  }

  static cell::Cell super_key(cell::Cell c) { return {c.x >> kSuperTileShift, c.y >> kSuperTileShift}; }
  static int tile_slot(cell::Cell c) {
    return ((c.y >> kTileShift) & (kTileSide - 1)) * kTileSide + ((c.x >> kTileShift) & (kTileSide - 1));
  }
  static int cell_slot(cell::Cell c) { return (c.y & (kTileSide - 1)) * kTileSide + (c.x & (kTileSide - 1)); }
  // Tile coordinate of slot `slot` of a super-tile, or cell coordinate of a tile's slot.
  static cell::Cell child_coordinate(cell::Cell parent, int slot) {
    // Products stay in range: parent coordinates are already shifted down by 4 bits.
    return {parent.x * kTileSide + (slot & (kTileSide - 1)), parent.y * kTileSide + (slot >> kTileShift)};
  }
  static cell::Cell cell_at(cell::Cell super, int tile, int slot) {
    return child_coordinate(child_coordinate(super, tile), slot);
  }

  const Root& root() const {
    static const Root kEmpty;
    return root_ ? *root_ : kEmpty;
  }

  // The page behind `page` for writing: created when absent, copied when another map
  // shares it. Pages are always created non-const, so one that no other map holds may be
  // written in place.
  template <typename Page>
  static Page& own(std::shared_ptr<const Page>& page) {
    if (!page) {
      page = std::make_shared<Page>();
    } else if (page.use_count() > 1) {
      page = std::make_shared<Page>(*page);
    }
    return const_cast<Page&>(*page);
  }

  // Visits every slot occupied in either page (either may be absent) until `visit`
  // returns false; reports whether it ran to the end.
  template <typename Page, typename Visit>
  static bool for_each_slot_of_either(const Page* a, const Page* b, Visit&& visit) {
    for (int w = 0; w < 4; ++w) {
      uint64_t bits = (a ? a->word(w) : 0) | (b ? b->word(w) : 0);
      while (bits != 0) {
        const int slot = w * 64 + std::countr_zero(bits);
        bits &= bits - 1;
        if (!visit(slot)) return false;
      }
    }
    return true;
  }

  template <typename Visit>
  static bool diff_super_tiles(cell::Cell key, const SuperTile* a, const SuperTile* b, Visit& visit) {
    if (a == b) return true;
    return for_each_slot_of_either(a, b, [&](int slot) {
      const TilePtr* ta = a ? a->find(slot) : nullptr;
      const TilePtr* tb = b ? b->find(slot) : nullptr;
      return diff_tiles(child_coordinate(key, slot), ta ? ta->get() : nullptr, tb ? tb->get() : nullptr, visit);
    });
  }

  template <typename Visit>
  static bool diff_tiles(cell::Cell key, const Tile* a, const Tile* b, Visit& visit) {
    if (a == b) return true;
    return for_each_slot_of_either(a, b, [&](int slot) {
      const Value* va = a ? a->find(slot) : nullptr;
      const Value* vb = b ? b->find(slot) : nullptr;
      return (va != nullptr && vb != nullptr && *va == *vb) || visit(child_coordinate(key, slot));
    });
  }

  // The occupied tiles (of `rect`, or all) in (y, x) order of tile coordinates.
  std::vector<TileRef> tiles_in_order(const TileRect* rect) const {
    std::vector<std::pair<cell::Cell, const SuperTile*>> supers;
    if (!root_) return {};
    bool looked_up = false;
    const auto wanted = [rect](cell::Cell tile) {
      return rect == nullptr || (tile.x >= rect->x0 && tile.x <= rect->x1 && tile.y >= rect->y0 && tile.y <= rect->y1);
    };
    if (rect != nullptr) {
      const int64_t sx0 = rect->x0 >> kTileShift, sx1 = rect->x1 >> kTileShift;
      const int64_t sy0 = rect->y0 >> kTileShift, sy1 = rect->y1 >> kTileShift;
      const uint64_t spanned = static_cast<uint64_t>(sx1 - sx0 + 1) * static_cast<uint64_t>(sy1 - sy0 + 1);
      if (spanned <= root_->size()) {
        looked_up = true;
        for (int64_t sy = sy0; sy <= sy1; ++sy) {
          for (int64_t sx = sx0; sx <= sx1; ++sx) {
            const cell::Cell key{static_cast<int32_t>(sx), static_cast<int32_t>(sy)};
            if (const SuperTilePtr* super = root_->find(key)) supers.emplace_back(key, super->get());
          }
        }
      }
    }
    if (!looked_up) {
      for (const auto& entry : *root_) {
        const cell::Cell key = entry.cell;
        if (rect != nullptr && (key.x < (rect->x0 >> kTileShift) || key.x > (rect->x1 >> kTileShift) ||
                                key.y < (rect->y0 >> kTileShift) || key.y > (rect->y1 >> kTileShift))) {
          continue;
        }
        supers.emplace_back(key, entry.value.get());
      }
      std::sort(supers.begin(), supers.end(),
                [](const auto& a, const auto& b) { return cell::row_major_less(a.first, b.first); });
    }

    std::vector<TileRef> tiles;
    for (size_t begin = 0; begin < supers.size();) {
      size_t end = begin;
      while (end < supers.size() && supers[end].first.y == supers[begin].first.y) ++end;
      for (int row = 0; row < kTileSide; ++row) {
        for (size_t i = begin; i < end; ++i) {
          const SuperTile& super = *supers[i].second;
          uint32_t bits = super.row_bits(row);
          if (bits == 0) continue;
          size_t index = super.rank(row * kTileSide + std::countr_zero(bits));
          for (; bits != 0; bits &= bits - 1, ++index) {
            const cell::Cell key = child_coordinate(supers[i].first, row * kTileSide + std::countr_zero(bits));
            if (wanted(key)) tiles.push_back({key, super.at_rank(index).get()});
          }
        }
      }
      begin = end;
    }
    return tiles;
  }

  template <typename Visit>
  static void visit_tile_rows(const std::vector<TileRef>& tiles, Visit& visit) {
    for (size_t begin = 0; begin < tiles.size();) {
      size_t end = begin;
      while (end < tiles.size() && tiles[end].key.y == tiles[begin].key.y) ++end;
      for (int row = 0; row < kTileSide; ++row) {
        for (size_t i = begin; i < end; ++i) {
          const Tile& tile = *tiles[i].tile;
          uint32_t bits = tile.row_bits(row);
          if (bits == 0) continue;
          size_t index = tile.rank(row * kTileSide + std::countr_zero(bits));
          for (; bits != 0; bits &= bits - 1, ++index) {
            visit(child_coordinate(tiles[i].key, row * kTileSide + std::countr_zero(bits)), tile.at_rank(index));
          }
        }
      }
      begin = end;
    }
  }

  // The tile holding c for writing, with the pages on the way created or copied as
  // needed. The path of the last write is remembered: the next write in the same tile,
  // the usual case inside a batch, skips the descent while the path is still this map's
  // alone.
  Tile& writable_tile(cell::Cell c) {
    const cell::Cell key = tile_of(c);
    if (written_.tile != nullptr && key == written_.key && root_.use_count() == 1 && written_.super->use_count() == 1 &&
        written_.tile->use_count() == 1) {
      return const_cast<Tile&>(**written_.tile);
    }
    Root& root = own(root_);
    SuperTilePtr& super_slot = *root.find_or_insert(super_key(c)).first;
    SuperTile& super = own(super_slot);
    TilePtr& tile_slot_ptr = *super.find_or_insert(tile_slot(c)).first;
    Tile& tile = own(tile_slot_ptr);
    written_ = {key, &super_slot, &tile_slot_ptr};
    return tile;
  }

  std::shared_ptr<const Root> root_;
  size_t size_ = 0;
  // The last write's path: its tile coordinates and the root's and the super-tile's
  // slots on the way. Every change that can move those slots (a new or removed page, a
  // copied page, a rehash) either passes through writable_tile, which renews them, or
  // forgets them. Reads use the tile too: lookups near the last change, the common
  // pattern of an edit, skip the root and the super-tile.
  struct WrittenPath {
    cell::Cell key;
    SuperTilePtr* super = nullptr;
    TilePtr* tile = nullptr;
  };
  WrittenPath written_;
};

}  // namespace sim_core::board
