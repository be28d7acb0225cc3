/*
 * Prepares the uniform data that maps pixels to clip space and tells shaders whether to encode
 * their output as sRGB. Creation makes two buffers and a bind group layout but leaves the contents
 * unset, so write has to run before a draw relies on them, and again when the target size changes.
 */
#include "gpu/uniforms.h"

#include <cstring>

namespace sim_render::gpu {

// Width and height are divisors and must not be zero. For 800 x 600, m[0] is 0.0025 and m[12] is
// -1, so x = 400 gives 0; m[5] is -1/300 and m[13] is 1, so y = 300 gives 0. The negative m[5]
// flips y, since pixels count downwards and clip space upwards.
std::array<float, 16> screen_projection(float width, float height) {
  std::array<float, 16> m{};
  m[0] = 2.0f / width;    // m00
  m[5] = -2.0f / height;  // m11
  m[10] = -1.0f;          // m22
  m[12] = -1.0f;          // m30
  m[13] = 1.0f;           // m31
  m[14] = 0.0f;           // m32
  m[15] = 1.0f;           // m33
  return m;
}

Handle<WGPUBuffer> create_uniform_buffer(WGPUDevice device, const char* label, uint64_t size) {
  WGPUBufferDescriptor descriptor{};
  descriptor.label = string_view(label);
  descriptor.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
  descriptor.size = size;
  descriptor.mappedAtCreation = 0;
  return Handle<WGPUBuffer>(wgpuDeviceCreateBuffer(device, &descriptor));
}

WGPUBindGroupLayoutEntry uniform_layout_entry(uint32_t binding, WGPUShaderStage visibility) {
  WGPUBindGroupLayoutEntry entry{};
  entry.binding = binding;
  entry.visibility = visibility;
  entry.buffer.type = WGPUBufferBindingType_Uniform;
  entry.buffer.hasDynamicOffset = 0;
  entry.buffer.minBindingSize = 0;
  return entry;
}

ScreenSpaceUniforms ScreenSpaceUniforms::create(WGPUDevice device, bool encode_output_srgb) {
  ScreenSpaceUniforms uniforms;
  uniforms.encode_output_srgb = encode_output_srgb;
  uniforms.screen_uniform = create_uniform_buffer(device, "screen_space_uniform", kScreenUniformSize);
  uniforms.display_uniform = create_uniform_buffer(device, "display_color_uniform", kDisplayUniformSize);

  const WGPUBindGroupLayoutEntry entry = uniform_layout_entry(0, WGPUShaderStage_Vertex | WGPUShaderStage_Fragment);
  WGPUBindGroupLayoutDescriptor descriptor{};
  descriptor.label = string_view("screen_space_bind_layout");
  descriptor.entryCount = 1;
  descriptor.entries = &entry;
  uniforms.bind_layout = Handle<WGPUBindGroupLayout>(wgpuDeviceCreateBindGroupLayout(device, &descriptor));
  return uniforms;
}

void ScreenSpaceUniforms::write(WGPUQueue queue, float width, float height) const {
  const std::array<float, 16> projection = screen_projection(width, height);
  // Three zero words pad the flag to the 16 bytes the display uniform declares.
  const std::array<uint32_t, 4> flags{encode_output_srgb ? 1u : 0u, 0u, 0u, 0u};
  std::array<std::byte, kScreenUniformSize> screen{};
  std::memcpy(screen.data(), projection.data(), sizeof(projection));
  // The matrix takes bytes 0 to 63 and the flags bytes 64 to 79, filling the 80 bytes exactly.
  std::memcpy(screen.data() + sizeof(projection), flags.data(), sizeof(flags));
  wgpuQueueWriteBuffer(queue, screen_uniform.get(), 0, screen.data(), screen.size());
  wgpuQueueWriteBuffer(queue, display_uniform.get(), 0, flags.data(), sizeof(flags));
}

}  // namespace sim_render::gpu
