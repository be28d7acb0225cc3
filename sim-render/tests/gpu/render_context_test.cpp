// The render context through the real WebGPU library on a headless device: every object
// kind the renderer uses is created (this is what proves the webgpu.h declarations match
// the library), resized, and the failures that must be values are values.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "gpu_test_support.h"
#include "render_internals.h"
#include "sim_render/gpu/render_context.h"

namespace sim_render::gpu {
namespace {

using testing::LogCapture;

// The sides differ, so a swapped width and height would fail the size checks.
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;

// Gives each test a fresh headless context and fails it if an ERROR line is left in the log. A
// test that provokes such a line on purpose must call `log_.clear()` before it ends. `log_` is
// declared before `context_`, so it is recording before the context is created and still records
// while the context is destroyed.
class RenderContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = RenderContext::create_headless({kWidth, kHeight, ColorFormat::Bgra8Unorm});
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use `context_`
    // without checking it.
    ASSERT_TRUE(created.has_value()) << created.error().display_text() << " " << created.error().detail;
    context_.emplace(std::move(*created));
  }
  void TearDown() override { EXPECT_TRUE(log_.errors().empty()) << log_.describe_errors(); }

  RenderContext::State& state() { return context_->state(); }

  LogCapture log_;
  std::optional<RenderContext> context_;
};

TEST_F(RenderContextTest, CreatesEveryObjectOnADrawingAdapter) {
  RenderContext::State& s = state();
  // Dawn's Null backend accepts calls but draws nothing, so the checks would prove little on it.
  EXPECT_NE(context_->backend_name(), "Null");
  EXPECT_FALSE(context_->adapter_name().empty());
  ASSERT_TRUE(s.instance && s.adapter && s.device && s.queue);
  // A headless context has no window to present to; its output goes to the offscreen texture
  // checked below.
  EXPECT_FALSE(s.surface);

  // The adapter is announced once, with its backend and name.
  int announcements = 0;
  for (const auto& line : log_.lines()) {
    // Other lines may be logged during creation, so only this target and message count as the
    // announcement.
    if (line.target != "sim_render::gpu::adapter" || line.message != "requesting Dawn device") continue;
    ++announcements;
    EXPECT_EQ(line.level, sim_core::log::Level::Info);
    EXPECT_EQ(testing::field_value(line, "backend"), context_->backend_name());
    EXPECT_EQ(testing::field_value(line, "name"), context_->adapter_name());
  }
  EXPECT_EQ(announcements, 1);

  EXPECT_EQ(context_->surface_size(), (SurfaceSize{kWidth, kHeight}));
  EXPECT_EQ(s.config.format, WGPUTextureFormat_BGRA8Unorm);
  // BGRA8Unorm stores values as they are written, so the sRGB encoding is left to the shaders.
  EXPECT_TRUE(context_->encode_output_srgb());
  // Four samples on a GPU; one on a software rasteriser, which then has no multisampled
  // target at all.
  const uint32_t samples = s.adapter_description.software ? 1u : 4u;
  EXPECT_EQ(context_->sample_count(), samples);
  if (samples > 1) {
    ASSERT_TRUE(s.msaa.texture && s.msaa.view);
    EXPECT_EQ(wgpuTextureGetSampleCount(s.msaa.texture.get()), samples);
    // The multisampled target is RGBA8 even though the configured output format is BGRA8.
    EXPECT_EQ(wgpuTextureGetFormat(s.msaa.texture.get()), WGPUTextureFormat_RGBA8Unorm);
    EXPECT_EQ(wgpuTextureGetWidth(s.msaa.texture.get()), kWidth);
  } else {
    EXPECT_FALSE(s.msaa.texture);
  }
  ASSERT_TRUE(s.scene.texture && s.scene.view);
  EXPECT_EQ(wgpuTextureGetSampleCount(s.scene.texture.get()), 1u);
  EXPECT_EQ(wgpuTextureGetHeight(s.scene.texture.get()), kHeight);
  ASSERT_TRUE(s.offscreen.texture && s.offscreen.view);
  EXPECT_EQ(wgpuTextureGetFormat(s.offscreen.texture.get()), WGPUTextureFormat_BGRA8Unorm);

  // The uniform sizes are pinned in bytes, so a change to either block's layout has to be matched
  // here.
  EXPECT_EQ(wgpuBufferGetSize(s.screen_space.screen_uniform.get()), 80u);
  EXPECT_EQ(wgpuBufferGetSize(s.screen_space.display_uniform.get()), 16u);
  EXPECT_TRUE(s.screen_space.bind_layout);

  const Pipelines& p = s.pipelines;
  EXPECT_TRUE(p.grid.shader && p.grid.pipeline && p.grid.bind_group && p.grid.bind_layout);
  EXPECT_EQ(wgpuBufferGetSize(p.grid.view_uniform.get()), 64u);
  EXPECT_TRUE(p.labels.shader && p.labels.pipeline && p.labels.bind_group && p.labels.sampler && p.labels.atlas_view);
  EXPECT_EQ(wgpuTextureGetWidth(p.labels.atlas_texture.get()), 2048u);
  EXPECT_EQ(wgpuTextureGetHeight(p.labels.atlas_texture.get()), 2048u);
  EXPECT_TRUE(p.toolbox.shader && p.toolbox.pipeline && p.toolbox.bind_group);
  // Pools own no buffer until the first upload that has bytes in it, so a new context must show
  // eight empty ones.
  for (const VertexBufferPool* pool :
       {&p.grid.fill_vertices, &p.grid.live_fill_vertices, &p.grid.hover_fill_vertices, &p.grid.preview_fill_vertices,
        &p.grid.selection_fill_vertices, &p.grid.tutorial_fill_vertices, &p.labels.vertices, &p.toolbox.vertices}) {
    EXPECT_FALSE(pool->buffer) << pool->label;
    EXPECT_EQ(pool->capacity, 0u) << pool->label;
  }
  EXPECT_EQ(p.toolbox.vertices.label, "toolbox_vertices");
  EXPECT_TRUE(s.screen_effect.shader && s.screen_effect.pipeline && s.screen_effect.bind_group &&
              s.screen_effect.sampler);
}

