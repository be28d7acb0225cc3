#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace sim_vocabulary {

// The one-byte number of a vocabulary word, as lessons, events and files carry it.
template <typename Enum>
requires std::is_enum_v<Enum> && std::same_as<std::underlying_type_t<Enum>, uint8_t>
constexpr uint8_t code(Enum value) { return static_cast<uint8_t>(value); }

}  // namespace sim_vocabulary
