#pragma once

#include <cstddef>
#include <span>

// The three fonts compiled into the program, all TrueType. Each span covers a whole font
// file and stays valid for the life of the process.
namespace sim_render::labels::fonts {

// Roboto Mono Regular, whole: all text, and the monospace family of the window icon.
std::span<const std::byte> roboto_mono() noexcept;
// Material Icons Regular, cut down at build time to the icons the program draws (the
// table src/labels/icon_glyphs.txt): icons addressed by codepoint, and the hand cursors.
std::span<const std::byte> material_icons() noexcept;
// Material Symbols Outlined, cut down the same way: icons missing from Material Icons.
std::span<const std::byte> material_symbols() noexcept;

}  // namespace sim_render::labels::fonts
