#include "gpu/instance.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "sim_core/log.h"

namespace sim_render::gpu {

namespace {

constexpr std::string_view kLogTarget = "sim_render::gpu";

// Dawn's instance log (not part of webgpu.h): the message kinds and the callback.
constexpr uint32_t kLoggingVerbose = 1;
constexpr uint32_t kLoggingInfo = 2;
constexpr uint32_t kLoggingWarning = 3;
constexpr uint32_t kLoggingError = 4;
using LoggingCallback = void (*)(uint32_t kind, WGPUStringView text, void* userdata1, void* userdata2);
struct LoggingCallbackInfo {
  WGPUChainedStruct* nextInChain = nullptr;
  LoggingCallback callback = nullptr;
  void* userdata1 = nullptr;
  void* userdata2 = nullptr;
};

// Dawn's own extension of the instance descriptor (dawn::native::DawnInstanceDescriptor),
// laid out as the library reads it: a C++ struct derived from the chain header, so its
// first member sits in the header's last four bytes. Only the log callback is set.
constexpr auto kDawnInstanceDescriptorSType = static_cast<WGPUSType>(0x00050006);
struct DawnInstanceDescriptor {
  WGPUChainedStruct* next = nullptr;
  WGPUSType s_type = kDawnInstanceDescriptorSType;
  uint32_t additional_runtime_search_paths_count = 0;
  const char* const* additional_runtime_search_paths = nullptr;
  void* platform = nullptr;               // the library's default
  uint32_t backend_validation_level = 0;  // disabled
  bool begin_capture_on_startup = false;
  LoggingCallbackInfo logging;
};
static_assert(offsetof(DawnInstanceDescriptor, additional_runtime_search_paths_count) == 12);
static_assert(offsetof(DawnInstanceDescriptor, logging) == 40 && sizeof(DawnInstanceDescriptor) == 72);

// webgpu.h's instance descriptor with nothing required beyond the defaults.
struct InstanceDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  size_t required_feature_count = 0;
  const void* required_features = nullptr;
  const void* required_limits = nullptr;
};

std::string_view kind_name(uint32_t kind) {
  switch (kind) {
    case kLoggingVerbose: return "verbose";
    case kLoggingInfo: return "info";
    case kLoggingWarning: return "warning";
    case kLoggingError: return "error";
    default: return "unknown";
  }
}

}  // namespace

void log_library_message(uint32_t kind, WGPUStringView text) {
  std::string message = to_string(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  std::vector<sim_core::log::Field> fields{{"kind", std::string(kind_name(kind))}, {"text", std::move(message)}};
  if (kind == kLoggingError) {
    sim_core::log::error(kLogTarget, "gpu library message", std::move(fields));
  } else {
    sim_core::log::debug(kLogTarget, "gpu library message", std::move(fields));
  }
}

Handle<WGPUInstance> create_instance() {
  DawnInstanceDescriptor dawn;
  dawn.logging.callback = [](uint32_t kind, WGPUStringView text, void*, void*) { log_library_message(kind, text); };
  InstanceDescriptor descriptor;
  descriptor.nextInChain = reinterpret_cast<WGPUChainedStruct*>(&dawn);
  WGPUInstance instance = wgpuCreateInstance(reinterpret_cast<const WGPUInstanceDescriptor*>(&descriptor));
  // Another webgpu.h implementation refuses Dawn's descriptor: it then prints its own way.
  if (instance == nullptr) instance = wgpuCreateInstance(nullptr);
  return Handle<WGPUInstance>(instance);
}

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
