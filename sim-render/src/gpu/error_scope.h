#pragma once

#include <optional>
#include <string>

#include "gpu/instance.h"
#include "gpu/webgpu_api.h"

namespace sim_render::gpu {

// Catches the errors of the GPU calls made while it is open, so that a failure to create
// an object becomes a value instead of a report to the uncaptured-error handler.
class ErrorScope {
 public:
  ErrorScope(const DeviceContext& context, WGPUErrorFilter filter);
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;
  // A scope nobody closed is closed here and its error dropped.
  ~ErrorScope();

  // Closes the scope and waits for its verdict: the first error's message, if any.
  std::optional<std::string> close();

 private:
  DeviceContext context_;
  bool open_ = true;
};

}  // namespace sim_render::gpu