TEST_F(RenderContextTest, ResizeRebuildsTargetsAndTheEffectBindGroupButKeepsPipelines) {
  RenderContext::State& s = state();
  // Raw handles are kept only to compare identity later. They hold no reference, so they must not
  // be used once a resize may have released the objects.
  const WGPUTexture msaa = s.msaa.texture.get();
  const WGPUBindGroup effect_group = s.screen_effect.bind_group.get();

  // Asking for the current size must rebuild nothing: the same handles are expected afterwards.
  context_->resize(kWidth, kHeight);
  EXPECT_EQ(s.msaa.texture.get(), msaa);
  EXPECT_EQ(s.screen_effect.bind_group.get(), effect_group);

  const WGPURenderPipeline grid = s.pipelines.grid.pipeline.get();
  const WGPURenderPipeline labels = s.pipelines.labels.pipeline.get();
  const WGPURenderPipeline effect = s.screen_effect.pipeline.get();
  // Each side is raised to at least 1, because a WebGPU texture cannot have a zero extent. A
  // minimised window can therefore pass 0 x 0.
  context_->resize(0, 0);
  EXPECT_EQ(context_->surface_size(), (SurfaceSize{1, 1}));
  if (s.msaa.texture) EXPECT_EQ(wgpuTextureGetWidth(s.msaa.texture.get()), 1u);
  // The size is recorded even with one sample, when there is no texture, so this check needs no
  // guard.
  EXPECT_EQ(s.msaa.width, 1u);
  EXPECT_EQ(wgpuTextureGetHeight(s.scene.texture.get()), 1u);
  EXPECT_EQ(wgpuTextureGetWidth(s.offscreen.texture.get()), 1u);
  // Bind groups are immutable, so one that refers to a replaced texture view has to be made anew.
  EXPECT_NE(s.screen_effect.bind_group.get(), effect_group);
  // Pipelines depend on formats and sample count, not on size, so a resize must leave them alone.
  EXPECT_EQ(s.pipelines.grid.pipeline.get(), grid);
  EXPECT_EQ(s.pipelines.labels.pipeline.get(), labels);
  EXPECT_EQ(s.screen_effect.pipeline.get(), effect);

  // Asking again for 0 x 0 reconfigures (the configured size is 1 x 1) and stays valid.
  context_->resize(0, 0);
  EXPECT_EQ(context_->surface_size(), (SurfaceSize{1, 1}));
  context_->resize(300, 200);
  EXPECT_EQ(wgpuTextureGetWidth(s.scene.texture.get()), 300u);
  if (s.msaa.texture) EXPECT_EQ(wgpuTextureGetHeight(s.msaa.texture.get()), 200u);
  EXPECT_EQ(s.msaa.height, 200u);
}

