/*
 * Describes the simulation as a single line of JSON: its run state, asked and achieved tick rates,
 * board size and extent, and the cells in view. Keys keep the order in which they are set, and a
 * value that does not exist is written as null, not left out.
 */
#include "sim_shell/runtime/status.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "sim_render/grid/visible_cells.h"
#include "sim_shell/runtime/run_speed.h"

namespace sim_shell::runtime {

namespace {

using Json = nlohmann::ordered_json;

Json corners(sim_core::cell::Cell min, sim_core::cell::Cell max) { return Json::array({min.x, min.y, max.x, max.y}); }

Json board_extent(const sim_core::board::Board& board) {
  const std::optional<sim_core::board::CellExtent> extent = board.cells().occupied_extent();
  return extent ? corners(extent->min, extent->max) : Json(nullptr);
}

}  // namespace

std::string status_line(const AppCore& core, Instant now) {
  const sim_core::sim::SimState& sim = core.sim;
  Json status;
  status["tick"] = sim.electrical.tick;
  status["running"] = sim.running;
  status["paused"] = sim.paused;
  // Three cases: 0 while stopped or paused, null when the speed's multiplier is 0 and so names no
  // rate, otherwise the whole number of ticks asked for.
  Json asked = 0;
  if (sim.running && !sim.paused) {
    const std::optional<double> rate = asked_ticks_per_second(core.run_speed);
    asked = rate ? Json(static_cast<uint64_t>(*rate)) : Json(nullptr);
  }
  status["ticks_per_second"] = asked;
  status["achieved_ticks_per_second"] = core.tick_rate.ticks_in_last_second(now);
  status["cells"] = sim.board.size();
  status["board"] = board_extent(sim.board);
  const Viewport view = core.viewport();
  const auto visible = sim_render::grid::visible_cell_range(sim.camera, view.width, view.height);
  status["view"] = visible ? corners(visible->min, visible->max) : Json(nullptr);
  return status.dump();
}

}  // namespace sim_shell::runtime
