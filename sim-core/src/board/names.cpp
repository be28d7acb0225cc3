#include "sim_core/board/names.h"

namespace sim_core::board {
namespace {

// A value's name is looked up by its number, so each table must list values in order.
template <typename T, size_t N>
constexpr bool in_value_order(const NamedValue<T> (&names)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (static_cast<size_t>(names[i].value) != i) return false;
  }
  return true;
}
static_assert(in_value_order(kDirectionNames));
static_assert(in_value_order(kSiliconKindNames));
static_assert(in_value_order(kPortKindNames));

// Out-of-range values only come from broken data; they take the first name rather than
// reading past the table.
template <typename T, size_t N>
std::string_view name_of(const NamedValue<T> (&names)[N], T value) {
  const auto index = static_cast<size_t>(value);
  return index < N ? names[index].name : names[0].name;
}

template <typename T, size_t N>
std::optional<T> value_named(const NamedValue<T> (&names)[N], std::string_view name) {
  for (const NamedValue<T>& entry : names) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

}  // namespace

std::string_view direction_name(Direction direction) { return name_of(kDirectionNames, direction); }
std::string_view silicon_kind_name(SiliconKind kind) { return name_of(kSiliconKindNames, kind); }
std::string_view port_kind_name(PortKind kind) { return name_of(kPortKindNames, kind); }

std::optional<Direction> direction_named(std::string_view name) { return value_named(kDirectionNames, name); }
std::optional<SiliconKind> silicon_kind_named(std::string_view name) { return value_named(kSiliconKindNames, name); }
std::optional<PortKind> port_kind_named(std::string_view name) { return value_named(kPortKindNames, name); }

}  // namespace sim_core::board
