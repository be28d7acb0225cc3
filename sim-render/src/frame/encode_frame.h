#pragma once

#include <cstdint>

#include "frame/frame_caches.h"
#include "gpu/render_context_state.h"
#include "gpu/webgpu_api.h"
#include "sim_core/expected.h"
#include "sim_render/frame/frame_input.h"
#include "sim_render/frame/frame_meshes.h"
#include "sim_render/gpu/render_error.h"

namespace sim_render::frame {

// What to do with the result of asking the surface for its next texture.
enum class AcquireVerdict : uint8_t {
  Draw = 0,
  DrawSuboptimal = 1,
  // No texture for now (timeout: a minimised or hidden window); nothing to draw.
  Skip = 2,
  // Outdated, lost or any other failure: the surface must be reconfigured.
  Lost = 3,
};

AcquireVerdict classify_acquisition(WGPUSurfaceGetCurrentTextureStatus status);

// The caches kept beside the context's pipelines, made on first use (again after the
// pipelines were rebuilt).
FrameCaches& frame_caches(gpu::RenderContext::State& state);
// Their meshes.
FrameMeshes& frame_meshes(gpu::RenderContext::State& state);

// Everything after the acquisition: for a texture the surface (or the offscreen target)
// handed out with `status`, writes the uniforms, builds and uploads the meshes, records
// the three passes, submits, and presents the surface when `present` is set. A status
// without a texture to draw returns Skipped or SurfaceLost before anything is touched.
// `texture` stays the caller's.
sim_core::Expected<FrameOutcome, gpu::RenderError> encode_acquired(gpu::RenderContext::State& state,
                                                                   const FrameInput& input,
                                                                   WGPUSurfaceGetCurrentTextureStatus status,
                                                                   WGPUTexture texture, bool present);

}  // namespace sim_render::frame
