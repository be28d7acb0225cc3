#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim_core/expected.h"
#include "sim_render/gpu/native_window.h"
#include "sim_render/gpu/render_error.h"

namespace sim_render::gpu {

// Size of the configured drawing target in physical pixels (each side at least 1).
struct SurfaceSize {
  uint32_t width = 1;
  uint32_t height = 1;
  friend bool operator==(const SurfaceSize&, const SurfaceSize&) = default;
};

// Colour formats a caller can ask for when there is no window to choose one.
enum class ColorFormat : uint8_t {
  Rgba8Unorm = 0,
  Bgra8Unorm = 1,
  Rgba8UnormSrgb = 2,
  Bgra8UnormSrgb = 3,
};

// An offscreen drawing target that stands in for a window surface (tests, benchmarks).
struct HeadlessTarget {
  uint32_t width = 1;
  uint32_t height = 1;
  ColorFormat format = ColorFormat::Bgra8Unorm;
};

// Everything the renderer holds on the GPU for one window: instance, surface, adapter,
// device and queue, the surface configuration, the scene targets, the screen-space
// uniforms and the pipelines. Built once on a background thread, then used and resized on
// the event-loop thread only. The GPU objects themselves live in `State` (declared for the
// renderer's own files in src/gpu/render_context_state.h).
class RenderContext {
 public:
  struct State;

  // Blocks until the device is ready. Reads the window's size from `window`.
  static sim_core::Expected<RenderContext, RenderError> create(NativeWindow window);
  // The same device creation without a surface; frames go to an offscreen texture of the
  // given size and format.
  static sim_core::Expected<RenderContext, RenderError> create_headless(HeadlessTarget target);

  RenderContext(RenderContext&&) noexcept;
  RenderContext& operator=(RenderContext&&) noexcept;
  ~RenderContext();

  // Reconfigures the surface (or offscreen target) for a new window size.
  void resize(uint32_t width, uint32_t height);

  SurfaceSize surface_size() const;
  // Multisample count of the scene pass: 4, 2 or 1.
  uint32_t sample_count() const;
  // True when the shaders encode linear colour to sRGB themselves (non-sRGB surface).
  bool encode_output_srgb() const;
  // The adapter in use: backend name ("Vulkan", "OpenGLES", ...) and adapter name.
  const std::string& backend_name() const;
  const std::string& adapter_name() const;

  State& state() { return *state_; }
  const State& state() const { return *state_; }

 private:
  explicit RenderContext(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace sim_render::gpu
