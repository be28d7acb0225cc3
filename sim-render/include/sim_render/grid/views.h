#pragma once

#include <cstdint>
#include <span>

#include "sim_core/cell.h"

namespace sim_core::sim {
struct SimState;
}

// What the editor shows on top of the board, as the grid builders read it. The cell
// lists are borrowed from the caller for one frame.
namespace sim_render::grid {

using sim_core::cell::Cell;
using sim_core::cell::Connections;

// What a stroke preview draws.
enum class PreviewKind : uint8_t {
  Metal = 0,
  Bridge = 1,
  NSilicon = 2,
  PSilicon = 3,
  Via = 4,
  Erase = 5,
  None = 6,
};

// The layer an erase stroke removes; the first five match the board's erase targets.
enum class EraseLayer : uint8_t {
  Metal = 0,
  Bridge = 1,
  Silicon = 2,
  Via = 3,
  Port = 4,
  Everything = 5,
};

// One cell of a stroke with the directions the stroke connects it toward.
struct PreviewEntry {
  Cell cell;
  Connections mask = 0;
  friend constexpr bool operator==(const PreviewEntry&, const PreviewEntry&) = default;
};

// The stroke being dragged, in stroke order.
struct PreviewView {
  std::span<const PreviewEntry> entries;
  EraseLayer erase_layer = EraseLayer::Everything;
  // The erase tool's kind parameter: the silicon kind (0 N, 1 P) when erasing silicon,
  // the port kind when erasing ports.
  uint8_t silicon_kind = 0;
  // Whether the board would accept the stroke.
  bool valid = true;
  PreviewKind kind = PreviewKind::None;
};

// The selection, including a move or duplicate being dragged and an active marquee.
struct SelectionView {
  std::span<const Cell> cells;
  // Drag offset in cells; (0, 0) when nothing is being moved.
  int32_t dx = 0;
  int32_t dy = 0;
  bool marquee = false;
  // Corner cells of the marquee, in any order.
  int32_t marquee_x0 = 0;
  int32_t marquee_y0 = 0;
  int32_t marquee_x1 = 0;
  int32_t marquee_y1 = 0;
  // Whether the selection may be placed where it is shown.
  bool valid = true;
  // Cells being placed that are not on the board yet (a paste): `cells` are this state's
  // board's, drawn at (dx, dy) with nothing lifted off the board.
  const sim_core::sim::SimState* floating = nullptr;
};

// The cell under the pointer, pulsing with `intensity`; invalid marks a refused placement.
struct HoverView {
  Cell cell;
  float intensity = 0.0f;
  bool valid = true;
};

// Cells a lesson points at.
struct TutorialHighlightsView {
  std::span<const Cell> cells;
  float intensity = 0.0f;
};

}  // namespace sim_render::grid