TEST_F(RenderContextTest, MsaaTargetWithOneSampleHasNoTexture) {
  const WGPUDevice device = state().device.get();
  MsaaTarget target;
  // The sample count comes last. The zero sides are recorded as 1 although no texture is made.
  target.resize(device, 0, 0, 1);
  EXPECT_FALSE(target.texture);
  EXPECT_FALSE(target.view);
  EXPECT_EQ(target.sample_count, 1u);
  EXPECT_EQ(target.width, 1u);

  target.resize(device, 32, 16, 4);
  ASSERT_TRUE(target.texture && target.view);
  const WGPUTexture first = target.texture.get();
  // The same size and sample count keep the existing texture.
  target.resize(device, 32, 16, 4);
  EXPECT_EQ(target.texture.get(), first);
  // Only the sample count changes here, from 4 to 1, and that alone must release the texture.
  target.resize(device, 32, 16, 1);
  EXPECT_FALSE(target.texture);
}

TEST_F(RenderContextTest, VertexBufferPoolGrowsToPowersOfTwoAndNeverShrinks) {
  const DeviceContext context = state().context();
  VertexBufferPool pool("grid_fill_vertices");
  std::vector<float> vertices(60, 0.5f);  // 240 bytes: ten grid vertices

  // Zero bytes is a success with a null buffer, not an error, and allocates nothing. Callers must
  // therefore check the handle before they bind it.
  auto empty = pool.upload(context, vertices.data(), 0);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, nullptr);
  EXPECT_FALSE(pool.buffer);

  auto first = pool.upload(context, vertices.data(), 240);
  ASSERT_TRUE(first.has_value());
  // 240 bytes are rounded up to the next power of two, 256.
  EXPECT_EQ(pool.capacity, 256u);
  EXPECT_EQ(wgpuBufferGetSize(*first), 256u);

  auto smaller = pool.upload(context, vertices.data(), 96);
  ASSERT_TRUE(smaller.has_value());
  // 96 bytes fit into the 256 already there, so the same buffer comes back and the capacity stays.
  EXPECT_EQ(*smaller, *first);
  EXPECT_EQ(pool.capacity, 256u);

  // The upload reads 300 bytes from this vector, so it has to grow first: 75 floats of 4 bytes. As
  // 300 exceeds 256, the pool moves on to 512.
  vertices.resize(75);  // 300 bytes
  auto grown = pool.upload(context, vertices.data(), 300);
  ASSERT_TRUE(grown.has_value());
  EXPECT_EQ(pool.capacity, 512u);
  EXPECT_EQ(wgpuBufferGetSize(*grown), 512u);
}

TEST_F(RenderContextTest, AShaderWithASyntaxErrorFailsWithTheCompilerMessage) {
  // The parameter list is never closed, so the source cannot be parsed. The failure must come back
  // as a value holding the label and the position.
  auto module =
      compile_shader(state().context(), "broken_shader", "@vertex fn vs_main( -> @builtin(position) vec4<f32> {");
  ASSERT_FALSE(module.has_value());
  const RenderError& error = module.error();
  EXPECT_EQ(error.kind, RenderErrorKind::ShaderCompilation);
  EXPECT_NE(error.detail.find("broken_shader: 1:"), std::string::npos) << error.detail;

  // The compiler's own words reach both the error and the log.
  const auto errors = log_.errors();
  // Stops the test here if nothing was logged, since `front()` on an empty vector is undefined.
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().target, "sim_render::gpu::shader");
  const std::string compiler_message = testing::field_value(errors.front(), "message");
  EXPECT_FALSE(compiler_message.empty());
  EXPECT_NE(error.detail.find(compiler_message), std::string::npos) << error.detail;
  EXPECT_NE(error.display_text().find("Dawn shader compilation failed: broken_shader"), std::string::npos);
  // The logged error was expected; left in place, it would fail the check in `TearDown`.
  log_.clear();
}

