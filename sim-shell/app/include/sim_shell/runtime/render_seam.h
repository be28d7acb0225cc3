#pragma once

#include <cstdint>
#include <memory>

#include "sim_core/expected.h"
#include "sim_render/frame/encode.h"
#include "sim_render/frame/frame_input.h"
#include "sim_render/gpu/render_context.h"
#include "sim_render/gpu/render_error.h"

// The part of the renderer the application talks to: the surface size, resizing and one
// frame's submission. The application holds the context through this small interface so
// that its tests can stand in for the GPU.
namespace sim_shell::runtime {

class Window;

using RenderError = sim_render::gpu::RenderError;
using RenderErrorKind = sim_render::gpu::RenderErrorKind;
using SurfaceSize = sim_render::gpu::SurfaceSize;
using FrameInput = sim_render::frame::FrameInput;
using FrameOutcome = sim_render::frame::FrameOutcome;
using FrameResult = sim_core::Expected<FrameOutcome, RenderError>;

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

// The renderer's context for a real window.
class GpuRenderContext final : public RenderContext {
 public:
  explicit GpuRenderContext(sim_render::gpu::RenderContext context) : context_(std::move(context)) {}

  SurfaceSize surface_size() const override { return context_.surface_size(); }
  void resize(uint32_t width, uint32_t height) override { context_.resize(width, height); }
  FrameResult encode_and_submit(const FrameInput& frame) override {
    return sim_render::frame::encode_and_submit(context_, frame);
  }

  const sim_render::gpu::RenderContext& context() const { return context_; }

 private:
  sim_render::gpu::RenderContext context_;
};

using RenderContextResult = sim_core::Expected<std::unique_ptr<RenderContext>, RenderError>;

// Builds the render context for `window` from its native handles. Blocks; runs on the
// GPU start-up thread.
RenderContextResult create_render_context(std::shared_ptr<Window> window);

}  // namespace sim_shell::runtime
