#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/handle.h"
#include "gpu/instance.h"
#include "gpu/webgpu_api.h"
#include "sim_core/expected.h"
#include "sim_render/gpu/render_error.h"

namespace sim_render::gpu {

// One message of the WGSL compiler about a shader module.
struct CompilationMessage {
  WGPUCompilationMessageType type = WGPUCompilationMessageType_Info;
  uint64_t line = 0;
  uint64_t column = 0;
  std::string text;
};

// Compiles a WGSL program. Every compiler message is logged (target
// sim_render::gpu::shader; errors at ERROR, the rest at WARN); a program that does not
// compile is a ShaderCompilation error whose detail names the module and quotes the
// compiler, so that a broken shader never shows as a silently black window.
sim_core::Expected<Handle<WGPUShaderModule>, RenderError> compile_shader(const DeviceContext& context,
                                                                         std::string_view label,
                                                                         std::string_view source);

// The compiler's messages about a module, waited for.
std::vector<CompilationMessage> compilation_messages(const DeviceContext& context, WGPUShaderModule module);

}  // namespace sim_render::gpu
