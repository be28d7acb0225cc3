#include "gpu/instance.h"

#include <chrono>
#include <thread>

namespace sim_render::gpu {

Handle<WGPUInstance> create_instance() { return Handle<WGPUInstance>(wgpuCreateInstance(nullptr)); }

void wait_until(WGPUInstance instance, const bool& done) {
  // Polling keeps the instance free of the optional timed-wait feature; the callbacks
  // waited for here (adapter, device, error scopes, buffer maps) finish within
  // milliseconds, so a short sleep between polls costs nothing noticeable.
  wgpuInstanceProcessEvents(instance);
  while (!done) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    wgpuInstanceProcessEvents(instance);
  }
}

std::string to_string(WGPUStringView text) {
  if (text.data == nullptr) return {};
  if (text.length == WGPU_STRLEN) return std::string(text.data);
  return std::string(text.data, text.length);
}

}  // namespace sim_render::gpu
