/*
 * Builds everything the renderer needs on the GPU, for a window or for an offscreen image, and
 * adapts it when the size changes. Both ways of creation go from instance to adapter and device,
 * then to an output configuration, and last to shared code that builds targets and pipelines from
 * that configuration. Resizing replaces what depends on the size and rebuilds the pipelines only
 * if the surface format has changed. A failed creation returns an error, whereas a failed resize
 * is logged and the context lives on.
 */
#include "sim_render/gpu/render_context.h"

#include <utility>

#include "gpu/gl_context_handoff.h"
#include "gpu/render_context_state.h"
#include "sim_core/log.h"

namespace sim_render::gpu {

namespace {

constexpr std::string_view kAdapterLogTarget = "sim_render::gpu::adapter";
constexpr std::string_view kContextLogTarget = "sim_render::gpu";

sim_core::Unexpected<RenderError> failure(RenderErrorKind kind, std::string detail = {}) {
  return sim_core::Unexpected{RenderError{kind, std::move(detail)}};
}

WGPUTextureFormat to_texture_format(ColorFormat format) {
  switch (format) {
    case ColorFormat::Rgba8Unorm: return WGPUTextureFormat_RGBA8Unorm;
    case ColorFormat::Bgra8Unorm: return WGPUTextureFormat_BGRA8Unorm;
    case ColorFormat::Rgba8UnormSrgb: return WGPUTextureFormat_RGBA8UnormSrgb;
    case ColorFormat::Bgra8UnormSrgb: return WGPUTextureFormat_BGRA8UnormSrgb;
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return WGPUTextureFormat_BGRA8Unorm;
}

// Adapter and device for a state whose instance (and surface, if any) exist.
std::optional<RenderError> open_device(RenderContext::State& state) {
  // A headless state has no surface, so the handle is null here and the search leaves out the
  // surface-compatible requests.
  state.adapter = adapter::find_adapter(state.instance.get(), state.surface.get());
  if (!state.adapter) return RenderError{RenderErrorKind::AdapterNotFound, {}};
  // Kept in the state because later steps need it: the software flag for the sample count, the
  // backend for the context release at the end of creation.
  state.adapter_description = adapter::describe_adapter(state.adapter.get());
  sim_core::log::info(kAdapterLogTarget, "requesting Dawn device",
                      {{"backend", state.adapter_description.backend_name}, {"name", state.adapter_description.name}});
  auto device = adapter::request_device(state.instance.get(), state.adapter.get());
  if (!device) return std::move(device).error();
  state.device = std::move(device->device);
  state.queue = std::move(device->queue);
  return std::nullopt;
}

// Everything after the surface configuration: targets, uniforms and pipelines for the
// configured format and size.
std::optional<RenderError> build_targets_and_pipelines(RenderContext::State& state) {
  const WGPUDevice device = state.device.get();
  const uint32_t width = state.config.width;
  const uint32_t height = state.config.height;
  // Must be settled before the targets and pipelines, as WebGPU requires a pipeline and the
  // attachments it draws to to have the same sample count.
  state.sample_count =
      choose_scene_sample_count(rgba8unorm_sample_counts(state.adapter.get()), state.adapter_description.software);
  state.msaa.resize(device, width, height, state.sample_count);
  // An sRGB format encodes on write, so the flag is false for BGRA8UnormSrgb and true for
  // BGRA8Unorm; setting it for both would encode the colours twice.
  state.screen_space = ScreenSpaceUniforms::create(device, !resize::is_srgb_format(state.config.format));
  auto pipelines =
      surface::create_pipelines(state.context(), state.config.format, state.sample_count, state.screen_space);
  if (!pipelines) return std::move(pipelines).error();
  state.replace_pipelines(std::move(*pipelines));
  // The scene target has to exist before the screen effect, which is created with its view.
  state.scene = SceneTarget::create(device, width, height);
  auto effect =
      ScreenEffectPipeline::create(state.context(), state.config.format, state.scene.view.get(), state.screen_space);
  if (!effect) return std::move(effect).error();
  state.screen_effect = std::move(*effect);
  return std::nullopt;
}

// Keeps the old pipelines: frames go on failing visibly rather than the program stopping.
void log_rebuild_failure(const RenderError& error) {
  sim_core::log::error(kContextLogTarget, "pipeline rebuild for the new surface format failed",
                       {{"error", error.display_text()}});
}

}  // namespace

// New pipelines bring their own atlas texture and vertex buffers, so what the frame caches
// remember about the old ones no longer holds. Replace pipelines through this method, not by plain
// assignment.
void RenderContext::State::replace_pipelines(Pipelines replacement) {
  pipelines = std::move(replacement);
  frame_caches.reset();
}

RenderContext::RenderContext(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because unique_ptr can destroy a State only where that type is complete. A
// moved-from context has a null state_, which the other methods dereference unchecked, so it may
// only be assigned to or destroyed.
RenderContext::RenderContext(RenderContext&&) noexcept = default;
RenderContext& RenderContext::operator=(RenderContext&&) noexcept = default;
RenderContext::~RenderContext() = default;

sim_core::Expected<RenderContext, RenderError> RenderContext::create(NativeWindow window) {
  auto state = std::make_unique<State>();
  // The size is read before the window is moved into the state.
  const uint32_t width = window.width;
  const uint32_t height = window.height;
  state->window = std::move(window);
  state->instance = create_instance();
  if (!state->instance) return failure(RenderErrorKind::AdapterNotFound, "no GPU instance");
  auto surface = create_surface(state->instance.get(), state->window);
  if (!surface) return sim_core::Unexpected{std::move(surface).error()};
  // Has to be stored before open_device, which searches for an adapter that can present to it.
  state->surface = std::move(*surface);
  if (auto error = open_device(*state)) return sim_core::Unexpected{std::move(*error)};

  auto config =
      resize::configure_surface(state->surface.get(), state->device.get(), state->adapter.get(), width, height);
  if (!config) return failure(RenderErrorKind::SurfaceCreation, "the surface reports no format or alpha mode");
  state->config = std::move(*config);
  if (auto error = build_targets_and_pipelines(*state)) return sim_core::Unexpected{std::move(*error)};
  // Comes last because the building steps above still make GPU calls on this thread.
  release_gl_context_on_this_thread(state->adapter_description.backend);
  return RenderContext(std::move(state));
}

sim_core::Expected<RenderContext, RenderError> RenderContext::create_headless(HeadlessTarget target) {
  auto state = std::make_unique<State>();
  state->instance = create_instance();
  if (!state->instance) return failure(RenderErrorKind::AdapterNotFound, "no GPU instance");
  if (auto error = open_device(*state)) return sim_core::Unexpected{std::move(*error)};

  const SurfaceSize size = resize::clamped_size(target.width, target.height);
  // Filled in by hand, so that the code shared with the window path finds its format and size in
  // the same place. CopySrc allows the finished image to be copied out.
  state->config.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  state->config.format = to_texture_format(target.format);
  state->config.width = size.width;
  state->config.height = size.height;
  state->config.present_mode = WGPUPresentMode_Fifo;
  state->config.alpha_mode = WGPUCompositeAlphaMode_Opaque;
  state->offscreen = OffscreenTarget::create(state->device.get(), size.width, size.height, state->config.format);
  if (auto error = build_targets_and_pipelines(*state)) return sim_core::Unexpected{std::move(*error)};
  release_gl_context_on_this_thread(state->adapter_description.backend);
  return RenderContext(std::move(state));
}

void RenderContext::resize(uint32_t width, uint32_t height) {
  State& s = *state_;
  if (resize::resize_is_noop(s.config, width, height)) return;
  // Saved before the configuration is overwritten; the comparison further down decides whether the
  // pipelines can stay.
  const WGPUTextureFormat previous_format = s.config.format;
  const WGPUDevice device = s.device.get();
  if (s.surface) {
    auto config = resize::configure_surface(s.surface.get(), device, s.adapter.get(), width, height);
    // Nothing has been replaced yet at this point, so the old configuration and targets still
    // match each other.
    if (!config) {
      sim_core::log::warn(kContextLogTarget, "surface reconfiguration skipped",
                          {{"reason", "the surface reports no format or alpha mode"}});
      return;
    }
    s.config = std::move(*config);
  } else {
    const SurfaceSize size = resize::clamped_size(width, height);
    s.config.width = size.width;
    s.config.height = size.height;
    // The format stays as it was, so a headless resize ends at the format comparison below and
    // never rebuilds pipelines.
    s.offscreen = OffscreenTarget::create(device, size.width, size.height, s.config.format);
  }

  // The sample count from creation is reused, which keeps the new target compatible with the
  // existing pipelines.
  s.msaa.resize(device, s.config.width, s.config.height, s.sample_count);
  const SurfaceSize scene_size = resize::clamped_size(s.config.width, s.config.height);
  // A scene target that already has the right format and size is kept, which saves allocating a
  // new texture.
  if (s.scene.format != WGPUTextureFormat_RGBA8Unorm || s.scene.width != scene_size.width ||
      s.scene.height != scene_size.height) {
    s.scene = SceneTarget::create(device, scene_size.width, scene_size.height);
  }

  if (s.config.format == previous_format) {
    // The bind group still refers to the view of the previous scene target and must be pointed at
    // the current one. Going from 800 x 600 to 1024 x 768 in the same format ends here.
    s.screen_effect.rebuild_bind_group(device, s.scene.view.get(), s.screen_space);
    return;
  }
  // A new surface format needs pipelines that target it, and possibly new encoding.
  ScreenSpaceUniforms screen_space = ScreenSpaceUniforms::create(device, !resize::is_srgb_format(s.config.format));
  // Built into locals first, so a failure here or in the screen effect leaves the current
  // pipelines in place.
  auto pipelines = surface::create_pipelines(s.context(), s.config.format, s.sample_count, screen_space);
  if (!pipelines) {
    log_rebuild_failure(pipelines.error());
    return;
  }
  auto effect = ScreenEffectPipeline::create(s.context(), s.config.format, s.scene.view.get(), screen_space);
  if (!effect) {
    log_rebuild_failure(effect.error());
    return;
  }
  // The three are swapped in together once both builds have succeeded, since the new pipelines and
  // effect were created with these uniforms.
  s.screen_space = std::move(screen_space);
  s.replace_pipelines(std::move(*pipelines));
  s.screen_effect = std::move(*effect);
}

// Reports the configured size, which can differ from the one asked for because sizes are clamped.
SurfaceSize RenderContext::surface_size() const { return SurfaceSize{state_->config.width, state_->config.height}; }

uint32_t RenderContext::sample_count() const { return state_->sample_count; }

bool RenderContext::encode_output_srgb() const { return state_->screen_space.encode_output_srgb; }

// The reference points into the heap-allocated state, so it stays valid when the context is moved
// and ends with the state.
const std::string& RenderContext::backend_name() const { return state_->adapter_description.backend_name; }

const std::string& RenderContext::adapter_name() const { return state_->adapter_description.name; }

}  // namespace sim_render::gpu
