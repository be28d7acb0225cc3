#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sim_core/camera/camera.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/frame/overlay.h"
#include "sim_render/grid/views.h"
#include "sim_render/toolbox/toolbox_view.h"

namespace sim_render::frame {

// The board and its live state (with the edit and live-state revisions the mesh cache
// keys on) and the camera it is seen through.
struct FrameScene {
  const sim_core::sim::SimState& sim;
  const sim_core::camera::Camera& camera;
};

// Everything one frame draws. Filled by the shell for one call; every span and reference
// is borrowed for that call only.
struct FrameInput {
  FrameScene scene;
  // The stroke being dragged; kind None when there is none.
  grid::PreviewView preview{};
  // The selection with a move in progress and the marquee.
  grid::SelectionView selection{};
  // The cells a lesson points at.
  grid::TutorialHighlightsView tutorial_highlights{};
  // Drawn over everything, the toolbox included.
  Overlay overlay{};
  // Texts on the board (the ports' names), drawn beneath the toolbox and the overlay's
  // panels; each text and size is rasterised once and kept in the atlas between frames.
  std::span<const OverlayText> board_labels{};
  toolbox::ToolboxView toolbox{};
  // The cell under the pointer, when there is one.
  std::optional<grid::HoverView> hover{};
  // Only the overlay is drawn: no board, no board meshes, no toolbox.
  bool overlay_only = false;
};

// How a frame ended when nothing failed.
enum class FrameOutcome : uint8_t {
  Presented = 0,
  // No surface texture was available (minimised or occluded window); nothing was drawn.
  Skipped = 1,
  // Presented, but the surface should be reconfigured.
  PresentedSuboptimal = 2,
};

}  // namespace sim_render::frame
