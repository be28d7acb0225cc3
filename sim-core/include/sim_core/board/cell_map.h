#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "sim_core/board/large_array_allocator.h"
#include "sim_core/cell.h"

namespace sim_core::board {

// Open-addressing hash map from Cell to Value with linear probing and backward-shift
// deletion. Slots live in one array, so copying a million-cell board is one pass over
// contiguous memory instead of a million node allocations.
template <typename Value, typename Hash = cell::CellHash>
class CellMap {
 public:
  struct Entry {
    cell::Cell cell;
    Value value;
  };

  template <bool Const>
  class Iterator {
   public:
    using Map = std::conditional_t<Const, const CellMap, CellMap>;
    using Ref = std::conditional_t<Const, const Entry&, Entry&>;
    Iterator(Map* map, size_t index) : map_(map), index_(index) { skip_vacant(); }
    Ref operator*() const { return map_->slots_[index_]; }
    auto* operator->() const { return &map_->slots_[index_]; }
    Iterator& operator++() {
      ++index_;
      skip_vacant();
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }
    // The slot the entry lives in; stable until the map is next changed.
    size_t slot() const { return index_; }

   private:
    void skip_vacant() {
      while (index_ < map_->used_.size() && !map_->used_[index_]) ++index_;
    }
    Map* map_;
    size_t index_;
  };

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return slots_.size(); }
  size_t memory_bytes() const { return slots_.size() * (sizeof(Entry) + 1); }

  Iterator<false> begin() { return {this, 0}; }
  Iterator<false> end() { return {this, slots_.size()}; }
  Iterator<true> begin() const { return {this, 0}; }
  Iterator<true> end() const { return {this, slots_.size()}; }

  static constexpr size_t kNoSlot = static_cast<size_t>(-1);

  // The slot holding c, or kNoSlot; valid until the map is next changed.
  size_t slot_of(cell::Cell c) const {
    if (size_ == 0) return kNoSlot;
    for (size_t i = home(c);; i = (i + 1) & mask()) {
      if (!used_[i]) return kNoSlot;
      if (slots_[i].cell == c) return i;
    }
  }
  const Entry& at_slot(size_t slot) const { return slots_[slot]; }

  const Value* find(cell::Cell c) const {
    const size_t slot = slot_of(c);
    return slot == kNoSlot ? nullptr : &slots_[slot].value;
  }
  Value* find(cell::Cell c) { return const_cast<Value*>(std::as_const(*this).find(c)); }
  bool contains(cell::Cell c) const { return find(c) != nullptr; }

  // Stores value at c, replacing what was there.
  Value& insert_or_assign(cell::Cell c, Value value) {
    auto [slot, inserted] = find_or_insert(c);
    *slot = std::move(value);
    return *slot;
  }

  // The value at c, default-constructed and inserted when absent.
  std::pair<Value*, bool> find_or_insert(cell::Cell c) {
    if ((size_ + 1) * 8 > slots_.size() * 7) grow();
    for (size_t i = home(c);; i = (i + 1) & mask()) {
      if (!used_[i]) {
        used_[i] = 1;
        slots_[i].cell = c;
        ++size_;
        return {&slots_[i].value, true};
      }
      if (slots_[i].cell == c) return {&slots_[i].value, false};
    }
  }

  bool erase(cell::Cell c) {
    if (size_ == 0) return false;
    size_t i = home(c);
    for (;; i = (i + 1) & mask()) {
      if (!used_[i]) return false;
      if (slots_[i].cell == c) break;
    }
    // Shift later members of the probe run back so lookups never meet a hole.
    for (size_t j = (i + 1) & mask(); used_[j]; j = (j + 1) & mask()) {
      const size_t k = home(slots_[j].cell);
      if (((j - k) & mask()) >= ((j - i) & mask())) {
        slots_[i] = std::move(slots_[j]);
        i = j;
      }
    }
    used_[i] = 0;
    slots_[i].value = Value{};
    --size_;
    return true;
  }

  void clear() {
    used_.clear();
    slots_.clear();
    size_ = 0;
  }

  void reserve(size_t count) {
    size_t want = 16;
    while (want * 7 < count * 8) want *= 2;
    if (want > slots_.size()) rehash(want);
  }

 private:
  // The flag array has the same length and one-byte elements: its size costs no division.
  size_t mask() const { return used_.size() - 1; }
  size_t home(cell::Cell c) const { return Hash{}(c)&mask(); }

  void grow() { rehash(slots_.empty() ? 16 : slots_.size() * 2); }

  void rehash(size_t new_capacity) {
    Flags old_used = std::move(used_);
    Slots old_slots = std::move(slots_);
    used_.assign(new_capacity, 0);
    slots_.clear();
    slots_.resize(new_capacity);
    size_ = 0;
    for (size_t i = 0; i < old_slots.size(); ++i) {
      if (old_used[i]) *find_or_insert(old_slots[i].cell).first = std::move(old_slots[i].value);
    }
  }

  using Flags = std::vector<uint8_t, LargeArrayAllocator<uint8_t>>;
  using Slots = std::vector<Entry, LargeArrayAllocator<Entry>>;
  Flags used_;
  Slots slots_;
  size_t size_ = 0;
};

}  // namespace sim_core::board
