/*
 * Covers what the application core does around a frame's update: starting with a board, measuring
 * time, deriving view and input facts, presenting, and choosing what to autosave. The viewport
 * feeds both the input context and the frame to draw, and has a fallback while there is no render
 * context. Unsaved changes are found by comparing board revisions, so the saved and pending
 * revisions must follow each load and autosave.
 */
#include "sim_shell/runtime/core.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "sim_core/board/json.h"
#include "sim_core/log.h"

namespace sim_shell::runtime {

namespace log = sim_core::log;
using sim_core::board::Board;
using sim_core::sim::SimState;

// raw_dt is the time that really passed and drives the simulation; frame_dt is a bounded step for
// camera motion. A gap of 0.5 s gives a frame_dt of 1/60 s, 0.05 s gives 1/30 s, and 0.01 s stays
// as it is. If `now` is not later than the last frame, both are 0.
FrameTimes measure_frame_times(Instant last_frame_at, Instant now) {
  const float raw_dt = now > last_frame_at ? std::chrono::duration<float>(now - last_frame_at).count() : 0.0f;
  float frame_dt = 0.0f;
  if (raw_dt > 0.1f) {
    frame_dt = 1.0f / 60.0f;
  } else if (raw_dt > 0.0f) {
    frame_dt = std::min(raw_dt, 1.0f / 30.0f);
  }
  return {raw_dt, frame_dt};
}

// The result stays within 1 to 4: a factor of 0.5 gives 1, and 6 gives 4.
float density_from_scale_factor(double scale_factor) {
  // fmax/fmin ignore a NaN operand, so a NaN scale factor gives the lower bound.
  const auto density = static_cast<float>(std::fmin(std::fmax(scale_factor, 1.0), 4.0));
  return std::isfinite(density) ? density : 1.0f;
}

// A square window counts as portrait, and so does 1 by 0, as the height is taken to be at least 1.
bool is_portrait(PhysicalSize size) { return size.width <= std::max<uint32_t>(size.height, 1); }

AppCore AppCore::start(Board board, Instant now) {
  AppCore core;
  core.last_frame_at = now;
  load_board_into_sim(core.sim, std::move(board), true);
  // The loaded board is what is on disk already: nothing to write until it changes.
  core.last_saved_revision = core.sim.board.revision();
  return core;
}

Viewport AppCore::viewport() const {
  if (!render) return {};
  // A side of 0 pixels is reported as 1; without a render context the caller gets a default
  // Viewport.
  const SurfaceSize size = render->surface_size();
  return {static_cast<float>(std::max<uint32_t>(size.width, 1)), static_cast<float>(std::max<uint32_t>(size.height, 1))};
}

input::InputContext AppCore::input_context() const {
  const Viewport view = viewport();
  // The context points at the core's own board, so it must not outlive the core.
  return input::InputContext{
      .viewport_width = view.width,
      .viewport_height = view.height,
      .board = &sim.board,
      .camera = sim.camera,
      .density = density,
      .input_blocked = portrait,
      .sim_running = sim.running,
      .sim_paused = sim.paused,
      .can_undo = !sim.undo_stack.empty(),
      .can_redo = !sim.redo_stack.empty(),
  };
}

// While this holds, update_frame applies no pan inertia. A single finger is not yet a gesture; two
// are.
bool AppCore::gesture_active() const {
  switch (input.input_source) {
    case input::InputSource::Touch: return input.touches.size() >= 2;
    case input::InputSource::Mouse: return input.pan_anchor.has_value();
    case input::InputSource::Undetermined: return false;
  }
  return false;
}

void AppCore::gpu_ready(std::unique_ptr<RenderContext> context) {
  // A null context leaves the core without a renderer, in which case present() does nothing.
  render.reset();
  render = std::move(context);
}

void AppCore::present(std::optional<PhysicalSize> window_size) {
  if (!render) return;
  const Viewport view = viewport();
  const FrameInput frame{
      .overlay_only = portrait,
      .viewport_width = view.width,
      .viewport_height = view.height,
      .scene = &sim,
      .density = density,
  };
  present_result(render->encode_and_submit(frame), window_size);
}

void AppCore::present_result(const FrameResult& result, std::optional<PhysicalSize> window_size) {
  bool reconfigure = false;
  if (result) {
    reconfigure = *result == FrameStatus::PresentedSuboptimal;
  } else {
    log::warn(kCoreLogTarget, "frame render failed: " + result.error().display_text());
    // Of the errors, only a lost surface asks for reconfiguring; the others are just logged.
    reconfigure = result.error().surface_lost;
  }
  if (!reconfigure || !render || !window_size) return;
  if (render->surface_size() != SurfaceSize{window_size->width, window_size->height}) {
    render->resize(window_size->width, window_size->height);
  }
}

std::optional<PendingAutosave> AppCore::take_pending_autosave() {
  if (!autosave_enabled) return std::nullopt;
  const uint64_t revision = sim.board.revision();
  // Each revision is handed out once. With 4 saved and the board at 5, the first call returns 5
  // and marks it pending; further calls return nothing until the board moves on to 6.
  if (revision == last_saved_revision || pending_autosave_revision == revision) return std::nullopt;
  // Serialising a board in memory cannot fail, so there is no error to report here.
  std::string text = sim_core::board::to_json(sim.board);
  pending_autosave_revision = revision;
  return PendingAutosave{revision, std::move(text)};
}

void load_board_into_sim(SimState& sim, Board board, bool start_running) {
  std::vector<sim_core::sim::Command> load;
  load.emplace_back(sim_core::sim::commands::LoadBoard{std::move(board)});
  sim_core::sim::apply_commands(sim, std::move(load));
  // A second batch, applied after the load is complete. Without it the pause state is whatever
  // LoadBoard leaves.
  if (start_running) {
    std::vector<sim_core::sim::Command> start;
    start.emplace_back(sim_core::sim::commands::SetPaused{false});
    sim_core::sim::apply_commands(sim, std::move(start));
  }

  sim.camera.reset();
  // With no cells the bounds would stay infinite and their sum would be NaN, so the camera keeps
  // its reset position.
  if (sim.board.size() == 0) return;
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = std::numeric_limits<float>::infinity();
  float max_x = -std::numeric_limits<float>::infinity();
  float max_y = -std::numeric_limits<float>::infinity();
  for (const auto& entry : sim.board.cells()) {
    // Cell (x, y) is centred on world (2x, 2y).
    const float x = static_cast<float>(entry.cell.x) * 2.0f;
    const float y = static_cast<float>(entry.cell.y) * 2.0f;
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  // The middle of the bounding box, not the mean of the cells: cells at x 0, 1 and 10 lie at world
  // 0, 2 and 20, which gives a centre of 10.
  sim.camera.centre = {(min_x + max_x) * 0.5f, (min_y + max_y) * 0.5f};
}

}  // namespace sim_shell::runtime
