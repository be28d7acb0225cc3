/*
 * Picks a GPU adapter by working through a fixed list of requests, and describes the adapter
 * found. The list is built first, then walked by a loop that knows nothing of the GPU and takes a
 * callback for the actual attempt. That callback makes an asynchronous request, blocks until it is
 * answered and judges the backend from the adapter's description. An attempt that gives no adapter
 * or an unusable backend leads on to the next, and an exhausted list gives an empty handle.
 */
#include "gpu/adapter.h"

#include <algorithm>
#include <cctype>

namespace sim_render::gpu::adapter {

// Gives eight requests with a surface and four without; the order is the order of preference.
std::vector<AdapterRequest> adapter_request_sequence(bool has_surface) {
  std::vector<AdapterRequest> sequence;
  const auto add_level = [&](WGPUFeatureLevel level, WGPUBackendType backend) {
    if (has_surface) {
      sequence.push_back({true, false, level, backend});
      sequence.push_back({true, true, level, backend});
    }
    sequence.push_back({false, false, level, backend});
    sequence.push_back({false, true, level, backend});
  };
  add_level(WGPUFeatureLevel_Core, WGPUBackendType_Undefined);
  add_level(WGPUFeatureLevel_Compatibility, WGPUBackendType_OpenGLES);
  return sequence;
}

bool is_usable_backend(WGPUBackendType backend) {
  // Undefined is also what describe_adapter leaves when the adapter's information cannot be read,
  // so such an adapter is refused too.
  return backend != WGPUBackendType_Null && backend != WGPUBackendType_Undefined;
}

std::optional<size_t> first_usable_request(
    std::span<const AdapterRequest> sequence,
    const std::function<std::optional<WGPUBackendType>(const AdapterRequest&)>& try_request) {
  // Stops at the first success without trying the rest; find_adapter relies on this, as a later
  // attempt could overwrite the adapter it has chosen.
  for (size_t i = 0; i < sequence.size(); ++i) {
    const std::optional<WGPUBackendType> backend = try_request(sequence[i]);
    if (backend && is_usable_backend(*backend)) return i;
  }
  return std::nullopt;
}

AdapterCandidate request_adapter(WGPUInstance instance, WGPUSurface surface, const AdapterRequest& request) {
  WGPURequestAdapterOptions options{};
  options.featureLevel = request.feature_level;
  options.powerPreference = WGPUPowerPreference_Undefined;
  options.forceFallbackAdapter = request.force_fallback ? 1u : 0u;
  options.backendType = request.backend;
  options.compatibleSurface = request.compatible_with_surface ? surface : nullptr;

  // The callback writes to this local through userdata1, so the function must not return before
  // the answer has arrived.
  struct Answer {
    bool done = false;
    WGPUAdapter adapter = nullptr;
  } answer;
  WGPURequestAdapterCallbackInfo callback{};
  // In this mode the callback runs inside the event processing that wait_until does; without that
  // polling it would not be delivered.
  callback.mode = WGPUCallbackMode_AllowProcessEvents;
  callback.callback = [](WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView, void* userdata, void*) {
    auto* out = static_cast<Answer*>(userdata);
    out->adapter = status == WGPURequestAdapterStatus_Success ? adapter : nullptr;
    // Set for failures as well, since wait_until has no timeout and would otherwise never return.
    out->done = true;
  };
  callback.userdata1 = &answer;
  wgpuInstanceRequestAdapter(instance, &options, callback);
  wait_until(instance, answer.done);

  AdapterCandidate candidate;
  candidate.adapter = Handle<WGPUAdapter>(answer.adapter);
  if (candidate.adapter) candidate.backend = describe_adapter(candidate.adapter.get()).backend;
  return candidate;
}

Handle<WGPUAdapter> find_adapter(WGPUInstance instance, WGPUSurface surface) {
  const std::vector<AdapterRequest> sequence = adapter_request_sequence(surface != nullptr);
  Handle<WGPUAdapter> chosen;
  // The returned index is not needed: the lambda has already moved the usable adapter into chosen.
  // Both places apply the same backend test, so the search stops exactly when chosen is filled.
  first_usable_request(sequence, [&](const AdapterRequest& request) -> std::optional<WGPUBackendType> {
    AdapterCandidate candidate = request_adapter(instance, surface, request);
    if (!candidate.adapter) return std::nullopt;
    // A refused candidate is released right here, when it goes out of scope.
    if (is_usable_backend(candidate.backend)) chosen = std::move(candidate.adapter);
    return candidate.backend;
  });
  return chosen;
}

const char* backend_name(WGPUBackendType backend) {
  switch (backend) {
    case WGPUBackendType_Null: return "Null";
    case WGPUBackendType_WebGPU: return "WebGPU";
    case WGPUBackendType_D3D11: return "D3D11";
    case WGPUBackendType_D3D12: return "D3D12";
    case WGPUBackendType_Metal: return "Metal";
    case WGPUBackendType_Vulkan: return "Vulkan";
    case WGPUBackendType_OpenGL: return "OpenGL";
    case WGPUBackendType_OpenGLES: return "OpenGLES";
    default: return "Undefined";
  }
}

bool is_software_rasterizer(WGPUAdapterType type, std::string_view name) {
  if (type == WGPUAdapterType_CPU) return true;
  std::string lower(name);
  // The unsigned char parameter matters: tolower is undefined for the negative values a plain char
  // can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const std::string_view known : {"llvmpipe", "softpipe", "swiftshader"}) {
    if (lower.find(known) != std::string::npos) return true;
  }
  return false;
}

AdapterDescription describe_adapter(WGPUAdapter adapter) {
  WGPUAdapterInfo info{};
  AdapterDescription description;
  // On failure the description keeps its defaults, with an empty backend_name rather than
  // "Undefined".
  if (wgpuAdapterGetInfo(adapter, &info) != WGPUStatus_Success) return description;
  description.backend = info.backendType;
  description.backend_name = backend_name(info.backendType);
  description.name = to_string(info.device);
  // The fallback name has to be settled before the software check, which searches it.
  if (description.name.empty()) description.name = to_string(info.description);
  description.software = is_software_rasterizer(info.adapterType, description.name);
  // The texts in info belong to the library and end here, so they must have been copied by now.
  wgpuAdapterInfoFreeMembers(info);
  return description;
}

}  // namespace sim_render::gpu::adapter
