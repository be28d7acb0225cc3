#pragma once

#include <cstdint>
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

// An instance with the GPU interface's default backends and options. What the library
// reports about the instance itself (a backend that this machine lacks, an adapter that
// cannot be set up) goes to our log, target sim_render::gpu, instead of standard error:
// errors at ERROR, everything else at DEBUG, since looking for backends that are not
// there is part of every normal start.
Handle<WGPUInstance> create_instance();

// The log line for one message of the library's instance log: its kind ("verbose",
// "info", "warning", "error") and its text without trailing line breaks.
void log_library_message(uint32_t kind, WGPUStringView text);

// Drives the instance's asynchronous callbacks (all requested in AllowProcessEvents mode)
// until one of them has set `done`. Blocks the calling thread.
void wait_until(WGPUInstance instance, const bool& done);

// A text handed out by the GPU interface, copied.
std::string to_string(WGPUStringView text);

}  // namespace sim_render::gpu
