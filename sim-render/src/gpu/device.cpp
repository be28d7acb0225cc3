/*
 * Creates the logical device and its queue from a chosen adapter, and logs what goes wrong with
 * the device later. The request is asynchronous, but the function waits for its answer and returns
 * either both handles or an error carrying the message. The two log callbacks are part of the
 * device descriptor, so they are in place from the moment the device exists.
 */
#include <string>

#include "gpu/adapter.h"
#include "sim_core/log.h"

namespace sim_render::gpu::adapter {

namespace {

constexpr std::string_view kDeviceLogTarget = "sim_render::gpu::device";

const char* error_type_name(WGPUErrorType type) {
  switch (type) {
    case WGPUErrorType_NoError: return "none";
    case WGPUErrorType_Validation: return "validation";
    case WGPUErrorType_OutOfMemory: return "out of memory";
    case WGPUErrorType_Internal: return "internal";
    default: return "unknown";
  }
}

// The only report of a GPU mistake that no error scope caught: without it the frame is
// silently wrong, so it goes to the log where it can be seen.
void log_uncaptured_error(WGPUDevice const*, WGPUErrorType type, WGPUStringView message, void*, void*) {
  sim_core::log::error(kDeviceLogTarget, "GPU error",
                       {{"type", error_type_name(type)}, {"message", to_string(message)}});
}

// May run at any moment the device is lost, even inside another GPU call, so it only logs and
// touches no other state.
void log_device_lost(WGPUDevice const*, WGPUDeviceLostReason reason, WGPUStringView message, void*, void*) {
  // Dropping the context destroys the device on purpose; only other losses are news.
  if (reason == WGPUDeviceLostReason_Destroyed || reason == WGPUDeviceLostReason_CallbackCancelled) return;
  sim_core::log::warn(kDeviceLogTarget, "GPU device lost", {{"message", to_string(message)}});
}

}  // namespace

sim_core::Expected<Device, RenderError> request_device(WGPUInstance instance, WGPUAdapter adapter) {
  WGPUDeviceDescriptor descriptor{};
  descriptor.label = string_view("sim_device");
  // Code using this device can rely only on core features and default limits; anything more must
  // be requested here and then be supported by the adapter.
  descriptor.requiredFeatureCount = 0;
  descriptor.requiredLimits = nullptr;  // the WebGPU default limits
  descriptor.defaultQueue.label = string_view("sim_queue");
  descriptor.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
  descriptor.deviceLostCallbackInfo.callback = log_device_lost;
  descriptor.uncapturedErrorCallbackInfo.callback = log_uncaptured_error;

  struct Answer {
    bool done = false;
    WGPUDevice device = nullptr;
    std::string message;
  } answer;
  WGPURequestDeviceCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_AllowProcessEvents;
  callback.callback = [](WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message, void* userdata,
                         void*) {
    auto* out = static_cast<Answer*>(userdata);
    out->device = status == WGPURequestDeviceStatus_Success ? device : nullptr;
    // The message view is valid only during the callback, so it is copied for use after the wait.
    out->message = to_string(message);
    out->done = true;
  };
  callback.userdata1 = &answer;
  wgpuAdapterRequestDevice(adapter, &descriptor, callback);
  // `answer` is on the stack and the callback writes to it, so the wait must finish before this
  // function returns.
  wait_until(instance, answer.done);

  if (answer.device == nullptr) {
    return sim_core::Unexpected{RenderError{RenderErrorKind::RequestDevice, answer.message}};
  }
  Device device;
  device.device = Handle<WGPUDevice>(answer.device);
  // Getting the queue yields a reference of its own, which the handle releases separately from the
  // device's.
  device.queue = Handle<WGPUQueue>(wgpuDeviceGetQueue(answer.device));
  return device;
}

}  // namespace sim_render::gpu::adapter
