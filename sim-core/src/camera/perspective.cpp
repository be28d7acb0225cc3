#include "sim_core/camera/perspective.h"

#include <cmath>

namespace sim_core::camera::perspective {

namespace {

// Corrections of the unprojection; a fixed count keeps it cheap and deterministic.
constexpr int kUnprojectCorrections = 8;

}  // namespace

Vec2 project_world_to_screen(const Camera& camera, float width, float height, float world_x, float world_y) {
  const float zoom = camera.zoom;
  // Normalised view coordinates: -1..1 spans the viewport, ny is +1 at the top edge.
  const float nx = (world_x - camera.centre.x) / (width * 0.5f / zoom);
  const float ny = (world_y - camera.centre.y) / (height * 0.5f / zoom);
  // Beyond the viewport the edge's scale holds and the bulge is gone, so the mapping
  // stays monotonic. Max first, then min: a NaN ny takes the bottom edge's scale.
  const float t = std::fmin(std::fmax(ny, -1.0f), 1.0f);
  // Width scale: 1.045 at the bottom edge, 0.9 at the top.
  const float top_t = t * 0.5f + 0.5f;
  const float width_scale = std::fma(top_t, -0.145f, 1.045f);
  const float screen_x = (width_scale * nx + 1.0f) * 0.5f * width;
  // The bulge lifts the middle by up to 0.06 of the half height and vanishes at the edges.
  const float bulge = (1.0f - t * t) * 0.06f;
  const float screen_y = (1.0f - (bulge + ny)) * 0.5f * height;
  return {screen_x, screen_y};
}

Vec2 unproject_screen_to_world(const Camera& camera, float width, float height, float screen_x, float screen_y) {
  const float zoom = camera.zoom;
  // Start from the flat mapping, then correct by the screen error of each guess.
  float world_x = (screen_x - width * 0.5f) / zoom + camera.centre.x;
  float world_y = (height * 0.5f - screen_y) / zoom + camera.centre.y;
  for (int i = 0; i < kUnprojectCorrections; ++i) {
    const Vec2 p = project_world_to_screen(camera, width, height, world_x, world_y);
    world_x += (screen_x - p.x) / zoom;
    world_y += (p.y - screen_y) / zoom;
  }
  return {world_x, world_y};
}

}  // namespace sim_core::camera::perspective
