#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The four WGSL programs, compiled into the library from src/shaders/*.wgsl, each with the
// shared preamble (src/shaders/color_encoding.wgsl) in front.
namespace sim_render::gpu::shaders {

std::span<const std::byte> grid_wgsl() noexcept;
std::span<const std::byte> labels_wgsl() noexcept;
std::span<const std::byte> toolbox_wgsl() noexcept;
std::span<const std::byte> screen_effect_wgsl() noexcept;

inline std::string_view as_text(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace sim_render::gpu::shaders
