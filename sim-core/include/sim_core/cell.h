#pragma once

#include <cstdint>
#include <functional>

namespace sim_core::cell {

// A grid coordinate. East is +x, North is +y.
struct Cell {
  int32_t x = 0;
  int32_t y = 0;

  friend constexpr bool operator==(Cell, Cell) = default;
};

enum class Direction : uint8_t { East = 0, North = 1, West = 2, South = 3 };

inline constexpr Direction kDirections[4] = {Direction::East, Direction::North, Direction::West, Direction::South};

// A set of directions in the low four bits: East 1, North 2, West 4, South 8.
using Connections = uint8_t;

inline constexpr Connections kEast = 1;
inline constexpr Connections kNorth = 2;
inline constexpr Connections kWest = 4;
inline constexpr Connections kSouth = 8;
inline constexpr Connections kAllDirections = 15;

enum class Axis : uint8_t { Horizontal = 0, Vertical = 1, Mixed = 2 };

constexpr uint8_t index_of(Direction d) { return static_cast<uint8_t>(d); }

constexpr Connections bit_of(Direction d) { return static_cast<Connections>(1u << index_of(d)); }

constexpr Direction opposite(Direction d) { return static_cast<Direction>((index_of(d) + 2) % 4); }

constexpr bool contains(Connections c, Direction d) { return (c & bit_of(d)) != 0; }

// Neighbour coordinates wrap around at the ends of the 32-bit range.
constexpr Cell neighbor(Cell c, Direction d) {
  auto wrap = [](int32_t v, int32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(delta));
  };
  switch (d) {
    case Direction::East: return {wrap(c.x, 1), c.y};
    case Direction::North: return {c.x, wrap(c.y, 1)};
    case Direction::West: return {wrap(c.x, -1), c.y};
    case Direction::South: return {c.x, wrap(c.y, -1)};
  }
  return c;
}

// Cell offset by (dx, dy) with the same wrapping arithmetic as neighbours.
constexpr Cell offset(Cell c, int32_t dx, int32_t dy) {
  return {static_cast<int32_t>(static_cast<uint32_t>(c.x) + static_cast<uint32_t>(dx)),
          static_cast<int32_t>(static_cast<uint32_t>(c.y) + static_cast<uint32_t>(dy))};
}

constexpr Axis axis_of(Connections c) {
  const bool vertical = (c & (kNorth | kSouth)) != 0;
  const bool horizontal = (c & (kEast | kWest)) != 0;
  if (!vertical) return Axis::Horizontal;
  if (!horizontal) return Axis::Vertical;
  return Axis::Mixed;
}

// Connections turned a quarter turn clockwise (North becomes East) or anticlockwise.
constexpr Connections turn_clockwise(Connections c) {
  return static_cast<Connections>(((c >> 1) | (c << 3)) & kAllDirections);
}
constexpr Connections turn_anticlockwise(Connections c) {
  return static_cast<Connections>(((c << 1) | (c >> 3)) & kAllDirections);
}
// Connections mirrored left to right: East and West swap.
constexpr Connections mirror_left_right(Connections c) {
  return static_cast<Connections>((c & (kNorth | kSouth)) | ((c & kEast) << 2) | ((c & kWest) >> 2));
}

// Non-empty and running along one axis only.
constexpr bool is_straight(Connections c) { return c != 0 && axis_of(c) != Axis::Mixed; }

// Row-major order by (y, x): the order board files list their cells in.
constexpr bool row_major_less(Cell a, Cell b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

struct CellHash {
  size_t operator()(Cell c) const noexcept {
    // splitmix64 finaliser: neighbouring cells land in unrelated slots.
    uint64_t z = (static_cast<uint64_t>(static_cast<uint32_t>(c.x)) << 32) | static_cast<uint32_t>(c.y);
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<size_t>(z ^ (z >> 31));
  }
};

}  // namespace sim_core::cell

template <>
struct std::hash<sim_core::cell::Cell> : sim_core::cell::CellHash {};
