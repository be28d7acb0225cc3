#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The window icon: a stored SVG document rasterised once into straight-alpha RGBA.
namespace sim_shell::icon_rasterize {

inline constexpr uint32_t kIconSize = 64;

struct WindowIcon {
  uint32_t width = kIconSize;
  uint32_t height = kIconSize;
  // Row-major, 4 bytes per pixel (R, G, B, A), straight alpha.
  std::vector<uint8_t> rgba;
};

// The stored SVG document.
std::string_view window_icon_svg() noexcept;

// Converts premultiplied RGBA to straight alpha in place: a pixel with alpha a in 1..254
// gets each colour channel c replaced by min(255, c * 255 / a) (integer division);
// pixels with alpha 0 or 255 stay as they are. A trailing partial pixel is left alone.
void unpremultiply_rgba(std::span<uint8_t> rgba) noexcept;

// Renders the stored document into a 64 x 64 image; see rasterize_icon_document.
WindowIcon rasterize_window_icon();

// Renders `svg` into a 64 x 64 image, scaled by 64 / document width and 64 / document
// height, on a transparent background. The monospace family resolves to the
// embedded Roboto Mono. A document that does not parse is fatal ("favicon svg should parse").
// When rendering fails (logged at WARN) the icon is 0 x 0 with no pixels: the window is
// then created without one.
//
// Process-wide effect: while it renders, the fontconfig configuration current for the
// whole process is a private one that holds only the embedded font; the previous one is
// restored afterwards. Text rendered through fontconfig by another thread during that
// window would see the private configuration. Calls are serialised.
WindowIcon rasterize_icon_document(std::string_view svg);

}  // namespace sim_shell::icon_rasterize
