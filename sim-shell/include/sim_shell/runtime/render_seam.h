#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sim_core/expected.h"
#include "sim_core/sim/sim_state.h"

// The boundary between the shell and the renderer: what the shell hands over for one
// frame, what comes back, and how a render context is made for a window. The renderer
// implements `RenderContext`; the shell only holds it and talks through these calls.
namespace sim_shell::runtime {

class Window;

// A renderer failure. Its display text is `message`; `surface_lost` marks the failure
// after which the surface must be reconfigured before the next frame.
struct RenderError {
  std::string message;
  bool surface_lost = false;

  const std::string& display_text() const { return message; }
};

// How a submitted frame went when it did not fail.
enum class FrameStatus : uint8_t { Presented = 0, Skipped = 1, PresentedSuboptimal = 2 };

using FrameResult = sim_core::Expected<FrameStatus, RenderError>;

// Configured size of the presentation surface, in physical pixels (each at least 1).
struct SurfaceSize {
  uint32_t width = 1;
  uint32_t height = 1;
  friend bool operator==(const SurfaceSize&, const SurfaceSize&) = default;
};

// Everything one frame draws, borrowed for the duration of the submit call.
struct FrameInput {
  // Portrait: only the overlay is drawn, never the board or the toolbox.
  bool overlay_only = false;
  float viewport_width = 1.0f;
  float viewport_height = 1.0f;
  const sim_core::sim::SimState* scene = nullptr;
  float density = 1.0f;
};

// The GPU device, surface and pipelines of one window. Lives on the event-loop thread
// once it has been handed over by the start-up thread.
class RenderContext {
 public:
  virtual ~RenderContext() = default;

  virtual SurfaceSize surface_size() const = 0;
  // Reconfigures the surface for a new window size (each side raised to at least 1).
  virtual void resize(uint32_t width, uint32_t height) = 0;
  virtual FrameResult encode_and_submit(const FrameInput& frame) = 0;
};

using RenderContextResult = sim_core::Expected<std::unique_ptr<RenderContext>, RenderError>;

inline constexpr std::string_view kRenderingUnavailable = "GPU rendering is not available in this build";

// Builds the render context for `window`. Blocks; runs on the GPU start-up thread.
RenderContextResult create_render_context(std::shared_ptr<Window> window);

}  // namespace sim_shell::runtime
