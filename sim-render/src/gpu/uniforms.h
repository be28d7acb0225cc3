#pragma once

#include <array>
#include <cstdint>

#include "gpu/handle.h"
#include "gpu/webgpu_api.h"

namespace sim_render::gpu {

// Byte sizes of the two screen uniforms as the shaders declare them.
inline constexpr uint64_t kScreenUniformSize = 80;   // mat4x4<f32>, then u32 flag and 3 pads
inline constexpr uint64_t kDisplayUniformSize = 16;  // u32 flag and 3 pads

// The column-major orthographic projection of a W x H pixel screen: pixel (0, 0) at the
// top left to clip (-1, 1), (W, H) to (1, -1), z as for near 0 and far 1.
std::array<float, 16> screen_projection(float width, float height);

// The screen projection and display-encoding uniforms shared by the heads-up pipelines and
// the screen effect.
struct ScreenSpaceUniforms {
  Handle<WGPUBuffer> screen_uniform;        // "screen_space_uniform"
  Handle<WGPUBuffer> display_uniform;       // "display_color_uniform"
  Handle<WGPUBindGroupLayout> bind_layout;  // "screen_space_bind_layout"
  // The surface is not an sRGB format: the shaders encode linear colour themselves.
  bool encode_output_srgb = false;

  static ScreenSpaceUniforms create(WGPUDevice device, bool encode_output_srgb);

  // Writes both buffers for a W x H pixel target.
  void write(WGPUQueue queue, float width, float height) const;
};

// A buffer for uniform data the CPU rewrites: uniform and copy-destination usage, unmapped.
Handle<WGPUBuffer> create_uniform_buffer(WGPUDevice device, const char* label, uint64_t size);

// A bind group layout entry for a whole uniform buffer (no dynamic offset, no minimum size).
WGPUBindGroupLayoutEntry uniform_layout_entry(uint32_t binding, WGPUShaderStage visibility);

}  // namespace sim_render::gpu
