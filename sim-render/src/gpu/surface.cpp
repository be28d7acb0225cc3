/*
 * Creates a presentation surface from native window handles and works out how to configure it.
 * Creation picks the platform source by window kind and fails early on missing handles.
 * Configuration queries what the surface offers on an adapter, picks a format and alpha mode from
 * those lists, clamps the size and applies the result to the device. The returned record holds the
 * values actually applied, which may differ from the size asked for.
 */
#include "gpu/surface.h"

#include <algorithm>

namespace sim_render::gpu {

sim_core::Expected<Handle<WGPUSurface>, RenderError> create_surface(WGPUInstance instance, const NativeWindow& window) {
  const auto failure = [](const char* detail) {
    return sim_core::Unexpected{RenderError{RenderErrorKind::SurfaceCreation, detail}};
  };
  // Both sources live at function scope because the descriptor keeps only a pointer to the chosen
  // one, which must stay valid until the create call below.
  WGPUSurfaceSourceXlibWindow xlib{};
  WGPUSurfaceSourceWaylandSurface wayland{};
  WGPUSurfaceDescriptor descriptor{};
  descriptor.label = string_view("sim_surface");
  switch (window.kind) {
    case NativeWindow::Kind::X11:
      if (window.display == nullptr || window.window == 0) return failure("missing X11 display or window");
      xlib.chain.sType = WGPUSType_SurfaceSourceXlibWindow;
      xlib.display = window.display;
      xlib.window = window.window;
      descriptor.nextInChain = &xlib.chain;
      break;
    case NativeWindow::Kind::Wayland:
      if (window.display == nullptr || window.wayland_surface == nullptr) {
        return failure("missing Wayland display or surface");
      }
      wayland.chain.sType = WGPUSType_SurfaceSourceWaylandSurface;
      wayland.display = window.display;
      wayland.surface = window.wayland_surface;
      descriptor.nextInChain = &wayland.chain;
      break;
  }
  Handle<WGPUSurface> surface(wgpuInstanceCreateSurface(instance, &descriptor));
  if (!surface) return failure("the GPU interface refused the window handles");
  return surface;
}

namespace resize {

// Knows only the two 8-bit sRGB formats; every other format counts as non-sRGB in the choice
// below.
bool is_srgb_format(WGPUTextureFormat format) {
  return format == WGPUTextureFormat_RGBA8UnormSrgb || format == WGPUTextureFormat_BGRA8UnormSrgb;
}

// The list's order decides within each step. From {BGRA8UnormSrgb, RGBA16Float, RGBA8Unorm} the
// result is RGBA8Unorm; without that last entry it is RGBA16Float; with the sRGB entry alone it is
// BGRA8UnormSrgb.
WGPUTextureFormat choose_surface_format(std::span<const WGPUTextureFormat> formats) {
  const auto preferred = std::find_if(formats.begin(), formats.end(), [](WGPUTextureFormat f) {
    return f == WGPUTextureFormat_BGRA8Unorm || f == WGPUTextureFormat_RGBA8Unorm;
  });
  if (preferred != formats.end()) return *preferred;
  const auto linear =
      std::find_if(formats.begin(), formats.end(), [](WGPUTextureFormat f) { return !is_srgb_format(f); });
  if (linear != formats.end()) return *linear;
  return formats.empty() ? WGPUTextureFormat_Undefined : formats.front();
}

WGPUCompositeAlphaMode choose_alpha_mode(std::span<const WGPUCompositeAlphaMode> modes) {
  return modes.empty() ? WGPUCompositeAlphaMode_Auto : modes.front();
}

// A surface cannot be configured with a zero side, so 0 x 600 becomes 1 x 600.
SurfaceSize clamped_size(uint32_t width, uint32_t height) {
  return SurfaceSize{std::max(width, 1u), std::max(height, 1u)};
}

bool resize_is_noop(const SurfaceConfig& config, uint32_t width, uint32_t height) {
  return config.width == width && config.height == height;
}

std::optional<SurfaceConfig> surface_config_for(WGPUSurface surface, WGPUAdapter adapter, uint32_t width,
                                                uint32_t height) {
  WGPUSurfaceCapabilities capabilities{};
  if (wgpuSurfaceGetCapabilities(surface, adapter, &capabilities) != WGPUStatus_Success) return std::nullopt;
  // Filled in only if both lists have entries. An empty result still runs on to the end, so the
  // capability arrays are freed on either path.
  std::optional<SurfaceConfig> config;
  if (capabilities.formatCount > 0 && capabilities.alphaModeCount > 0) {
    const SurfaceSize size = clamped_size(width, height);
    config = SurfaceConfig{};
    config->usage = WGPUTextureUsage_RenderAttachment;
    config->format = choose_surface_format({capabilities.formats, capabilities.formatCount});
    config->width = size.width;
    config->height = size.height;
    // FIFO is vertical sync and the one mode every surface supports.
    config->present_mode = WGPUPresentMode_Fifo;
    config->alpha_mode = choose_alpha_mode({capabilities.alphaModes, capabilities.alphaModeCount});
  }
  // The lists belong to the capabilities struct and are invalid after this call; the chosen format
  // and alpha mode were copied out as plain values before it.
  wgpuSurfaceCapabilitiesFreeMembers(capabilities);
  return config;
}

std::optional<SurfaceConfig> configure_surface(WGPUSurface surface, WGPUDevice device, WGPUAdapter adapter,
                                               uint32_t width, uint32_t height) {
  std::optional<SurfaceConfig> config = surface_config_for(surface, adapter, width, height);
  // Returning before the configure call leaves any earlier configuration in force.
  if (!config) return std::nullopt;
  WGPUSurfaceConfiguration native{};
  native.device = device;
  native.format = config->format;
  native.usage = config->usage;
  native.width = config->width;
  native.height = config->height;
  // The native struct borrows the vector's storage, so the config must outlive the configure call.
  native.viewFormatCount = config->view_formats.size();
  native.viewFormats = config->view_formats.data();
  native.alphaMode = config->alpha_mode;
  native.presentMode = config->present_mode;
  wgpuSurfaceConfigure(surface, &native);
  return config;
}

}  // namespace resize

}  // namespace sim_render::gpu
