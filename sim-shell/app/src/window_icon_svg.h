#pragma once

#include <cstddef>
#include <span>

namespace sim_shell::icon_rasterize {

// The bytes of window_icon.svg, compiled in. The installed application icons are rendered
// from the same file, so the menu and the window show one picture.
std::span<const std::byte> window_icon_svg_file() noexcept;

}  // namespace sim_shell::icon_rasterize
