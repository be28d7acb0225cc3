#pragma once

#include <array>

#include "sim_core/camera/camera.h"

namespace sim_render::frame {

// The grid shader's view matrix (column-major): the orthographic projection of the world
// rectangle the camera shows in a width x height pixel viewport onto clip space. The
// shader applies the tilt on top of it.
std::array<float, 16> grid_view_matrix(const sim_core::camera::Camera& camera, float width, float height);

}  // namespace sim_render::frame
