// Prints where cells of the built-in board appear on screen when the program starts on
// it in a window of the given size: "x y screen_x screen_y" per cell, rounded to pixels.
// Usage: project_cell WIDTH HEIGHT CELL_X CELL_Y [CELL_X CELL_Y]...
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sim_core/camera/perspective.h"
#include "sim_shell/runtime/core.h"
#include "sim_shell/runtime/default_board.h"

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 3) % 2 != 0) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT CELL_X CELL_Y [CELL_X CELL_Y]...\n", argv[0]);
    return 2;
  }
  const float width = std::strtof(argv[1], nullptr);
  const float height = std::strtof(argv[2], nullptr);
  sim_core::sim::SimState sim;
  sim_shell::runtime::load_board_into_sim(sim, sim_shell::runtime::default_board(), true);
  for (int i = 3; i + 1 < argc; i += 2) {
    const long x = std::strtol(argv[i], nullptr, 10);
    const long y = std::strtol(argv[i + 1], nullptr, 10);
    // Cell (x, y) is centred on world (2x, 2y).
    const sim_core::camera::Vec2 screen = sim_core::camera::perspective::project_world_to_screen(
        sim.camera, width, height, 2.0f * static_cast<float>(x), 2.0f * static_cast<float>(y));
    std::printf("%ld %ld %ld %ld\n", x, y, std::lround(screen.x), std::lround(screen.y));
  }
  return 0;
}
