/*
 * Turns a RenderError into one readable line chosen by its kind, appending the detail text only
 * for shader compilation and pipeline creation failures.
 */
#include "sim_render/gpu/render_error.h"

namespace sim_render::gpu {

std::string RenderError::display_text() const {
  const std::string gpu = kGpuInterfaceName;
  switch (kind) {
    case RenderErrorKind::SurfaceCreation: return gpu + " surface creation failed";
    case RenderErrorKind::AdapterNotFound: return gpu + " adapter not found";
    case RenderErrorKind::MissingCanvas: return "canvas element missing on web window";
    case RenderErrorKind::RequestDevice: return gpu + " device request failed";
    case RenderErrorKind::SurfaceLost: return "surface lost or outdated";
    case RenderErrorKind::VertexUpload: return "vertex buffer upload failed";
    // These two kinds carry a detail from the failing call, which is the only part telling one
    // broken shader or pipeline from another.
    case RenderErrorKind::ShaderCompilation: return gpu + " shader compilation failed: " + detail;
    case RenderErrorKind::PipelineCreation: return gpu + " pipeline creation failed: " + detail;
  }
  return gpu + " error";
}

}  // namespace sim_render::gpu
