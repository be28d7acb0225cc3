#include "sim_render/frame/grid_view.h"

namespace sim_render::frame {

std::array<float, 16> grid_view_matrix(const sim_core::camera::Camera& camera, float width, float height) {
  // Half the viewport in world units.
  const float hx = width * 0.5f / camera.zoom;
  const float hy = height * 0.5f / camera.zoom;
  std::array<float, 16> m{};
  m[0] = 1.0f / hx;               // m00
  m[5] = 1.0f / hy;               // m11
  m[10] = -1.0f;                  // m22
  m[12] = -camera.centre.x / hx;  // m30
  m[13] = -camera.centre.y / hy;  // m31
  m[15] = 1.0f;                   // m33
  return m;
}

}  // namespace sim_render::frame
