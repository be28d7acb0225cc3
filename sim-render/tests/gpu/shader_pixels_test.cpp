// Each of the four WGSL programs drawn through its real pipeline into a texture that is
// read back and compared with the same formulas computed here in double precision.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gpu_test_support.h"
#include "render_internals.h"
#include "sim_render/gpu/render_context.h"

namespace sim_render::gpu {
namespace {

using testing::DrawCall;
using testing::linear_to_srgb;
using testing::LogCapture;
using testing::srgb_to_linear;
using testing::to_byte;

using Rgb = std::array<double, 3>;
using Rgba8 = std::array<int, 4>;

constexpr int kTolerance = 2;  // 8-bit steps: quantisation and GPU float precision

// Matches the vertex layout of the labels pipeline. The structs are uploaded as raw bytes, so
// field order and types must change together with that layout.
struct LabelVertex {
  float pos[2];
  float uv[2];
  float alpha;
  uint32_t style;
};
// 8 + 8 + 4 + 4 bytes. Padding or a changed field stops the build here instead of shifting the
// attributes of later vertices.
static_assert(sizeof(LabelVertex) == 24);

// Vertex of the toolbox pipeline, uploaded as raw bytes like LabelVertex. The shape code selects
// what is drawn, and local runs from -1 to 1 across the quad.
struct ToolboxVertex {
  float pos[2];
  float local[2];
  float color[4];
  float params[4];
  uint32_t shape;
  uint32_t unused;
};
// 8 + 8 + 16 + 16 + 4 + 4 bytes; the unused field is part of the stride and cannot be dropped on
// this side alone.
static_assert(sizeof(ToolboxVertex) == 56);

std::optional<RenderContext> make_context(uint32_t width, uint32_t height, ColorFormat format) {
  auto created = RenderContext::create_headless({width, height, format});
  if (!created) {
    // ASSERT macros need a function returning void, so the failure is recorded here and an empty
    // optional returned. Callers must assert has_value() before using the context.
    ADD_FAILURE() << created.error().display_text();
    return std::nullopt;
  }
  return std::move(*created);
}

// The texel at (x, y) as red, green, blue, alpha whatever the texture's channel order.
Rgba8 texel(const std::vector<uint8_t>& texels, uint32_t width, uint32_t x, uint32_t y, bool bgra) {
  // Rows are tightly packed at four bytes per texel. With width 64, texel (1, 2) starts at byte (2
  // * 64 + 1) * 4 = 516.
  const uint8_t* t = texels.data() + (size_t{y} * width + x) * 4;
  return bgra ? Rgba8{t[2], t[1], t[0], t[3]} : Rgba8{t[0], t[1], t[2], t[3]};
}

::testing::AssertionResult near(const Rgba8& actual, const Rgba8& expected) {
  for (size_t i = 0; i < 4; ++i) {
    // Each channel is judged separately, alpha included: a difference of 2 passes and 3 fails. The
    // message prints both colours in full, whichever channel failed first.
    if (std::abs(actual[i] - expected[i]) > kTolerance) {
      return ::testing::AssertionFailure()
             << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3] << ") expected ("
             << expected[0] << ", " << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

Rgba8 opaque_bytes(const Rgb& unit) { return {to_byte(unit[0]), to_byte(unit[1]), to_byte(unit[2]), 255}; }

// ---- Grid -------------------------------------------------------------------------------

// The grid fragment colour (linear) for an sRGB vertex colour at a height depth_t.
Rgb grid_fragment(const Rgb& srgb, double depth_t) {
  // The tint slides linearly from near_tint at depth_t 0 to far_tint at 1. Halfway, the factors
  // are 0.975, 0.985 and 1.0, so distance takes away red first.
  const Rgb near_tint{1.03, 1.02, 1.0};
  const Rgb far_tint{0.92, 0.95, 1.0};
  // Squaring keeps the haze out of the near rows: depth_t 0.5 gives haze_t 0.25 and a fog share of
  // 0.04, against 0.16 at the top.
  const double haze_t = depth_t * depth_t;
  const double haze = haze_t * 0.16;
  Rgb lit{};
  for (size_t i = 0; i < 3; ++i)
    lit[i] = srgb_to_linear(srgb[i]) * (near_tint[i] + (far_tint[i] - near_tint[i]) * depth_t);
  // The weights add up to 1, so a grey colour keeps its value and the desaturation below leaves it
  // unchanged.
  const double grey = lit[0] * 0.2126 + lit[1] * 0.7152 + lit[2] * 0.0722;
  const Rgb fog{srgb_to_linear(0.17), srgb_to_linear(0.24), srgb_to_linear(0.29)};
  Rgb out{};
  for (size_t i = 0; i < 3; ++i) {
    // Up to a tenth of the colour moves toward its own grey before the fog is mixed in. Both steps
    // work on linear values, which is why the fog colour was converted above.
    const double desaturated = lit[i] * (1.0 - haze_t * 0.10) + grey * haze_t * 0.10;
    out[i] = desaturated * (1.0 - haze) + fog[i] * haze;
  }
  return out;
}

// Draws the whole clip square in one colour through the grid pipeline with an identity
// view and returns the resolved Rgba8Unorm texels. The tilt keeps the rows at their
// heights, so a pixel row's depth_t is its clip-space height mapped to 0..1.
std::vector<uint8_t> draw_grid_square(RenderContext::State& s, const GridPipeline& grid, uint32_t sample_count,
                                      uint32_t width, uint32_t height, const Rgb& color) {
  const DeviceContext context = s.context();
  const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  wgpuQueueWriteBuffer(context.queue, grid.view_uniform.get(), 0, identity.data(), sizeof(identity));
  const float r = static_cast<float>(color[0]), g = static_cast<float>(color[1]), b = static_cast<float>(color[2]);
  // Two triangles of three vertices. Each vertex is six floats: x, y, the three colour channels
  // and a final 1. That makes 36 floats, and the draw call's count of 6 has to agree.
  const std::array<float, 36> square{-1, 1, r, g, b, 1, 1, 1,  r, g, b, 1, 1,  -1, r, g, b, 1,
                                     -1, 1, r, g, b, 1, 1, -1, r, g, b, 1, -1, -1, r, g, b, 1};
  VertexBufferPool pool("grid_fill_vertices");
  auto buffer = pool.upload(context, square.data(), sizeof(square));
  EXPECT_TRUE(buffer.has_value());

  Handle<WGPUTexture> resolved =
      testing::create_readable_texture(context.device, width, height, WGPUTextureFormat_RGBA8Unorm, 1);
  Handle<WGPUTextureView> resolved_view = create_default_view(resolved.get());
  Handle<WGPUTexture> multisampled;
  Handle<WGPUTextureView> multisampled_view;
  // A pipeline can only draw into attachments of its own sample count, and a multisampled texture
  // cannot be copied to a buffer. With several samples the pass therefore draws into an extra
  // texture and resolves into the readable one.
  if (sample_count > 1) {
    multisampled =
        testing::create_readable_texture(context.device, width, height, WGPUTextureFormat_RGBA8Unorm, sample_count);
    multisampled_view = create_default_view(multisampled.get());
  }
  const DrawCall draw{grid.pipeline.get(), grid.bind_group.get(), *buffer, 6};
  if (sample_count > 1) {
    testing::render_pass(context, multisampled_view.get(), resolved_view.get(), {0, 0, 0, 0}, {draw});
  } else {
    // With one sample there is nothing to resolve, so the readable texture is the attachment
    // itself.
    testing::render_pass(context, resolved_view.get(), nullptr, {0, 0, 0, 0}, {draw});
  }
  return testing::read_texture(context, resolved.get(), width, height);
}

void expect_grid_rows(const std::vector<uint8_t>& texels, uint32_t width, uint32_t height, const Rgb& color) {
  // The square has one colour and the expected shading depends on height alone, so one column
  // stands for the row.
  const uint32_t column = width / 2;
  for (uint32_t row = 0; row < height; ++row) {
    // Height at the pixel's centre, with row 0 at the top. For 48 rows, row 0 gives clip_y 0.979
    // and depth_t 0.990, and row 47 gives -0.979 and 0.010.
    const double clip_y = 1.0 - (row + 0.5) * 2.0 / height;
    const double depth_t = std::clamp(clip_y * 0.5 + 0.5, 0.0, 1.0);
    // draw_grid_square resolves into Rgba8Unorm whatever format the context has, so the bytes are
    // read in red-first order.
    EXPECT_TRUE(near(texel(texels, width, column, row, false), opaque_bytes(grid_fragment(color, depth_t))))
        << "row " << row;
  }
}

TEST(GridShader, TintsAndHazesByHeightIntoTheMultisampledScene) {
  // Declared before the context, so it exists while the context and pipelines are created and is
  // destroyed after them.
  LogCapture log;
  std::optional<RenderContext> context = make_context(64, 48, ColorFormat::Bgra8Unorm);
  ASSERT_TRUE(context.has_value());
  RenderContext::State& s = context->state();
  // Four samples, as on a GPU (a software rasteriser's context draws one).
  auto pipelines = surface::create_pipelines(s.context(), s.config.format, 4, s.screen_space);
  ASSERT_TRUE(pipelines.has_value()) << pipelines.error().display_text();
  const Rgb color{0.6, 0.3, 0.8};
  const auto texels = draw_grid_square(s, pipelines->grid, 4, 64, 48, color);
  expect_grid_rows(texels, 64, 48, color);
  // Far rows (top) drift toward the fog; the haze is strongest at the top.
  EXPECT_NE(texel(texels, 64, 32, 0, false), texel(texels, 64, 32, 47, false));
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

TEST(GridShader, WithOneSampleThePipelineDrawsSingleSampledRgba8) {
  LogCapture log;
  std::optional<RenderContext> context = make_context(32, 32, ColorFormat::Bgra8Unorm);
  ASSERT_TRUE(context.has_value());
  RenderContext::State& s = context->state();
  // The sample count is passed explicitly and must equal the one given to draw_grid_square, or
  // pipeline and attachment would not match.
  auto pipelines = surface::create_pipelines(s.context(), s.config.format, 1, s.screen_space);
  ASSERT_TRUE(pipelines.has_value()) << pipelines.error().display_text();
  const Rgb color{0.2, 0.9, 0.4};
  expect_grid_rows(draw_grid_square(s, pipelines->grid, 1, 32, 32, color), 32, 32, color);
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

// ---- Screen effect ----------------------------------------------------------------------

double smoothstep(double edge0, double edge1, double x) {
  // The two edges must differ, as their distance is the divisor. Outside them t stays at 0 or 1.
  // With edges 0 and 0.92, x = 0.46 gives t = 0.5 and a result of 0.5.
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// The screen effect's output (sRGB-encoded) at pixel (x, y) of a scene of one colour.
Rgb screen_effect_pixel(const Rgb& scene, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  // Positions are taken at pixel centres, as the fragment shader receives them; the half pixel
  // also decides the phase of both sine patterns below.
  const double u = (x + 0.5) / width;
  const double v = (y + 0.5) / height;
  // At half-integer rows the sine is +1 or -1 in turn, so even rows keep a factor of 1.00 and odd
  // rows drop to 0.88.
  const double scanline = 0.94 + 0.06 * std::sin((y + 0.5) * 3.14159265);
  // 2.0943951 is a third of a full turn, so the mask repeats every three columns with factors of
  // about 0.997, 0.980 and 0.963.
  const double mask = 0.98 + 0.02 * std::sin((x + 0.5) * 2.0943951);
  // At the centre the product is 0.0625 * 18 = 1.125, clamped to 1, so the vignette is fully open.
  // At a corner it is close to 0, and the final factor falls to about 0.78.
  const double vignette = smoothstep(0.0, 0.92, std::clamp(u * (1 - u) * v * (1 - v) * 18.0, 0.0, 1.0));
  // The glow follows the brightest channel and is added after the scanline and mask, so they do
  // not dim it. A black scene gets none.
  const double brightness = std::max({scene[0], scene[1], scene[2]}) * 0.025;
  const Rgb tint{0.97, 1.01, 1.05};
  const Rgb glow{0.03, 0.06, 0.10};
  Rgb out{};
  for (size_t i = 0; i < 3; ++i) {
    const double c = scene[i] * tint[i] * scanline * mask + glow[i] * brightness;
    // The curve comes last, because the sums and products above hold for linear light only.
    out[i] = linear_to_srgb(c * (0.78 + 0.22 * vignette));
  }
  return out;
}

// Clears the scene target to one colour, runs the screen effect into the offscreen target
// and returns its texels.
std::vector<uint8_t> run_screen_effect(RenderContext& context, const WGPUColor& scene_color) {
  RenderContext::State& s = context.state();
  const DeviceContext device = s.context();
  // A pass without draw calls, run only for its clear, which gives the scene one known colour.
  testing::render_pass(device, s.scene.view.get(), nullptr, scene_color, {});
  // The uniform has to hold the target's size before the pass that reads it is submitted.
  s.screen_space.write(device.queue, static_cast<float>(s.config.width), static_cast<float>(s.config.height));
  // Three vertices without a vertex buffer: the vertex shader makes up the triangle's positions
  // itself.
  const DrawCall draw{s.screen_effect.pipeline.get(), s.screen_effect.bind_group.get(), nullptr, 3};
  testing::render_pass(device, s.offscreen.view.get(), nullptr, {0, 0, 0, 1}, {draw});
  return testing::read_texture(device, s.offscreen.texture.get(), s.config.width, s.config.height);
}

TEST(ScreenEffectShader, ShowsScanlinesMaskAndVignetteOverAUniformScene) {
  LogCapture log;
  constexpr uint32_t kW = 64, kH = 48;
  std::optional<RenderContext> context = make_context(kW, kH, ColorFormat::Bgra8Unorm);
  ASSERT_TRUE(context.has_value());
  // The expected bytes are sRGB-encoded by the formula, which fits only a target where the shader
  // does the encoding.
  ASSERT_TRUE(context->encode_output_srgb());
  const auto texels = run_screen_effect(*context, {0.5, 0.25, 0.75, 1.0});
  // The effect reads the scene after rounding, so the expectation starts there too: 0.5 * 255 =
  // 127.5 is stored as 128, 63.75 as 64 and 191.25 as 191.
  const Rgb stored{128 / 255.0, 64 / 255.0, 191 / 255.0};  // the clear colour as 8-bit texels
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      // ASSERT ends the test at the first wrong pixel; a broken shader would otherwise report
      // thousands.
      ASSERT_TRUE(near(texel(texels, kW, x, y, true), opaque_bytes(screen_effect_pixel(stored, x, y, kW, kH))))
          << "pixel " << x << ", " << y;
    }
  }
  // The vignette darkens the corners; odd rows sit in a scanline's trough.
  const int centre = texel(texels, kW, 31, 24, true)[1];
  // Rows 0 and kH - 2 are even like row 24, so the scanline factor is equal in all samples. The
  // mask is slightly brighter in the corner columns than in column 31, so the drop must come from
  // the vignette.
  for (const auto& [x, y] : {std::pair{0u, 0u}, {kW - 1, 0u}, {0u, kH - 2}, {kW - 1, kH - 2}}) {
    EXPECT_GT(centre, texel(texels, kW, x, y, true)[1] + 10) << x << ", " << y;
  }
  // Neighbouring rows in one column share the mask and nearly the vignette, which leaves the
  // scanline factors of 1.00 and 0.88 to compare.
  EXPECT_GT(texel(texels, kW, 31, 24, true)[1], texel(texels, kW, 31, 25, true)[1] + 5);
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

TEST(ScreenEffectShader, OnAnSrgbTargetWritesLinearAndTheTextureEncodesTheSame) {
  LogCapture log;
  constexpr uint32_t kW = 24, kH = 16;
  std::optional<RenderContext> srgb = make_context(kW, kH, ColorFormat::Rgba8UnormSrgb);
  ASSERT_TRUE(srgb.has_value());
  std::optional<RenderContext> linear = make_context(kW, kH, ColorFormat::Rgba8Unorm);
  ASSERT_TRUE(linear.has_value());
  // The comparison means something only if the two contexts encode in different places: the
  // texture in one, the shader in the other.
  ASSERT_FALSE(srgb->encode_output_srgb());
  ASSERT_TRUE(linear->encode_output_srgb());
  const auto from_srgb = run_screen_effect(*srgb, {0.3, 0.6, 0.1, 1.0});
  const auto from_linear = run_screen_effect(*linear, {0.3, 0.6, 0.1, 1.0});
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      // Both formats store red first, so the texels compare channel by channel. Encoding twice or
      // not at all on one side would show as a brightness difference.
      ASSERT_TRUE(near(texel(from_srgb, kW, x, y, false), texel(from_linear, kW, x, y, false)))
          << "pixel " << x << ", " << y;
    }
  }
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

// ---- Toolbox ----------------------------------------------------------------------------

void push_toolbox_quad(std::vector<ToolboxVertex>& out, float x0, float size, uint32_t shape,
                       const std::array<float, 4>& params, const std::array<float, 4>& color) {
  // Pairs a pixel position with a local one. Interpolated over the quad, the local position tells
  // the shader where inside the shape a fragment lies.
  const auto vertex = [&](float x, float y, float lx, float ly) {
    return ToolboxVertex{
        {x, y}, {lx, ly}, {color[0], color[1], color[2], color[3]}, {params[0], params[1], params[2], params[3]},
        shape,  0};
  };
  const float x1 = x0 + size;
  // Two triangles sharing the diagonal from the top left to the bottom right corner, with corners
  // repeated because there is no index buffer.
  out.push_back(vertex(x0, 0, -1, -1));
  out.push_back(vertex(x1, 0, 1, -1));
  out.push_back(vertex(x1, size, 1, 1));
  out.push_back(vertex(x0, 0, -1, -1));
  out.push_back(vertex(x1, size, 1, 1));
  out.push_back(vertex(x0, size, -1, 1));
}

TEST(ToolboxShader, DrawsPillRoundedBoxAndRingAndNothingForOtherShapeCodes) {
  LogCapture log;
  constexpr uint32_t kQuad = 32, kW = 5 * kQuad, kH = kQuad;
  std::optional<RenderContext> context = make_context(kW, kH, ColorFormat::Bgra8Unorm);
  ASSERT_TRUE(context.has_value());
  RenderContext::State& s = context->state();
  const DeviceContext device = s.context();
  // Sets the projection to the target's size, so the vertex positions are plain pixels. The five
  // quads then fill the 160 x 32 target side by side.
  s.screen_space.write(device.queue, kW, kH);

  // Three different channel values reveal a swapped order; 0.5 and 0.25 should come back as 128
  // and 64.
  const std::array<float, 4> color{1.0f, 0.5f, 0.25f, 1.0f};
  std::vector<ToolboxVertex> vertices;
  push_toolbox_quad(vertices, 0 * kQuad, kQuad, 0, {1.0f, 1.0f, 0, 0}, color);        // pill: a circle
  push_toolbox_quad(vertices, 1 * kQuad, kQuad, 1, {0.2f, 1.0f, 1.0f, 0}, color);     // rounded box
  push_toolbox_quad(vertices, 2 * kQuad, kQuad, 3, {0.3f, 0.5f, 1.0f, 1.0f}, color);  // ring
  push_toolbox_quad(vertices, 3 * kQuad, kQuad, 2, {0.2f, 1.0f, 1.0f, 1.0f}, color);  // no shape 2
  push_toolbox_quad(vertices, 4 * kQuad, kQuad, 7, {0.2f, 1.0f, 1.0f, 1.0f}, color);  // unknown code
  auto buffer = s.pipelines.toolbox.vertices.upload(device, std::span<const ToolboxVertex>(vertices));
  ASSERT_TRUE(buffer.has_value());
  const DrawCall draw{s.pipelines.toolbox.pipeline.get(), s.pipelines.toolbox.bind_group.get(), *buffer,
                      static_cast<uint32_t>(vertices.size())};
  // Cleared to transparent black, so a pixel that no shape covers reads back as four zeros.
  testing::render_pass(device, s.offscreen.view.get(), nullptr, {0, 0, 0, 0}, {draw});
  const auto texels = testing::read_texture(device, s.offscreen.texture.get(), kW, kH);

  // Encoded for the non-sRGB target, the colour comes back as given.
  const Rgba8 drawn{255, 128, 64, 255};
  const Rgba8 empty{0, 0, 0, 0};
  const uint32_t mid = kQuad / 2;
  EXPECT_TRUE(near(texel(texels, kW, mid, mid, true), drawn));              // pill centre
  // The centre of pixel (1, 1) is at local (-0.906, -0.906), about 1.28 from the middle and so
  // beyond a circle of radius 1.
  EXPECT_TRUE(near(texel(texels, kW, 1, 1, true), empty));                  // outside the circle
  EXPECT_TRUE(near(texel(texels, kW, kQuad + mid, mid, true), drawn));      // box centre
  EXPECT_TRUE(near(texel(texels, kW, 2 * kQuad + mid, mid, true), empty));  // ring hole
  // Row 28 is at local 0.781, on the ring, while the middle row above is at 0.031, inside the
  // hole.
  EXPECT_TRUE(near(texel(texels, kW, 2 * kQuad + mid, 28, true), drawn));   // ring band
  // Scans the last two quads together, columns 96 to 159. Their parameters resemble those of the
  // visible shapes, so only the shape code can keep them empty.
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 3 * kQuad; x < kW; ++x) {
      ASSERT_TRUE(near(texel(texels, kW, x, y, true), empty)) << "pixel " << x << ", " << y;
    }
  }
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

// ---- Labels -----------------------------------------------------------------------------

void push_label_quad(std::vector<LabelVertex>& out, float x0, float size, float u, uint32_t style) {
  // The same texture coordinate goes to all vertices of a quad, so the whole quad samples a single
  // atlas point and has uniform coverage.
  const auto vertex = [&](float x, float y) { return LabelVertex{{x, y}, {u, u}, 1.0f, style}; };
  const float x1 = x0 + size;
  out.push_back(vertex(x0, 0));
  out.push_back(vertex(x1, 0));
  out.push_back(vertex(x1, size));
  out.push_back(vertex(x0, 0));
  out.push_back(vertex(x1, size));
  out.push_back(vertex(x0, size));
}

TEST(LabelsShader, ColoursComeFromTheStyleAndCoverageFromTheAtlas) {
  LogCapture log;
  constexpr uint32_t kQuad = 16;
  // 9 lies outside the run of styles 0 to 5 and checks the fallback for an unknown code.
  const std::vector<uint32_t> styles{0, 1, 2, 3, 4, 5, 9};
  // One quad more than there are styles: the last one samples an uncovered part of the atlas.
  // Eight quads of 16 pixels make the target 128 wide.
  const uint32_t kW = kQuad * static_cast<uint32_t>(styles.size() + 1), kH = kQuad;
  std::optional<RenderContext> context = make_context(kW, kH, ColorFormat::Bgra8Unorm);
  ASSERT_TRUE(context.has_value());
  RenderContext::State& s = context->state();
  const DeviceContext device = s.context();
  s.screen_space.write(device.queue, static_cast<float>(kW), kH);

  // Full coverage in a 16 x 16 corner of the atlas; the rest stays transparent.
  const std::vector<uint8_t> block(16 * 16 * 4, 255);
  const WGPUTexelCopyTextureInfo destination{
      s.pipelines.labels.atlas_texture.get(), 0, {0, 0, 0}, WGPUTextureAspect_All};
  // 64 bytes per row, tightly packed. Queue writes are exempt from the 256-byte row alignment that
  // WebGPU requires for copies between buffers and textures.
  const WGPUTexelCopyBufferLayout layout{0, 16 * 4, 16};
  const WGPUExtent3D extent{16, 16, 1};
  wgpuQueueWriteTexture(device.queue, &destination, block.data(), block.size(), &layout, &extent);

  std::vector<LabelVertex> vertices;
  // Eight texels into the 16-texel block, far enough from its edges that filtering mixes in only
  // covered neighbours.
  const float covered = 8.0f / 2048.0f;
  for (size_t i = 0; i < styles.size(); ++i) {
    push_label_quad(vertices, static_cast<float>(i * kQuad), kQuad, covered, styles[i]);
  }
  // Texel 1000 lies far outside the block. Style 2 is opaque white where covered, so stray
  // coverage would stand out against the cleared target.
  push_label_quad(vertices, static_cast<float>(styles.size() * kQuad), kQuad, 1000.0f / 2048.0f, 2);
  auto buffer = s.pipelines.labels.vertices.upload(device, std::span<const LabelVertex>(vertices));
  ASSERT_TRUE(buffer.has_value());
  const DrawCall draw{s.pipelines.labels.pipeline.get(), s.pipelines.labels.bind_group.get(), *buffer,
                      static_cast<uint32_t>(vertices.size())};
  testing::render_pass(device, s.offscreen.view.get(), nullptr, {0, 0, 0, 0}, {draw});
  const auto texels = testing::read_texture(device, s.offscreen.texture.get(), kW, kH);

  const Rgba8 text{232, 237, 242, 255};
  // In the order of styles: 0, 1, 5 and the unknown 9 share the text colour, while 2, 3 and 4 have
  // their own. The two lists must be extended together.
  const std::vector<Rgba8> expected{text, text, {255, 255, 255, 255}, {21, 29, 38, 255}, {10, 132, 255, 255},
                                    text, text};
  for (size_t i = 0; i < styles.size(); ++i) {
    // Samples the middle of each quad, away from its borders: style index 3 is read at x = 3 * 16
    // + 8 = 56.
    EXPECT_TRUE(near(texel(texels, kW, static_cast<uint32_t>(i * kQuad + 8), 8, true), expected[i]))
        << "style " << styles[i];
  }
  // Where the atlas holds no coverage nothing is drawn, whatever the style.
  EXPECT_TRUE(near(texel(texels, kW, static_cast<uint32_t>(styles.size() * kQuad + 8), 8, true), {0, 0, 0, 0}));
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

}  // namespace
}  // namespace sim_render::gpu