TEST_F(RenderContextTest, AnErrorScopeTurnsARefusedObjectIntoItsMessage) {
  const DeviceContext context = state().context();
  // The scope has to be open before the faulty call and closed after it, since it catches only
  // errors raised in between. An error caught here does not reach the log, which is why this test
  // passes `TearDown` without clearing it.
  ErrorScope scope(context, WGPUErrorFilter_Validation);
  WGPUBufferDescriptor descriptor{};
  descriptor.label = string_view("misaligned_mapped_buffer");
  descriptor.usage = WGPUBufferUsage_Vertex;
  descriptor.size = 3;  // mapped at creation, a size must be a multiple of 4
  descriptor.mappedAtCreation = 1;
  Handle<WGPUBuffer> buffer(wgpuDeviceCreateBuffer(context.device, &descriptor));
  const std::optional<std::string> error = scope.close();
  ASSERT_TRUE(error.has_value());
  // The message names the buffer's label, which is how a failure can be traced to its object.
  EXPECT_NE(error->find("misaligned_mapped_buffer"), std::string::npos) << *error;
}

TEST_F(RenderContextTest, AGpuErrorNoScopeCaughtIsLogged) {
  WGPUBufferDescriptor descriptor{};
  descriptor.label = string_view("uncaught_buffer");
  descriptor.usage = WGPUBufferUsage_Vertex;
  descriptor.size = 3;
  descriptor.mappedAtCreation = 1;
  // The same invalid descriptor as in the previous test, but with no scope open, so the error goes
  // to the device's uncaptured-error handler and from there to the log.
  Handle<WGPUBuffer> buffer(wgpuDeviceCreateBuffer(state().device.get(), &descriptor));
  // Gives the library a chance to deliver pending callbacks before the log is read.
  wgpuInstanceProcessEvents(state().instance.get());

  const auto errors = log_.errors();
  // Exactly one line: the error must be neither lost nor reported twice.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.front().target, "sim_render::gpu::device");
  EXPECT_EQ(errors.front().message, "GPU error");
  EXPECT_EQ(testing::field_value(errors.front(), "type"), "validation");
  EXPECT_NE(testing::field_value(errors.front(), "message").find("uncaught_buffer"), std::string::npos);
  log_.clear();
}

TEST(RenderContextCreation, RefusesAWindowWithoutHandles) {
  // Kind and size are filled in but the native handles keep their defaults, so creation has to
  // stop at the surface and return an error value.
  NativeWindow window;
  window.kind = NativeWindow::Kind::X11;
  window.width = 640;
  window.height = 480;
  auto created = RenderContext::create(window);
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error().kind, RenderErrorKind::SurfaceCreation);
  EXPECT_EQ(created.error().display_text(), "Dawn surface creation failed");
}

