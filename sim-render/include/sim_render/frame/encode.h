#pragma once

#include "sim_core/expected.h"
#include "sim_render/frame/frame_input.h"
#include "sim_render/gpu/render_context.h"
#include "sim_render/gpu/render_error.h"

namespace sim_render::frame {

// Draws one frame onto the window surface: acquires its next texture, rebuilds and
// uploads the meshes whose inputs changed, records the scene, screen-effect and heads-up
// passes in one command encoder, submits and presents.
//
// Skipped when the surface has no texture to give (nothing is drawn and no cache is
// touched); SurfaceLost when it is outdated, lost or otherwise unusable; VertexUpload when
// a vertex buffer could not be made (nothing is submitted and the texture is dropped
// unpresented). After SurfaceLost or PresentedSuboptimal the caller resizes the context to
// the window's size. A context without a window draws into its offscreen target instead.
sim_core::Expected<FrameOutcome, gpu::RenderError> encode_and_submit(gpu::RenderContext& context,
                                                                     const FrameInput& input);

// The same frame drawn into the offscreen target of a context made with
// RenderContext::create_headless, where it stays to be read back. Presented on success;
// SurfaceLost for a context without an offscreen target.
sim_core::Expected<FrameOutcome, gpu::RenderError> encode_and_submit_headless(gpu::RenderContext& context,
                                                                              const FrameInput& input);

}  // namespace sim_render::frame
