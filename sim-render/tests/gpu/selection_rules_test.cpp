// The GPU layer's choices that need no GPU: surface format and alpha mode, scene sample
// count, resize sizes, the adapter request sequence, error texts, buffer growth and the
// screen projection.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "render_internals.h"
#include "sim_render/gpu/render_error.h"

namespace sim_render::gpu {
namespace {

// One offered list and the format expected from it. encode_in_shader is true where the chosen
// format is not sRGB: such a target stores what the shader writes, so the shader itself must apply
// the sRGB curve.
struct FormatCase {
  const char* name;
  std::vector<WGPUTextureFormat> offered;
  WGPUTextureFormat chosen;
  bool encode_in_shader;
};

TEST(SurfaceFormatChoice, FollowsTheListOrderAndPrefersLinearEightBitFormats) {
  // The cases separate three rules. A linear 8-bit format wins even when listed later, as
  // BGRA8Unorm does after RGBA16Float; without one, the first format that is not sRGB is taken,
  // here RGB10A2Unorm from second place; a list of sRGB formats alone yields its first entry.
  const std::vector<FormatCase> cases{
      {"srgb listed first",
       {WGPUTextureFormat_BGRA8UnormSrgb, WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_RGBA8Unorm},
       WGPUTextureFormat_BGRA8Unorm,
       true},
      {"rgba before bgra",
       {WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_BGRA8Unorm},
       WGPUTextureFormat_RGBA8Unorm,
       true},
      {"preferred beats an earlier linear format",
       {WGPUTextureFormat_RGBA16Float, WGPUTextureFormat_BGRA8Unorm},
       WGPUTextureFormat_BGRA8Unorm,
       true},
      {"first non-sRGB when no preferred one",
       {WGPUTextureFormat_BGRA8UnormSrgb, WGPUTextureFormat_RGB10A2Unorm, WGPUTextureFormat_RGBA16Float},
       WGPUTextureFormat_RGB10A2Unorm,
       true},
      {"only sRGB formats",
       {WGPUTextureFormat_RGBA8UnormSrgb, WGPUTextureFormat_BGRA8UnormSrgb},
       WGPUTextureFormat_RGBA8UnormSrgb,
       false},
  };
  for (const FormatCase& c : cases) {
    // The expectations below are shared by the whole table, so the trace is what tells which case
    // failed.
    SCOPED_TRACE(c.name);
    const WGPUTextureFormat chosen = resize::choose_surface_format(c.offered);
    EXPECT_EQ(chosen, c.chosen);
    // The sRGB test runs on the format actually returned, so the choice and the encoding flag are
    // checked as a pair.
    EXPECT_EQ(!resize::is_srgb_format(chosen), c.encode_in_shader);
  }
}

TEST(SurfaceAlphaModeChoice, TakesTheFirstListed) {
  const std::array modes{WGPUCompositeAlphaMode_Premultiplied, WGPUCompositeAlphaMode_Opaque};
  EXPECT_EQ(resize::choose_alpha_mode(modes), WGPUCompositeAlphaMode_Premultiplied);
}

TEST(SceneSampleCount, PrefersFourThenTwoThenOne) {
  EXPECT_EQ(choose_scene_sample_count({.x2 = true, .x4 = true}), 4u);
  // Four samples do not depend on two being supported as well.
  EXPECT_EQ(choose_scene_sample_count({.x2 = false, .x4 = true}), 4u);
  EXPECT_EQ(choose_scene_sample_count({.x2 = true, .x4 = false}), 2u);
  EXPECT_EQ(choose_scene_sample_count({.x2 = false, .x4 = false}), 1u);
  // Every WebGPU adapter multisamples Rgba8Unorm four times.
  EXPECT_EQ(choose_scene_sample_count(rgba8unorm_sample_counts(nullptr)), 4u);
  // A software rasteriser draws one sample whatever it supports.
  EXPECT_EQ(choose_scene_sample_count({.x2 = true, .x4 = true}, true), 1u);
}

TEST(SceneSampleCount, KnowsSoftwareRasterisersByTypeOrName) {
  EXPECT_TRUE(adapter::is_software_rasterizer(WGPUAdapterType_CPU, "anything"));
  // An adapter of unknown type is judged by its name alone. The software name may sit anywhere in
  // the text, with version or vendor words around it.
  EXPECT_TRUE(adapter::is_software_rasterizer(WGPUAdapterType_Unknown, "llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(adapter::is_software_rasterizer(WGPUAdapterType_Unknown, "Mesa softpipe"));
  EXPECT_TRUE(adapter::is_software_rasterizer(WGPUAdapterType_Unknown, "SwiftShader Device (Subzero)"));
  EXPECT_FALSE(adapter::is_software_rasterizer(WGPUAdapterType_DiscreteGPU, "AMD Radeon RX 6600 (RADV NAVI23)"));
  // "Mesa" must not count by itself: it appears both in this hardware name and in the softpipe
  // name above.
  EXPECT_FALSE(adapter::is_software_rasterizer(WGPUAdapterType_IntegratedGPU, "Mesa Intel(R) UHD Graphics 620"));
  // Unknown type and empty name give no evidence of software, so the adapter is treated as
  // hardware and keeps multisampling.
  EXPECT_FALSE(adapter::is_software_rasterizer(WGPUAdapterType_Unknown, ""));
}

TEST(ResizeRules, ClampsToOnePixelAndComparesWithTheConfiguredSize) {
  EXPECT_EQ(resize::clamped_size(0, 0), (SurfaceSize{1, 1}));
  // Width and height are clamped separately: a zero width becomes 1 while the height of 720 stays.
  EXPECT_EQ(resize::clamped_size(0, 720), (SurfaceSize{1, 720}));
  EXPECT_EQ(resize::clamped_size(1280, 720), (SurfaceSize{1280, 720}));

  SurfaceConfig one_pixel;
  one_pixel.width = 1;
  one_pixel.height = 1;
  EXPECT_TRUE(resize::resize_is_noop(one_pixel, 1, 1));
  // The configuration holds the clamped size, so 0 x 0 asks again.
  EXPECT_FALSE(resize::resize_is_noop(one_pixel, 0, 0));
  // A difference in one dimension is enough to need a new configuration.
  EXPECT_FALSE(resize::resize_is_noop(one_pixel, 1, 2));
}

TEST(AdapterRequestSequence, TriesTheSurfaceFirstThenAnyAdapterThenCompatibilityOnOpenGLES) {
  using adapter::AdapterRequest;
  const auto core = WGPUFeatureLevel_Core;
  const auto compat = WGPUFeatureLevel_Compatibility;
  const auto any = WGPUBackendType_Undefined;
  const auto gles = WGPUBackendType_OpenGLES;
  // The whole vector is compared, so order and length both matter. The eight entries are two
  // feature levels, times the surface constraint on or off, times the second flag, which flips
  // fastest. Dropping the constraint comes before lowering the feature level.
  const std::vector<AdapterRequest> with_surface{
      {true, false, core, any},     {true, true, core, any},     {false, false, core, any},
      {false, true, core, any},     {true, false, compat, gles}, {true, true, compat, gles},
      {false, false, compat, gles}, {false, true, compat, gles},
  };
  EXPECT_EQ(adapter::adapter_request_sequence(true), with_surface);
  // Without a surface, the entries whose first flag is true fall away and the other four keep
  // their relative order.
  const std::vector<AdapterRequest> without_surface{
      {false, false, core, any}, {false, true, core, any}, {false, false, compat, gles}, {false, true, compat, gles}};
  EXPECT_EQ(adapter::adapter_request_sequence(false), without_surface);
}

// Each request of the sequence answered from a script: no adapter, or one of a backend.
std::optional<size_t> run_script(const std::vector<std::optional<WGPUBackendType>>& answers, size_t& requests_made) {
  // The sequence with a surface has eight requests, so a script needs an answer for each one that
  // may be asked; at() throws if it runs short.
  const auto sequence = adapter::adapter_request_sequence(true);
  // The counter is also the index of the next answer, so it restarts at zero to let one variable
  // serve several runs.
  requests_made = 0;
  return adapter::first_usable_request(sequence,
                                       [&](const adapter::AdapterRequest&) { return answers.at(requests_made++); });
}

TEST(AdapterSelection, TakesTheFirstDrawingAdapterAndStopsAsking) {
  const std::optional<WGPUBackendType> none;
  size_t requests = 0;
  // Only the request without the surface constraint finds an adapter: still accepted.
  EXPECT_EQ(run_script({none, none, WGPUBackendType_Vulkan, none, none, none, none, none}, requests), 2u);
  // Index 2 was accepted, so exactly three requests were made and the remaining answers were never
  // looked at.
  EXPECT_EQ(requests, 3u);
  // The no-op backend draws nothing: it counts as a failed request.
  EXPECT_EQ(
      run_script({WGPUBackendType_Null, none, WGPUBackendType_Null, none, none, none, WGPUBackendType_OpenGLES, none},
                 requests),
      6u);
  // With the no-op backend in all eight answers, the search runs to the end and reports no index
  // instead of settling for the last one.
  EXPECT_EQ(run_script(std::vector<std::optional<WGPUBackendType>>(8, WGPUBackendType_Null), requests), std::nullopt);
  EXPECT_EQ(requests, 8u);
}

TEST(RenderErrorText, NamesTheGpuInterfaceAndKeepsTheFixedTexts) {
  const std::vector<std::pair<RenderErrorKind, std::string>> cases{
      {RenderErrorKind::SurfaceCreation, "Dawn surface creation failed"},
      {RenderErrorKind::AdapterNotFound, "Dawn adapter not found"},
      {RenderErrorKind::MissingCanvas, "canvas element missing on web window"},
      {RenderErrorKind::RequestDevice, "Dawn device request failed"},
      {RenderErrorKind::SurfaceLost, "surface lost or outdated"},
      {RenderErrorKind::VertexUpload, "vertex buffer upload failed"},
  };
  for (const auto& [kind, text] : cases) {
    // Details from the GPU interface never leak into the fixed texts.
    EXPECT_EQ((RenderError{kind, "driver said no"}.display_text()), text);
  }
  // Shader compilation is the exception to the fixed texts: its detail is appended, because the
  // message is of little use without the shader name and position.
  EXPECT_EQ((RenderError{RenderErrorKind::ShaderCompilation, "grid_shader: 3:1: expected ';'"}.display_text()),
            "Dawn shader compilation failed: grid_shader: 3:1: expected ';'");
}

// Sizes that already are powers of two stay as they are, so 1024 gives 1024, while one byte more
// doubles it to 2048.
TEST(VertexBufferCapacity, IsTheNextPowerOfTwo) {
  EXPECT_EQ(vertex_buffer_capacity(1), 1u);
  EXPECT_EQ(vertex_buffer_capacity(24), 32u);
  EXPECT_EQ(vertex_buffer_capacity(1024), 1024u);
  EXPECT_EQ(vertex_buffer_capacity(1025), 2048u);
}

TEST(ScreenProjection, MapsTheTopLeftPixelCornerAndTheBottomRight) {
  const auto m = screen_projection(800.0f, 600.0f);
  const auto project = [&](float x, float y) {
    // The matrix is column-major: m[12] and m[13] hold the translation. This is its product with
    // (x, y, 0, 1), so the z column drops out.
    return std::array<float, 2>{m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]};
  };
  // Pixel y grows downwards and clip y upwards, so the origin lands at y = +1 and the bottom edge
  // at -1.
  EXPECT_EQ(project(0.0f, 0.0f), (std::array<float, 2>{-1.0f, 1.0f}));
  EXPECT_EQ(project(800.0f, 600.0f), (std::array<float, 2>{1.0f, -1.0f}));
  EXPECT_EQ(m[10], -1.0f);
  EXPECT_EQ(m[15], 1.0f);
}

}  // namespace
}  // namespace sim_render::gpu
