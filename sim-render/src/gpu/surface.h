#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gpu/handle.h"
#include "gpu/webgpu_api.h"
#include "sim_core/expected.h"
#include "sim_render/gpu/native_window.h"
#include "sim_render/gpu/render_context.h"
#include "sim_render/gpu/render_error.h"

namespace sim_render::gpu {

// How the window surface (or the offscreen target standing in for it) is configured.
// webgpu.h has no frame-latency setting, so none is kept.
struct SurfaceConfig {
  WGPUTextureUsage usage = WGPUTextureUsage_RenderAttachment;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  uint32_t width = 1;
  uint32_t height = 1;
  WGPUPresentMode present_mode = WGPUPresentMode_Fifo;
  WGPUCompositeAlphaMode alpha_mode = WGPUCompositeAlphaMode_Auto;
  std::vector<WGPUTextureFormat> view_formats;  // always empty
};

// The surface of the window's native handles; SurfaceCreation when the handles are missing
// or the GPU interface refuses them.
sim_core::Expected<Handle<WGPUSurface>, RenderError> create_surface(WGPUInstance instance, const NativeWindow& window);

namespace resize {

bool is_srgb_format(WGPUTextureFormat format);

// The first Bgra8Unorm or Rgba8Unorm of the list, else its first non-sRGB format, else its
// first format (Undefined for an empty list).
WGPUTextureFormat choose_surface_format(std::span<const WGPUTextureFormat> formats);

// The first alpha mode of the list (Auto for an empty list).
WGPUCompositeAlphaMode choose_alpha_mode(std::span<const WGPUCompositeAlphaMode> modes);

// A size the GPU can configure: each side raised to at least 1.
SurfaceSize clamped_size(uint32_t width, uint32_t height);

// A resize to the size already configured changes nothing. The configured size is the
// clamped one, so asking again for 0 x 0 on a 1 x 1 configuration is not a no-op.
bool resize_is_noop(const SurfaceConfig& config, uint32_t width, uint32_t height);

// The configuration for `surface` on `adapter` at the given size: chosen format and alpha
// mode, render-attachment usage, FIFO presentation (vertical sync, always supported).
// Nothing when the surface reports no format or no alpha mode for the adapter.
std::optional<SurfaceConfig> surface_config_for(WGPUSurface surface, WGPUAdapter adapter, uint32_t width,
                                                uint32_t height);

// Configures the surface and returns the configuration (nothing, and the surface left as
// it was, when the surface reports no format or alpha mode).
std::optional<SurfaceConfig> configure_surface(WGPUSurface surface, WGPUDevice device, WGPUAdapter adapter,
                                               uint32_t width, uint32_t height);

}  // namespace resize

}  // namespace sim_render::gpu
