#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "sim_core/camera/camera.h"
#include "sim_core/camera/perspective.h"

namespace sim_core::camera {

void PrintTo(const Vec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }

namespace {

using perspective::project_world_to_screen;
using perspective::unproject_screen_to_world;

struct Viewport {
  float width;
  float height;
};

Camera camera_at(Vec2 centre, float zoom) {
  Camera camera;
  camera.centre = centre;
  camera.zoom = zoom;
  return camera;
}

float screen_distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(CameraTest, ResetRestoresEveryField) {
  Camera camera;
  camera.focus_screen = Vec2{1.0f, 2.0f};
  camera.focus_world = Vec2{3.0f, 4.0f};
  camera.centre = {5.0f, 6.0f};
  camera.zoom = 40.0f;
  camera.zoom_target = 41.0f;
  camera.pinch_zoom = 42.0f;
  camera.zoom_velocity = 7.0f;
  camera.pan_velocity = {8.0f, 9.0f};
  camera.pan_damping_velocity = {10.0f, 11.0f};

  camera.reset();

  EXPECT_FALSE(camera.focus_screen.has_value());
  EXPECT_FALSE(camera.focus_world.has_value());
  EXPECT_EQ(camera.centre, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(camera.zoom, 22.6f);
  EXPECT_EQ(camera.zoom_target, 22.6f);
  EXPECT_EQ(camera.pinch_zoom, 22.6f);
  EXPECT_EQ(camera.zoom_velocity, 0.0f);
  EXPECT_EQ(camera.pan_velocity, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(camera.pan_damping_velocity, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(camera, Camera{});
}

TEST(CameraTest, ClampZoomTakesMaxWithOverviewMinimumThenMinWithMaximum) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float requested;
    float expected;
  };
  const Case cases[] = {
      // Below the detailed view's 6 lies the overview, down to kMinOverviewZoom.
      {100.0f, 55.0f}, {1.0f, 1.0f},  {6.0f, 6.0f},   {55.0f, 55.0f},         {30.5f, 30.5f},
      {0.001f, 0.01f}, {kInf, 55.0f}, {-kInf, 0.01f}, {std::nanf(""), 0.01f}, {0.01f, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    EXPECT_EQ(clamp_zoom(c.requested), c.expected);
  }
}

// 800 x 600 at zoom 20 around the origin: the viewport spans world x -20..20 (nx = x / 20)
// and world y -15..15 (ny = y / 15).
TEST(PerspectiveTest, ProjectsKnownPoints) {
  const Camera camera = camera_at({0.0f, 0.0f}, 20.0f);
  struct Case {
    const char* what;
    Vec2 world;
    Vec2 screen;
  };
  const Case cases[] = {
      // Middle row: width scale 0.9725 and the full bulge of 0.06 of the half height.
      {"origin", {0.0f, 0.0f}, {400.0f, 282.0f}},
      {"middle row", {10.0f, 0.0f}, {(0.9725f * 0.5f + 1.0f) * 400.0f, 282.0f}},
      // Top edge: width scale 0.9, no bulge.
      {"top edge", {10.0f, 15.0f}, {580.0f, 0.0f}},
      {"top left corner", {-20.0f, 15.0f}, {40.0f, 0.0f}},
      // Bottom edge: width scale 1.045, no bulge.
      {"bottom edge", {10.0f, -15.0f}, {609.0f, 600.0f}},
      {"bottom right corner", {20.0f, -15.0f}, {818.0f, 600.0f}},
      // Beyond the viewport the edge's scale holds and there is no bulge.
      {"above the top", {10.0f, 30.0f}, {580.0f, -300.0f}},
      {"below the bottom", {-10.0f, -45.0f}, {191.0f, 1200.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec2 screen = project_world_to_screen(camera, 800.0f, 600.0f, c.world.x, c.world.y);
    EXPECT_NEAR(screen.x, c.screen.x, 1e-3f);
    EXPECT_NEAR(screen.y, c.screen.y, 1e-3f);
  }
}

TEST(PerspectiveTest, ProjectionFollowsCentreAndZoom) {
  // Shifting the centre and the point together, or doubling the zoom while halving the
  // offset, leaves the screen point where it was.
  const Vec2 reference = project_world_to_screen(camera_at({0.0f, 0.0f}, 20.0f), 800.0f, 600.0f, 6.0f, 4.0f);
  const Vec2 shifted = project_world_to_screen(camera_at({-8.0f, 12.0f}, 20.0f), 800.0f, 600.0f, -2.0f, 16.0f);
  const Vec2 zoomed = project_world_to_screen(camera_at({0.0f, 0.0f}, 40.0f), 800.0f, 600.0f, 3.0f, 2.0f);
  EXPECT_NEAR(shifted.x, reference.x, 1e-3f);
  EXPECT_NEAR(shifted.y, reference.y, 1e-3f);
  EXPECT_NEAR(zoomed.x, reference.x, 1e-3f);
  EXPECT_NEAR(zoomed.y, reference.y, 1e-3f);
}

TEST(PerspectiveTest, MappingStaysMonotonicFarBeyondTheViewport) {
  const Camera camera = camera_at({3.0f, -2.0f}, 20.0f);
  // World y from 5 viewport heights below to 5 above: screen y strictly falls, and on
  // every row screen x strictly grows with world x.
  float previous_y = std::numeric_limits<float>::infinity();
  for (int i = -300; i <= 300; ++i) {
    const float wy = -2.0f + static_cast<float>(i) * 0.25f;
    const Vec2 p = project_world_to_screen(camera, 800.0f, 600.0f, 3.0f, wy);
    ASSERT_LT(p.y, previous_y) << "world y " << wy;
    previous_y = p.y;

    float previous_x = -std::numeric_limits<float>::infinity();
    for (int j = -20; j <= 20; ++j) {
      const float wx = 3.0f + static_cast<float>(j) * 5.0f;
      const Vec2 q = project_world_to_screen(camera, 800.0f, 600.0f, wx, wy);
      ASSERT_LT(previous_x, q.x) << "world (" << wx << ", " << wy << ")";
      ASSERT_EQ(q.y, p.y) << "rows stay level at world y " << wy;
      previous_x = q.x;
    }
  }
}

struct ViewCase {
  Vec2 centre;
  float zoom;
  Viewport viewport;
};

const ViewCase kViews[] = {
    {{0.0f, 0.0f}, 6.0f, {800.0f, 600.0f}},           {{0.0f, 0.0f}, 22.6f, {1280.0f, 720.0f}},
    {{5.0f, 2.0f}, 20.0f, {800.0f, 600.0f}},          {{-137.5f, 88.25f}, 55.0f, {1920.0f, 1080.0f}},
    {{1000.0f, -2000.0f}, 33.3f, {2560.0f, 1440.0f}}, {{-3.0f, 7.0f}, 12.0f, {1000.0f, 999.0f}},
};

TEST(PerspectiveTest, UnprojectInvertsProject) {
  for (const ViewCase& view : kViews) {
    SCOPED_TRACE(testing::Message() << "zoom " << view.zoom << " viewport " << view.viewport.width << "x"
                                    << view.viewport.height);
    const Camera camera = camera_at(view.centre, view.zoom);
    const float w = view.viewport.width;
    const float h = view.viewport.height;
    // Screen points over the viewport and a margin around it, including the band beyond
    // the edges where the tilt is clamped.
    for (int i = -4; i <= 24; ++i) {
      for (int j = -4; j <= 24; ++j) {
        const float sx = w * static_cast<float>(i) / 20.0f;
        const float sy = h * static_cast<float>(j) / 20.0f;
        const Vec2 world = unproject_screen_to_world(camera, w, h, sx, sy);
        const Vec2 back = project_world_to_screen(camera, w, h, world.x, world.y);
        // The world point drawn at (sx, sy) is found to within a hundredth of a pixel,
        // allowing for the f32 spacing of large world coordinates.
        const float spacing_px = 4.0f * view.zoom *
                                 (std::fabs(view.centre.x) + std::fabs(view.centre.y) + w / view.zoom) *
                                 std::numeric_limits<float>::epsilon();
        ASSERT_LT(screen_distance(back, {sx, sy}), 0.01f + spacing_px) << "screen (" << sx << ", " << sy << ")";
      }
    }
  }
}

TEST(PerspectiveTest, UnprojectReturnsTheProjectedWorldPoint) {
  for (const ViewCase& view : kViews) {
    SCOPED_TRACE(testing::Message() << "zoom " << view.zoom << " centre (" << view.centre.x << ", " << view.centre.y
                                    << ")");
    const Camera camera = camera_at(view.centre, view.zoom);
    const float w = view.viewport.width;
    const float h = view.viewport.height;
    const float half_w_world = w * 0.5f / view.zoom;
    const float half_h_world = h * 0.5f / view.zoom;
    for (int i = -12; i <= 12; ++i) {
      for (int j = -12; j <= 12; ++j) {
        const Vec2 world{view.centre.x + half_w_world * static_cast<float>(i) / 10.0f,
                         view.centre.y + half_h_world * static_cast<float>(j) / 10.0f};
        const Vec2 screen = project_world_to_screen(camera, w, h, world.x, world.y);
        const Vec2 back = unproject_screen_to_world(camera, w, h, screen.x, screen.y);
        // Measured in pixels: a small fraction of one.
        const float error_px = screen_distance(back, world) * view.zoom;
        const float spacing_px =
            4.0f * view.zoom * (std::fabs(world.x) + std::fabs(world.y)) * std::numeric_limits<float>::epsilon();
        ASSERT_LT(error_px, 0.01f + spacing_px) << "world (" << world.x << ", " << world.y << ")";
      }
    }
  }
}

TEST(PerspectiveTest, UnprojectUndoesTheTiltThatAFlatInverseMisses) {
  // The top corner of the viewport is where the tilt moves points the most; a flat
  // inverse lands several world units off there.
  const Camera camera = camera_at({0.0f, 0.0f}, 20.0f);
  const Vec2 world = unproject_screen_to_world(camera, 800.0f, 600.0f, 40.0f, 0.0f);
  EXPECT_NEAR(world.x, -20.0f, 1e-3f);
  EXPECT_NEAR(world.y, 15.0f, 1e-3f);
  const Vec2 middle = unproject_screen_to_world(camera, 800.0f, 600.0f, 400.0f, 282.0f);
  EXPECT_NEAR(middle.x, 0.0f, 1e-4f);
  EXPECT_NEAR(middle.y, 0.0f, 1e-4f);
}

struct FocusCase {
  const char* what;
  ViewCase view;
  float requested_zoom;
  float expected_zoom;
  Vec2 focus_screen;
  // When set, this world point is kept under the focus instead of the one found there.
  std::optional<Vec2> focus_world;
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.what; }

class SetZoomKeepFocusTest : public testing::TestWithParam<FocusCase> {};

TEST_P(SetZoomKeepFocusTest, ClampsTheZoomAndKeepsTheFocusPointInPlace) {
  const FocusCase& c = GetParam();
  const float w = c.view.viewport.width;
  const float h = c.view.viewport.height;
  Camera camera = camera_at(c.view.centre, c.view.zoom);
  camera.focus_world = c.focus_world;
  const Vec2 focus_world =
      c.focus_world ? *c.focus_world : unproject_screen_to_world(camera, w, h, c.focus_screen.x, c.focus_screen.y);

  camera.set_zoom_keep_focus(c.requested_zoom, c.focus_screen.x, c.focus_screen.y, w, h);

  EXPECT_EQ(camera.zoom, c.expected_zoom);
  const Vec2 screen = project_world_to_screen(camera, w, h, focus_world.x, focus_world.y);
  EXPECT_LT(screen_distance(screen, c.focus_screen), 0.5f)
      << "focus world point lands at (" << screen.x << ", " << screen.y << ")";
  // Only the zoom and the centre change.
  EXPECT_EQ(camera.focus_world, c.focus_world);
  EXPECT_FALSE(camera.focus_screen.has_value());
  EXPECT_EQ(camera.zoom_target, 22.6f);
}

// clang-format off
const FocusCase kFocusCases[] = {
    // what, {centre, zoom, viewport}, requested zoom, expected zoom, focus screen, focus world
    {"clamped to the maximum",               {{0.0f, 0.0f},      22.6f, {800.0f, 600.0f}},   100.0f,        55.0f, {400.0f, 300.0f},   std::nullopt},
    {"clamped to the minimum",               {{0.0f, 0.0f},      22.6f, {800.0f, 600.0f}},   0.001f,        0.01f, {400.0f, 300.0f},   std::nullopt},
    {"not a number",                         {{5.0f, 2.0f},      30.0f, {800.0f, 600.0f}},   std::nanf(""), 0.01f, {123.0f, 456.0f},   std::nullopt},
    // Out in the overview a world unit is a fraction of a pixel.
    {"into the overview",                    {{500.0f, 900.0f},  6.0f,  {1280.0f, 720.0f}},  0.4f,          0.4f,  {1000.0f, 150.0f},  std::nullopt},
    {"farthest out, off-centre",             {{-3000.0f, 8000.0f}, 0.5f, {1920.0f, 1080.0f}}, 0.01f,        0.01f, {1800.0f, 1000.0f}, std::nullopt},
    {"back from the overview",               {{2000.0f, -700.0f}, 0.05f, {1280.0f, 720.0f}}, 30.0f,         30.0f, {200.0f, 600.0f},   std::nullopt},
    {"in range, off-centre focus",           {{5.0f, 2.0f},      20.0f, {1280.0f, 720.0f}},  33.3f,         33.3f, {1000.0f, 150.0f},  std::nullopt},
    {"top left corner, zooming in",          {{-40.0f, 12.0f},   6.0f,  {1920.0f, 1080.0f}}, 100.0f,        55.0f, {0.0f, 0.0f},       std::nullopt},
    {"top right corner, zooming out",        {{7.0f, -3.0f},     55.0f, {1920.0f, 1080.0f}}, 6.0f,          6.0f,  {1920.0f, 0.0f},    std::nullopt},
    {"bottom left corner",                   {{0.0f, 0.0f},      12.0f, {2560.0f, 1440.0f}}, 48.0f,         48.0f, {0.0f, 1440.0f},    std::nullopt},
    {"focus beyond the viewport",            {{0.0f, 0.0f},      22.6f, {800.0f, 600.0f}},   40.0f,         40.0f, {-200.0f, -150.0f}, std::nullopt},
    {"far from the origin",                  {{-5000.0f, 3000.0f}, 22.6f, {1280.0f, 720.0f}}, 50.0f,        50.0f, {100.0f, 650.0f},   std::nullopt},
    // A zoom under way keeps the world point caught at its start, even after the view
    // has since moved away from it.
    {"given focus world point",              {{9.0f, -4.0f},     22.6f, {800.0f, 600.0f}},   45.0f,         45.0f, {700.0f, 80.0f},    Vec2{25.0f, 10.0f}},
    {"given focus world point, clamped",     {{0.0f, 0.0f},      40.0f, {1920.0f, 1080.0f}}, 100.0f,        55.0f, {0.0f, 1080.0f},    Vec2{-30.0f, -20.0f}},
    {"given focus world point, zooming out", {{2.0f, 2.0f},      55.0f, {800.0f, 600.0f}},   1.0f,          1.0f,  {50.0f, 40.0f},     Vec2{-1.0f, 3.0f}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, SetZoomKeepFocusTest, testing::ValuesIn(kFocusCases),
                         [](const testing::TestParamInfo<FocusCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p != '\0'; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

TEST(SetZoomKeepFocusTest, KeepingTheZoomAtTheViewportCentreBarelyMovesTheCentre) {
  // Zooming to the same zoom around the middle of the viewport is a no-op up to the
  // half-pixel tolerance.
  Camera camera = camera_at({5.0f, 2.0f}, 22.6f);
  camera.set_zoom_keep_focus(22.6f, 640.0f, 360.0f, 1280.0f, 720.0f);
  EXPECT_EQ(camera.zoom, 22.6f);
  EXPECT_LT(screen_distance(camera.centre, {5.0f, 2.0f}) * camera.zoom, 0.5f);
}

struct FitCase {
  const char* what;
  CellBounds cells;
  Viewport viewport;
  float bottom_inset;
  float top_inset = 0.0f;
};

// The fitted view shows every corner of the board inside the viewport between the insets,
// with the board's middle under that part's middle, and does not waste the room: a
// slightly larger zoom would still fit only within the margin's share.
TEST(FitViewTest, ShowsTheWholeBoardAboveTheInset) {
  // clang-format off
  const FitCase cases[] = {
      {"a tall netlist board",       {0, -1, 888, 1536},          {1280.0f, 720.0f},  80.0f},
      {"a wide board",               {-5000, 0, 5000, 700},       {1280.0f, 720.0f},  80.0f},
      {"ten million cells",          {0, 0, 3161, 3161},          {1920.0f, 1080.0f}, 0.0f},
      {"far from the origin",        {900000, -400000, 901000, -399000}, {800.0f, 600.0f}, 50.0f},
      {"a few cells",                {-2, 0, 7, 2},               {1280.0f, 720.0f},  80.0f},
      {"under a lesson panel",       {0, -1, 51, 60},             {1280.0f, 720.0f},  80.0f, 175.0f},
      {"a wide board under a panel", {-2, -5, 69, 2},             {1280.0f, 720.0f},  80.0f, 150.0f},
  };
  // clang-format on
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const float w = c.viewport.width, h = c.viewport.height;
    const FitView fit = fit_view(c.cells, w, h, c.bottom_inset, c.top_inset);
    EXPECT_EQ(fit.focus_screen, (Vec2{w * 0.5f, (c.top_inset + h - c.bottom_inset) * 0.5f}));
    Camera camera = camera_at(fit.centre, fit.zoom);
    const Vec2 middle = project_world_to_screen(camera, w, h, fit.focus_world.x, fit.focus_world.y);
    EXPECT_LT(screen_distance(middle, fit.focus_screen), 0.5f);
    const float x0 = 2.0f * static_cast<float>(c.cells.min_x) - 1.0f,
                x1 = 2.0f * static_cast<float>(c.cells.max_x) + 1.0f;
    const float y0 = 2.0f * static_cast<float>(c.cells.min_y) - 1.0f,
                y1 = 2.0f * static_cast<float>(c.cells.max_y) + 1.0f;
    for (const Vec2 corner : {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x1, y1}, Vec2{x0, y1}}) {
      const Vec2 p = project_world_to_screen(camera, w, h, corner.x, corner.y);
      EXPECT_GE(p.x, 0.0f);
      EXPECT_LE(p.x, w);
      EXPECT_GE(p.y, c.top_inset);
      EXPECT_LE(p.y, h - c.bottom_inset);
    }
    if (fit.zoom < kMaxZoom) {
      // The board spans at least 80 % of the room on one axis.
      const float width_share = (x1 - x0) * fit.zoom / w;
      const float height_share = (y1 - y0) * fit.zoom / (h - c.bottom_inset - c.top_inset);
      EXPECT_GT(std::max(width_share, height_share), 0.8f);
    }
  }
}

TEST(FitViewTest, KeepsToTheZoomRange) {
  // A handful of cells would fill the window far beyond the closest zoom.
  EXPECT_EQ(fit_view({3, 3, 3, 3}, 1280.0f, 720.0f).zoom, kMaxZoom);
  // Wider than the farthest zoom can show: the farthest zoom, centred all the same.
  const FitView huge = fit_view({-2000000, 0, 2000000, 10}, 1280.0f, 720.0f);
  EXPECT_EQ(huge.zoom, kMinOverviewZoom);
  EXPECT_NEAR(huge.focus_world.x, 0.0f, 1.0f);
  // A degenerate viewport, and an inset taking more than half of it (ignored).
  EXPECT_EQ(fit_view({0, 0, 99, 99}, 0.0f, 720.0f).zoom, kResetZoom);
  EXPECT_EQ(fit_view({0, 0, 99, 99}, 1280.0f, 720.0f, 500.0f).zoom, fit_view({0, 0, 99, 99}, 1280.0f, 720.0f).zoom);
  // A lesson panel that with the toolbox would leave less than half: its inset is ignored.
  EXPECT_EQ(fit_view({0, 0, 99, 99}, 1280.0f, 720.0f, 80.0f, 300.0f).zoom,
            fit_view({0, 0, 99, 99}, 1280.0f, 720.0f, 80.0f).zoom);
}

TEST(FitViewTest, FarthestZoomIsTheDetailedLimitUnlessTheBoardNeedsMore) {
  EXPECT_EQ(farthest_zoom(std::nullopt, 1280.0f, 720.0f), kMinZoom);
  EXPECT_EQ(farthest_zoom(CellBounds{0, 0, 20, 10}, 1280.0f, 720.0f), kMinZoom);
  const CellBounds big{0, -1, 888, 1536};
  EXPECT_EQ(farthest_zoom(big, 1280.0f, 720.0f, 80.0f), fit_view(big, 1280.0f, 720.0f, 80.0f).zoom);
  EXPECT_LT(farthest_zoom(big, 1280.0f, 720.0f, 80.0f), kMinZoom);
}

}  // namespace
}  // namespace sim_core::camera
