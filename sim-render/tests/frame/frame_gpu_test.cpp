// Whole frames drawn through encode_and_submit into the offscreen target of a headless
// context and read back: each checked pixel is compared with the grid shader, the blend,
// the screen effect and the toolbox shader computed here in double precision.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "gpu_test_support.h"
#include "render_internals.h"
#include "sim_core/camera/perspective.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/frame/encode.h"
#include "sim_render/grid/colors.h"
#include "sim_render/toolbox/layout.h"

namespace sim_render::frame {
namespace {

using gpu::ColorFormat;
using gpu::RenderContext;
using gpu::testing::linear_to_srgb;
using gpu::testing::LogCapture;
using gpu::testing::srgb_to_linear;
using sim_core::cell::Cell;
using sim_core::sim::SimState;
namespace cell = sim_core::cell;
namespace commands = sim_core::sim::commands;

using Rgb = std::array<double, 3>;
using Rgb8 = std::array<int, 3>;

constexpr uint32_t kW = 480;
constexpr uint32_t kH = 360;
constexpr int kTolerance = 3;  // 8-bit steps: quantisation between blends and GPU float precision

std::optional<RenderContext> make_context() {
  auto created = RenderContext::create_headless({kW, kH, ColorFormat::Bgra8Unorm});
  if (!created) {
    ADD_FAILURE() << created.error().display_text();
    return std::nullopt;
  }
  return std::move(*created);
}

// A horizontal metal trace through cells (-1, 0) .. (1, 0), stopped.
SimState small_board() {
  SimState sim;
  std::vector<sim_core::sim::Command> list;
  list.emplace_back(commands::ApplyEdits{{sim_core::board::edits::PaintMetalTrace{
      {{{-1, 0}, cell::kEast}, {{0, 0}, cell::kEast | cell::kWest}, {{1, 0}, cell::kWest}}}}});
  sim_core::sim::apply_commands(sim, std::move(list));
  return sim;
}

std::vector<uint8_t> read_frame(RenderContext& context) {
  RenderContext::State& s = context.state();
  return gpu::testing::read_texture(s.context(), s.offscreen.texture.get(), kW, kH);
}

Rgb8 pixel(const std::vector<uint8_t>& bgra, uint32_t x, uint32_t y) {
  const uint8_t* t = bgra.data() + (size_t{y} * kW + x) * 4;
  return {t[2], t[1], t[0]};
}

::testing::AssertionResult near(const Rgb8& actual, const Rgb8& expected) {
  for (size_t i = 0; i < 3; ++i) {
    if (std::abs(actual[i] - expected[i]) > kTolerance) {
      return ::testing::AssertionFailure()
             << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") expected (" << expected[0] << ", "
             << expected[1] << ", " << expected[2] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

double quantised(double unit) { return gpu::testing::to_byte(unit) / 255.0; }

Rgb srgb_of(const grid::Rgba& c) { return {c.r, c.g, c.b}; }

// The grid fragment (linear) of an sRGB colour at height depth_t (0 bottom, 1 top).
Rgb grid_fragment(const Rgb& srgb, double depth_t) {
  const Rgb near_tint{1.03, 1.02, 1.0};
  const Rgb far_tint{0.92, 0.95, 1.0};
  const double haze_t = depth_t * depth_t;
  const double haze = haze_t * 0.16;
  Rgb lit{};
  for (size_t i = 0; i < 3; ++i) {
    lit[i] = srgb_to_linear(srgb[i]) * (near_tint[i] + (far_tint[i] - near_tint[i]) * depth_t);
  }
  const double grey = lit[0] * 0.2126 + lit[1] * 0.7152 + lit[2] * 0.0722;
  const Rgb fog{srgb_to_linear(0.17), srgb_to_linear(0.24), srgb_to_linear(0.29)};
  Rgb out{};
  for (size_t i = 0; i < 3; ++i) {
    const double desaturated = lit[i] * (1.0 - haze_t * 0.10) + grey * haze_t * 0.10;
    out[i] = desaturated * (1.0 - haze) + fog[i] * haze;
  }
  return out;
}

// Layers drawn over one scene pixel (the board pipeline blends in the linear scene,
// which stores 8 bits after every draw).
Rgb scene_pixel(const std::vector<grid::Rgba>& layers, uint32_t y) {
  const double depth_t = 1.0 - (y + 0.5) / kH;       // the pixel row's height in the view
  Rgb scene{0.010960094, 0.019382362, 0.030713445};  // cleared
  for (double& c : scene) c = quantised(c);
  for (const grid::Rgba& layer : layers) {
    const Rgb fragment = grid_fragment(srgb_of(layer), depth_t);
    for (size_t i = 0; i < 3; ++i) scene[i] = quantised(fragment[i] * layer.a + scene[i] * (1.0 - layer.a));
  }
  return scene;
}

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// The screen effect's sRGB output at pixel (x, y) for a scene that is uniform around it.
Rgb screen_effect(const Rgb& scene, uint32_t x, uint32_t y) {
  const double u = (x + 0.5) / kW;
  const double v = (y + 0.5) / kH;
  const double scanline = 0.94 + 0.06 * std::sin((y + 0.5) * 3.14159265);
  const double mask = 0.98 + 0.02 * std::sin((x + 0.5) * 2.0943951);
  const double vignette = smoothstep(0.0, 0.92, std::clamp(u * (1 - u) * v * (1 - v) * 18.0, 0.0, 1.0));
  const double brightness = std::max({scene[0], scene[1], scene[2]}) * 0.025;
  const Rgb tint{0.97, 1.01, 1.05};
  const Rgb glow{0.03, 0.06, 0.10};
  Rgb out{};
  for (size_t i = 0; i < 3; ++i) {
    const double c = scene[i] * tint[i] * scanline * mask + glow[i] * brightness;
    out[i] = linear_to_srgb(c * (0.78 + 0.22 * vignette));
  }
  return out;
}

Rgb8 bytes(const Rgb& unit) {
  return {gpu::testing::to_byte(unit[0]), gpu::testing::to_byte(unit[1]), gpu::testing::to_byte(unit[2])};
}

// What the window shows at (x, y) when the board pixel there is made of `layers`.
Rgb8 shown(const std::vector<grid::Rgba>& layers, uint32_t x, uint32_t y) {
  return bytes(screen_effect(scene_pixel(layers, y), x, y));
}

// The pixel holding the centre of a cell as the tilted camera projects it.
std::array<uint32_t, 2> cell_centre_pixel(const sim_core::camera::Camera& camera, Cell c) {
  const sim_core::camera::Vec2 p = sim_core::camera::perspective::project_world_to_screen(
      camera, kW, kH, 2.0f * static_cast<float>(c.x), 2.0f * static_cast<float>(c.y));
  return {static_cast<uint32_t>(std::floor(p.x)), static_cast<uint32_t>(std::floor(p.y))};
}

// The board layers at the centre of the stopped metal cell (0, 0): background, the metal
// shadow, the metal.
std::vector<grid::Rgba> metal_centre_layers() {
  return {grid::background_color({0, 0}), grid::colors::kBridgeShadow, grid::colors::kMetal};
}

void expect_board(const std::vector<uint8_t>& frame, const sim_core::camera::Camera& camera) {
  const auto [mx, my] = cell_centre_pixel(camera, {0, 0});
  EXPECT_TRUE(near(pixel(frame, mx, my), shown(metal_centre_layers(), mx, my))) << "metal cell centre";
  // Two neighbouring empty cells show the two checkerboard shades.
  const auto [ax, ay] = cell_centre_pixel(camera, {0, 1});
  const auto [bx, by] = cell_centre_pixel(camera, {1, 1});
  const Rgb8 a = pixel(frame, ax, ay);
  const Rgb8 b = pixel(frame, bx, by);
  EXPECT_TRUE(near(a, shown({grid::background_color({0, 1})}, ax, ay))) << "cell (0, 1)";
  EXPECT_TRUE(near(b, shown({grid::background_color({1, 1})}, bx, by))) << "cell (1, 1)";
  EXPECT_GT(std::abs(a[2] - b[2]), 2 * kTolerance) << "the checkerboard shades differ";
}

TEST(HeadlessFrame, DrawsTheBoardThroughTheScreenEffectWithTheToolboxOnTop) {
  LogCapture log;
  std::optional<RenderContext> context = make_context();
  ASSERT_TRUE(context.has_value());
  // The multisampled scene a GPU draws, also where the context chose one sample (a
  // software rasteriser).
  RenderContext::State& s = context->state();
  s.sample_count = 4;
  s.msaa.resize(s.device.get(), kW, kH, 4);
  auto pipelines = gpu::surface::create_pipelines(s.context(), s.config.format, 4, s.screen_space);
  ASSERT_TRUE(pipelines.has_value()) << pipelines.error().display_text();
  s.replace_pipelines(std::move(*pipelines));
  ASSERT_TRUE(s.msaa.view);
  const SimState sim = small_board();
  sim_core::camera::Camera camera = sim.camera;
  FrameInput input{.scene = {sim, camera}};

  auto outcome = encode_and_submit_headless(*context, input);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().display_text();
  EXPECT_EQ(*outcome, FrameOutcome::Presented);
  const std::vector<uint8_t> first = read_frame(*context);
  expect_board(first, camera);

  // The bar of the toolbox, above its slots, in its panel colour.
  const toolbox::ToolboxLayout layout = toolbox::layout::toolbox_layout_with_density(kW, kH, 1.0f);
  const auto bar_x = static_cast<uint32_t>(layout.bar.center_x());
  const auto bar_y = static_cast<uint32_t>(layout.bar.y0 + 5.0f);
  EXPECT_TRUE(near(pixel(first, bar_x, bar_y), {20, 20, 20}));

  // A pan below the cache's resolution draws the meshes uploaded by the first frame.
  camera.centre.x += 0.00004f;
  const grid::GridMeshKeys keys = frame_meshes(context->state()).grid.keys;
  outcome = encode_and_submit_headless(*context, input);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().display_text();
  EXPECT_EQ(frame_meshes(context->state()).grid.keys, keys);
  expect_board(read_frame(*context), camera);
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

TEST(HeadlessFrame, WithOneSampleTheScenePassDrawsStraightIntoTheSceneTarget) {
  LogCapture log;
  std::optional<RenderContext> context = make_context();
  ASSERT_TRUE(context.has_value());
  RenderContext::State& s = context->state();
  s.sample_count = 1;
  s.msaa.resize(s.device.get(), kW, kH, 1);
  auto pipelines = gpu::surface::create_pipelines(s.context(), s.config.format, 1, s.screen_space);
  ASSERT_TRUE(pipelines.has_value()) << pipelines.error().display_text();
  s.pipelines = std::move(*pipelines);
  ASSERT_FALSE(s.msaa.view);

  const SimState sim = small_board();
  const FrameInput input{.scene = {sim, sim.camera}};
  auto outcome = encode_and_submit_headless(*context, input);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().display_text();
  expect_board(read_frame(*context), sim.camera);
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

TEST(HeadlessFrame, ARebuiltPipelineBundleStartsFromEmptyCachesAndDrawsTheSameFrame) {
  LogCapture log;
  std::optional<RenderContext> context = make_context();
  ASSERT_TRUE(context.has_value());
  RenderContext::State& s = context->state();
  EXPECT_FALSE(s.frame_caches);
  const SimState sim = small_board();
  const FrameInput input{.scene = {sim, sim.camera}};
  ASSERT_TRUE(encode_and_submit_headless(*context, input).has_value());
  const std::vector<uint8_t> first = read_frame(*context);
  ASSERT_TRUE(frame_meshes(s).grid.valid);

  // As after a change of surface format: new pools without buffers, a new atlas texture.
  // The cached meshes and atlas texels were uploaded into the old ones only.
  auto pipelines = gpu::surface::create_pipelines(s.context(), s.config.format, s.sample_count, s.screen_space);
  ASSERT_TRUE(pipelines.has_value()) << pipelines.error().display_text();
  s.replace_pipelines(std::move(*pipelines));
  EXPECT_FALSE(s.frame_caches);

  auto outcome = encode_and_submit_headless(*context, input);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().display_text();
  EXPECT_TRUE(read_frame(*context) == first) << "the frame after the rebuild differs";
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

TEST(HeadlessFrame, AnOverlayOnlyFrameShowsTheClearedSceneAndTheOverlayPanelsOnly) {
  LogCapture log;
  std::optional<RenderContext> context = make_context();
  ASSERT_TRUE(context.has_value());
  const SimState sim = small_board();
  const std::vector<Cell> selected{{0, 0}};
  const std::vector<OverlayQuad> panels{{0.05f, 0.07f, 0.09f, 0.92f, {40, 40, 200, 120}, 0.0f}};
  FrameInput input{.scene = {sim, sim.camera}};
  input.selection.cells = selected;
  input.hover = grid::HoverView{{1, 0}, 1.0f, true};
  input.overlay.quads = panels;
  input.overlay_only = true;

  auto outcome = encode_and_submit_headless(*context, input);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().display_text();
  const std::vector<uint8_t> frame = read_frame(*context);

  // Inside the panel: the panel colour over the screen effect of the empty scene.
  const Rgb8 under = shown({}, 120, 80);
  const Rgb8 expected{static_cast<int>(std::lround(under[0] * 0.08 + 0.05 * 255 * 0.92)),
                      static_cast<int>(std::lround(under[1] * 0.08 + 0.07 * 255 * 0.92)),
                      static_cast<int>(std::lround(under[2] * 0.08 + 0.09 * 255 * 0.92))};
  EXPECT_TRUE(near(pixel(frame, 120, 80), expected)) << "panel";
  // No board, no selection, no hover where they would be; no toolbox bar.
  const toolbox::ToolboxLayout layout = toolbox::layout::toolbox_layout_with_density(kW, kH, 1.0f);
  const uint32_t bar_x = static_cast<uint32_t>(layout.bar.center_x());
  const uint32_t bar_y = static_cast<uint32_t>(layout.bar.y0 + 5.0f);
  const auto [mx, my] = cell_centre_pixel(sim.camera, {0, 0});
  const auto [hx, hy] = cell_centre_pixel(sim.camera, {1, 0});
  for (const auto& [x, y] : {std::array<uint32_t, 2>{mx, my}, {hx, hy}, {bar_x, bar_y}, {300, 60}}) {
    EXPECT_TRUE(near(pixel(frame, x, y), shown({}, x, y))) << "pixel " << x << ", " << y;
  }
  EXPECT_FALSE(frame_meshes(context->state()).grid.valid);
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

TEST(HeadlessFrame, AFrameWithoutASurfaceTextureTouchesNoCache) {
  LogCapture log;
  std::optional<RenderContext> context = make_context();
  ASSERT_TRUE(context.has_value());
  RenderContext::State& s = context->state();
  SimState sim = small_board();
  sim_core::camera::Camera camera = sim.camera;
  const FrameInput input{.scene = {sim, camera}};
  ASSERT_TRUE(encode_and_submit_headless(*context, input).has_value());
  const GridMeshCache before = frame_meshes(s).grid;
  const uint64_t background_capacity = s.pipelines.grid.fill_vertices.capacity;

  // Everything the cache keys on changes; then the surface has no texture to give.
  camera.centre = {30.0f, -12.0f};
  sim.electrical.advance_live_revision();
  sim.board.advance_revision();
  const struct {
    WGPUSurfaceGetCurrentTextureStatus status;
    bool skipped;
  } cases[] = {
      {WGPUSurfaceGetCurrentTextureStatus_Timeout, true},
      {WGPUSurfaceGetCurrentTextureStatus_Outdated, false},
      {WGPUSurfaceGetCurrentTextureStatus_Lost, false},
      {WGPUSurfaceGetCurrentTextureStatus_Error, false},
  };
  for (const auto& c : cases) {
    auto outcome = encode_acquired(s, input, c.status, nullptr, true);
    if (c.skipped) {
      ASSERT_TRUE(outcome.has_value());
      EXPECT_EQ(*outcome, FrameOutcome::Skipped);
    } else {
      ASSERT_FALSE(outcome.has_value());
      EXPECT_EQ(outcome.error().kind, gpu::RenderErrorKind::SurfaceLost);
      EXPECT_EQ(outcome.error().display_text(), "surface lost or outdated");
    }
    const GridMeshCache& after = frame_meshes(s).grid;
    EXPECT_EQ(after.keys, before.keys) << static_cast<int>(c.status);
    EXPECT_EQ(after.key_live_revision, before.key_live_revision);
    EXPECT_EQ(after.visible_cells, before.visible_cells);
    EXPECT_EQ(after.background.size(), before.background.size());
    EXPECT_EQ(after.content.size(), before.content.size());
    EXPECT_EQ(s.pipelines.grid.fill_vertices.capacity, background_capacity);
  }
  EXPECT_TRUE(log.errors().empty()) << log.describe_errors();
}

}  // namespace
}  // namespace sim_render::frame
