#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sim_core/board/board.h"

// The words the board file spells directions, silicon kinds and port kinds with. The file
// reader and writer, the command-line edit objects and the simulation records all read
// these tables, so every value has one spelling wherever it is written or read.
namespace sim_core::board {

template <typename T>
struct NamedValue {
  std::string_view name;
  T value;
};

// Each table lists its values in numeric order, the order messages list them in.
inline constexpr NamedValue<Direction> kDirectionNames[] = {
    {"east", Direction::East},
    {"north", Direction::North},
    {"west", Direction::West},
    {"south", Direction::South},
};
inline constexpr NamedValue<SiliconKind> kSiliconKindNames[] = {
    {"n", SiliconKind::N},
    {"p", SiliconKind::P},
};
inline constexpr NamedValue<PortKind> kPortKindNames[] = {
    {"input", PortKind::Input},
    {"output", PortKind::Output},
    {"clock", PortKind::Clock},
    {"power_high", PortKind::PowerHigh},
};

std::string_view direction_name(Direction direction);
std::string_view silicon_kind_name(SiliconKind kind);
std::string_view port_kind_name(PortKind kind);

// The value a name spells; absent for any other text (names are case-sensitive).
std::optional<Direction> direction_named(std::string_view name);
std::optional<SiliconKind> silicon_kind_named(std::string_view name);
std::optional<PortKind> port_kind_named(std::string_view name);

// A table's names as messages list them: "n" or "p"; "east", "north", "west" or "south".
template <typename T, size_t N>
std::string quoted_name_list(const NamedValue<T> (&names)[N]) {
  std::string list;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) list += i + 1 == N ? " or " : ", ";
    list += '"';
    list += names[i].name;
    list += '"';
  }
  return list;
}

}  // namespace sim_core::board
