// The surface path on a real window: an SDL2 window on an X server, its native handles
// handed to RenderContext::create on a background thread (as the program does), then a
// few frames: a scene of two squares through the grid pipeline, the screen effect onto the
// window surface, present. Prints "presented <backend> <adapter>" once the frames are on
// screen and keeps the window open for two seconds so that it can be photographed.
//
// Exit status: 0 presented, 1 failure, 77 no display to open a window on.

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "render_internals.h"
#include "sim_core/log.h"
#include "sim_render/gpu/render_context.h"

// Last: the X11 headers behind SDL_syswm.h define macros such as None.
#include <SDL.h>
#include <SDL_syswm.h>

namespace {

using namespace sim_render::gpu;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

void push_square(std::vector<float>& out, float x0, float y0, float x1, float y1, std::array<float, 4> c) {
  const std::array<std::array<float, 2>, 6> corners{{{x0, y1}, {x1, y1}, {x1, y0}, {x0, y1}, {x1, y0}, {x0, y0}}};
  for (const auto& p : corners) out.insert(out.end(), {p[0], p[1], c[0], c[1], c[2], c[3]});
}

// One frame as the frame encoder will draw it, minus the heads-up pass.
bool draw_frame(RenderContext::State& s, WGPUBuffer vertices, uint32_t vertex_count) {
  WGPUSurfaceTexture frame{};
  wgpuSurfaceGetCurrentTexture(s.surface.get(), &frame);
  if (frame.status != WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal &&
      frame.status != WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal) {
    std::fprintf(stderr, "surface texture not acquired (status %d)\n", static_cast<int>(frame.status));
    return false;
  }
  Handle<WGPUTexture> texture(frame.texture);
  Handle<WGPUTextureView> view(wgpuTextureCreateView(texture.get(), nullptr));
  const DeviceContext context = s.context();
  s.screen_space.write(context.queue, static_cast<float>(s.config.width), static_cast<float>(s.config.height));

  Handle<WGPUCommandEncoder> encoder(wgpuDeviceCreateCommandEncoder(context.device, nullptr));
  const auto pass = [&](WGPUTextureView target, WGPUTextureView resolve, auto&& record) {
    WGPURenderPassColorAttachment attachment{};
    attachment.view = target;
    attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    attachment.resolveTarget = resolve;
    attachment.loadOp = WGPULoadOp_Clear;
    attachment.storeOp = WGPUStoreOp_Store;
    attachment.clearValue = {0.010960094, 0.019382362, 0.030713445, 1.0};
    WGPURenderPassDescriptor descriptor{};
    descriptor.colorAttachmentCount = 1;
    descriptor.colorAttachments = &attachment;
    Handle<WGPURenderPassEncoder> encoder_pass(wgpuCommandEncoderBeginRenderPass(encoder.get(), &descriptor));
    record(encoder_pass.get());
    wgpuRenderPassEncoderEnd(encoder_pass.get());
  };
  const bool multisampled = static_cast<bool>(s.msaa.view);
  pass(multisampled ? s.msaa.view.get() : s.scene.view.get(), multisampled ? s.scene.view.get() : nullptr,
       [&](WGPURenderPassEncoder p) {
         wgpuRenderPassEncoderSetPipeline(p, s.pipelines.grid.pipeline.get());
         wgpuRenderPassEncoderSetBindGroup(p, 0, s.pipelines.grid.bind_group.get(), 0, nullptr);
         wgpuRenderPassEncoderSetVertexBuffer(p, 0, vertices, 0, WGPU_WHOLE_SIZE);
         wgpuRenderPassEncoderDraw(p, vertex_count, 1, 0, 0);
       });
  pass(view.get(), nullptr, [&](WGPURenderPassEncoder p) {
    wgpuRenderPassEncoderSetPipeline(p, s.screen_effect.pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(p, 0, s.screen_effect.bind_group.get(), 0, nullptr);
    wgpuRenderPassEncoderDraw(p, 3, 1, 0, 0);
  });
  Handle<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  const WGPUCommandBuffer raw = commands.get();
  wgpuQueueSubmit(context.queue, 1, &raw);
  wgpuSurfacePresent(s.surface.get());
  return true;
}

}  // namespace

int main() {
  sim_core::log::set_sink([](const sim_core::log::Record& record) {
    std::fprintf(stderr, "%s %.*s: %.*s", sim_core::log::level_name(record.level),
                 static_cast<int>(record.target.size()), record.target.data(), static_cast<int>(record.message.size()),
                 record.message.data());
    for (const auto& field : record.fields) std::fprintf(stderr, " %s=%s", field.name.c_str(), field.value.c_str());
    std::fprintf(stderr, "\n");
  });
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "no display: %s\n", SDL_GetError());
    return 77;
  }
  SDL_Window* window = SDL_CreateWindow("kelvari surface test", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
  if (window == nullptr) {
    std::fprintf(stderr, "window: %s\n", SDL_GetError());
    return 77;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    std::fprintf(stderr, "not an X11 window\n");
    return 1;
  }
  NativeWindow native;
  native.kind = NativeWindow::Kind::X11;
  native.display = info.info.x11.display;
  native.window = info.info.x11.window;
  native.width = kWidth;
  native.height = kHeight;

  // Created on its own thread and handed over, like the program's start-up thread does.
  std::optional<sim_core::Expected<RenderContext, RenderError>> created;
  std::thread([&] { created.emplace(RenderContext::create(native)); }).join();
  if (!created->has_value()) {
    std::fprintf(stderr, "%s (%s)\n", created->error().display_text().c_str(), created->error().detail.c_str());
    return 1;
  }
  std::optional<RenderContext> context(std::move(**created));
  created.reset();
  RenderContext::State& s = context->state();

  // The board's background colour with a brighter square in the middle.
  const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  wgpuQueueWriteBuffer(s.queue.get(), s.pipelines.grid.view_uniform.get(), 0, identity.data(), sizeof(identity));
  std::vector<float> vertices;
  push_square(vertices, -1, -1, 1, 1, {38 / 255.0f, 55 / 255.0f, 69 / 255.0f, 1});
  push_square(vertices, -0.4f, -0.4f, 0.4f, 0.4f, {0.0f, 222 / 255.0f, 1.0f, 1});
  auto buffer = s.pipelines.grid.fill_vertices.upload(s.context(), std::span<const float>(vertices));
  if (!buffer) return 1;
  const uint32_t count = static_cast<uint32_t>(vertices.size() / 6);

  for (int frame = 0; frame < 4; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {}
    if (!draw_frame(s, *buffer, count)) return 1;
  }
  std::printf("presented %s %s format=%d size=%ux%u\n", context->backend_name().c_str(),
              context->adapter_name().c_str(), static_cast<int>(s.config.format), s.config.width, s.config.height);
  std::fflush(stdout);
  for (int tick = 0; tick < 20; ++tick) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {}
    if (!draw_frame(s, *buffer, count)) return 1;
    SDL_Delay(100);
  }
  context.reset();  // the surface goes before its window
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
