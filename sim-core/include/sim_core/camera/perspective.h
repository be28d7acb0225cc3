#pragma once

#include "sim_core/camera/camera.h"

// The tilted view: rows toward the top of the viewport are drawn narrower and the middle
// is lifted a little, like a table seen at an angle. The grid shader applies the same
// mapping, so these functions must stay in step with it for hit tests to land on what is
// drawn. All arithmetic is single precision.
namespace sim_core::camera::perspective {

// World point to screen pixels of a width x height viewport.
Vec2 project_world_to_screen(const Camera& camera, float width, float height, float world_x, float world_y);

// Screen pixels of a width x height viewport back to the world point drawn there.
Vec2 unproject_screen_to_world(const Camera& camera, float width, float height, float screen_x, float screen_y);

}  // namespace sim_core::camera::perspective
