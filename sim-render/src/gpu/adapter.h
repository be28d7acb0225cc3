#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/handle.h"
#include "gpu/instance.h"
#include "gpu/webgpu_api.h"
#include "sim_core/expected.h"
#include "sim_render/gpu/render_error.h"

namespace sim_render::gpu::adapter {

// One adapter request of the fallback sequence.
struct AdapterRequest {
  bool compatible_with_surface = false;
  bool force_fallback = false;
  WGPUFeatureLevel feature_level = WGPUFeatureLevel_Core;
  // Undefined lets the GPU interface pick the backend.
  WGPUBackendType backend = WGPUBackendType_Undefined;

  friend bool operator==(const AdapterRequest&, const AdapterRequest&) = default;
};

// The requests made, in order, until one yields a usable adapter: surface-compatible,
// surface-compatible software fallback, any adapter, any software fallback (only the last
// two without a surface); then the same again at the compatibility feature level on
// OpenGL ES, for drivers whose Vulkan (or none at all) cannot reach the core level.
std::vector<AdapterRequest> adapter_request_sequence(bool has_surface);

// An adapter is usable when one was found and it draws: the GPU interface's no-op backend
// answers every request but renders nothing.
bool is_usable_backend(WGPUBackendType backend);

// Index of the first request for which `try_request` reports a usable backend
// (`try_request` answers nothing when the request yields no adapter at all).
std::optional<size_t> first_usable_request(
    std::span<const AdapterRequest> sequence,
    const std::function<std::optional<WGPUBackendType>(const AdapterRequest&)>& try_request);

struct AdapterCandidate {
  Handle<WGPUAdapter> adapter;
  WGPUBackendType backend = WGPUBackendType_Undefined;
};

// Makes one request and waits for its answer; an empty candidate when none came.
AdapterCandidate request_adapter(WGPUInstance instance, WGPUSurface surface, const AdapterRequest& request);

// Runs the whole sequence; the first usable adapter, or an empty handle.
Handle<WGPUAdapter> find_adapter(WGPUInstance instance, WGPUSurface surface);

struct AdapterDescription {
  WGPUBackendType backend = WGPUBackendType_Undefined;
  std::string backend_name;
  std::string name;
  // The adapter rasterises on the CPU (Mesa's llvmpipe or softpipe, SwiftShader).
  bool software = false;
};

const char* backend_name(WGPUBackendType backend);
// Whether an adapter of this type and name rasterises on the CPU: its type says so, or
// (the OpenGL backend reports no type) its name is a known software rasteriser's.
bool is_software_rasterizer(WGPUAdapterType type, std::string_view name);
AdapterDescription describe_adapter(WGPUAdapter adapter);

struct Device {
  Handle<WGPUDevice> device;
  Handle<WGPUQueue> queue;
};

// The device "sim_device" with no optional features and the default limits. Errors the
// device reports outside an error scope are logged at ERROR (target
// sim_render::gpu::device), a lost device at WARN.
sim_core::Expected<Device, RenderError> request_device(WGPUInstance instance, WGPUAdapter adapter);

}  // namespace sim_render::gpu::adapter
