#pragma once

#include <cstddef>
#include <span>

// The three fonts compiled into the program. Each span covers a whole font file and
// stays valid for the life of the process.
namespace sim_render::labels::fonts {

// Roboto Mono Regular (TrueType): all text, and the monospace family of the window icon.
std::span<const std::byte> roboto_mono() noexcept;
// Material Icons Regular (TrueType): icons addressed by codepoint.
std::span<const std::byte> material_icons() noexcept;
// Material Symbols Outlined (WOFF2, which FreeType unpacks): icons missing from Material Icons.
std::span<const std::byte> material_symbols() noexcept;

}  // namespace sim_render::labels::fonts
