/*
 * Turns a shell window into a GPU render context: the window's native handles and size are copied
 * into the renderer's own description, from which the context is created. A missing window, an
 * unsupported window system and a failed creation all come back as errors, so the caller gets
 * either a context or a reason.
 */
#include "sim_shell/runtime/render_seam.h"

#include <string>
#include <utility>

#include "sim_core/log.h"
#include "sim_shell/runtime/window_shell.h"

namespace sim_shell::runtime {

namespace {

constexpr std::string_view kRenderLogTarget = "sim_shell::runtime::render";

}  // namespace

RenderContextResult create_render_context(std::shared_ptr<Window> window) {
  if (!window) return sim_core::Unexpected{RenderError{RenderErrorKind::SurfaceCreation, "no window"}};
  const NativeWindowHandles handles = window->native_handles();
  sim_render::gpu::NativeWindow native;
  switch (handles.kind) {
    case NativeWindowHandles::Kind::X11: native.kind = sim_render::gpu::NativeWindow::Kind::X11; break;
    case NativeWindowHandles::Kind::Wayland: native.kind = sim_render::gpu::NativeWindow::Kind::Wayland; break;
    // Returns before any handle is copied, so the renderer is not asked for a surface without a
    // window system behind it.
    case NativeWindowHandles::Kind::Unavailable:
      return sim_core::Unexpected{
          RenderError{RenderErrorKind::SurfaceCreation, "the window system offers no X11 or Wayland window"}};
  }
  const input::PhysicalSize size = window->inner_size();
  native.display = handles.display;
  native.window = handles.window;
  native.wayland_surface = handles.wayland_surface;
  native.width = size.width;
  native.height = size.height;
  // The surface must not outlive the window it draws into.
  native.owner = window;

  auto created = sim_render::gpu::RenderContext::create(std::move(native));
  if (!created) return sim_core::Unexpected{std::move(created.error())};
  // Logged before the return below, which moves the context out of `created`.
  sim_core::log::info(kRenderLogTarget, "gpu adapter selected",
                      {{"backend", created->backend_name()},
                       {"adapter", created->adapter_name()},
                       {"samples", std::to_string(created->sample_count())}});
  return RenderContextResult(std::make_unique<GpuRenderContext>(std::move(*created)));
}

}  // namespace sim_shell::runtime
