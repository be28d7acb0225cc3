/*
 * Brackets GPU calls with a WebGPU error scope: the constructor pushes it, and closing pops it and
 * blocks until the device reports. Scopes form a stack per device, so nested ones must be closed
 * in reverse order.
 */
#include "gpu/error_scope.h"

namespace sim_render::gpu {

ErrorScope::ErrorScope(const DeviceContext& context, WGPUErrorFilter filter) : context_(context) {
  wgpuDevicePushErrorScope(context_.device, filter);
}

ErrorScope::~ErrorScope() {
  if (open_) close();
}

std::optional<std::string> ErrorScope::close() {
  // Cleared first so that the destructor does not pop again. Call this once per object, since each
  // call pops a scope from the device.
  open_ = false;
  struct Verdict {
    bool done = false;
    std::optional<std::string> error;
  } verdict;
  WGPUPopErrorScopeCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_AllowProcessEvents;
  callback.callback = [](WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView message, void* userdata,
                         void*) {
    auto* out = static_cast<Verdict*>(userdata);
    // The error type counts only when the pop itself succeeded. A failed pop is returned as an
    // error too, so an empty result means that no error was caught.
    if (status == WGPUPopErrorScopeStatus_Success && type != WGPUErrorType_NoError) {
      out->error = to_string(message);
    } else if (status != WGPUPopErrorScopeStatus_Success) {
      out->error = "error scope could not be closed: " + to_string(message);
    }
    out->done = true;
  };
  callback.userdata1 = &verdict;
  wgpuDevicePopErrorScope(context_.device, callback);
  wait_until(context_.instance, verdict.done);
  return verdict.error;
}

}  // namespace sim_render::gpu
