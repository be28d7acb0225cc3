#pragma once

#include <cstdint>
#include <string>

namespace sim_render::gpu {

// Why the renderer could not do what it was asked.
enum class RenderErrorKind : uint8_t {
  SurfaceCreation = 0,
  AdapterNotFound = 1,
  MissingCanvas = 2,
  RequestDevice = 3,
  SurfaceLost = 4,
  VertexUpload = 5,
  // A WGSL program did not compile; the detail holds the compiler's messages.
  ShaderCompilation = 6,
  // The GPU interface refused a layout, bind group or pipeline built from compiled shaders.
  PipelineCreation = 7,
};

struct RenderError {
  RenderErrorKind kind = RenderErrorKind::SurfaceCreation;
  // What the GPU interface said, when it said anything; never part of the fixed texts.
  std::string detail;

  // The text the shell logs: fixed per kind, followed by the detail only for the two
  // shader-related kinds, whose detail is what a developer needs to see.
  std::string display_text() const;
};

// The name the display texts give the GPU interface.
inline constexpr const char* kGpuInterfaceName = "Dawn";

}  // namespace sim_render::gpu