TEST(RenderContextCreation, OnAnSrgbTargetTheShadersLeaveEncodingToTheTexture) {
  LogCapture log;
  auto created = RenderContext::create_headless({16, 16, ColorFormat::Rgba8UnormSrgb});
  ASSERT_TRUE(created.has_value()) << created.error().display_text();
  // An sRGB format encodes on every write. If the shaders encoded as well, the curve would be
  // applied twice and colours would come out too light.
  EXPECT_FALSE(created->encode_output_srgb());
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

TEST(RenderContextCreation, AContextBuiltOnAnotherThreadDrawsOnThisOne) {
  LogCapture log;
  // The optional lets the other thread build the result in place. `join` finishes before the first
  // read, so no further synchronisation is needed.
  std::optional<sim_core::Expected<RenderContext, RenderError>> created;
  std::thread([&] { created.emplace(RenderContext::create_headless({8, 8, ColorFormat::Rgba8Unorm})); }).join();
  ASSERT_TRUE(created->has_value()) << created->error().display_text();
  RenderContext::State& s = (*created)->state();

  // With no draws, the clear alone has to reach the texture, which shows that device and queue
  // work on a thread other than the one that made them.
  testing::render_pass(s.context(), s.offscreen.view.get(), nullptr, {1.0, 0.5, 0.0, 1.0}, {});
  const auto texels = testing::read_texture(s.context(), s.offscreen.texture.get(), 8, 8);
  EXPECT_EQ(texels[0], 255);
  // The format applies no transfer curve, so 0.5 is stored as 127.5 rounded to 128. RGBA order
  // puts red first.
  EXPECT_EQ(texels[1], 128);
  EXPECT_EQ(texels[2], 0);
  // A lost device is only a warning in the log: look at every line, not just errors.
  for (const auto& line : log.lines()) EXPECT_NE(line.level, sim_core::log::Level::Warn) << line.message;
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

// Looking for adapters probes backends this machine may lack (Vulkan, here): the library's
// reports of that belong in the log at DEBUG, and a normal start writes nothing to stderr.
TEST(RenderContextCreation, TheLibraryReportsGoToTheLogNotToStandardError) {
  LogCapture log;
  testing::StderrCapture capture;
  auto created = RenderContext::create_headless({8, 8, ColorFormat::Rgba8Unorm});
  // Finished before the first check, so the string holds only what was written during creation.
  const std::string written = capture.finish();
  ASSERT_TRUE(created.has_value()) << created.error().display_text();
  EXPECT_EQ(written, "");
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();

  std::vector<std::string> reports;
  for (const auto& line : log.lines()) {
    if (line.target != "sim_render::gpu" || line.message != "gpu library message") continue;
    EXPECT_EQ(line.level, sim_core::log::Level::Debug) << testing::field_value(line, "text");
    reports.push_back(testing::field_value(line, "text"));
  }
  // Only the presence of the loader matters, so it is closed at once. Where it exists there is
  // nothing to report; where it is absent, the library must have said so and the message must be
  // in the log.
  if (void* vulkan = dlopen("libvulkan.so.1", RTLD_LAZY | RTLD_LOCAL)) {
    dlclose(vulkan);
  } else {
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(),
                            [](const std::string& text) { return text.starts_with("Couldn't load Vulkan"); }))
        << "no report of the missing Vulkan loader among " << reports.size() << " library messages";
  }
}

TEST(GpuLibraryLog, ErrorsAreLoggedAsErrorsEverythingElseAtDebug) {
  LogCapture log;
  const std::string text = "Couldn't load Vulkan.\n    at operator() (BackendVk.cpp:358)\n\n";
  const struct {
    uint32_t kind;
    const char* name;
    sim_core::log::Level level;
  } cases[] = {{1, "verbose", sim_core::log::Level::Debug},
               {2, "info", sim_core::log::Level::Debug},
               {3, "warning", sim_core::log::Level::Debug},
               {4, "error", sim_core::log::Level::Error}};
  // The view carries an explicit length, so the text is passed with both of its trailing newlines.
  for (const auto& c : cases) log_library_message(c.kind, WGPUStringView{text.data(), text.size()});
  // Stops before the loop if a line is missing, since the loop pairs lines and cases by index.
  ASSERT_EQ(log.lines().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const LogCapture::Line& line = log.lines()[i];
    EXPECT_EQ(line.level, cases[i].level) << cases[i].name;
    EXPECT_EQ(line.target, "sim_render::gpu");
    EXPECT_EQ(line.message, "gpu library message");
    EXPECT_EQ(testing::field_value(line, "kind"), cases[i].name);
    // Newlines at the end are trimmed, while the one inside the text stays.
    EXPECT_EQ(testing::field_value(line, "text"), "Couldn't load Vulkan.\n    at operator() (BackendVk.cpp:358)");
  }
}

}  // namespace
}  // namespace sim_render::gpu
