#pragma once

#include <string>

#include "gpu/handle.h"
#include "gpu/webgpu_api.h"

namespace sim_render::gpu {

// The objects every GPU call of the renderer needs, borrowed from their owner.
struct DeviceContext {
  WGPUInstance instance = nullptr;
  WGPUDevice device = nullptr;
  WGPUQueue queue = nullptr;
};

// An instance with the GPU interface's default backends and options.
Handle<WGPUInstance> create_instance();

// Drives the instance's asynchronous callbacks (all requested in AllowProcessEvents mode)
// until one of them has set `done`. Blocks the calling thread.
void wait_until(WGPUInstance instance, const bool& done);

// A text handed out by the GPU interface, copied.
std::string to_string(WGPUStringView text);

}  // namespace sim_render::gpu
