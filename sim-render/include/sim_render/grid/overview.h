#pragma once

#include <cstdint>
#include <optional>

#include "sim_core/camera/camera.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/grid/colors.h"
#include "sim_render/grid/grid_vertex.h"

// The board seen from far out. Below the detailed view's farthest zoom the board is drawn
// as a picture: squares of a power-of-two number of cells, read from the tile map's tiles
// (their occupancy bits and a few cells each), coloured by the layer most of their cells
// hold and lit by the live levels of those cells. The squares are never smaller than
// kMinUnitPixels, so a frame draws at most the window's area over that square, and reads
// at most kSamplesPerUnit cells a square, whatever the board's size.
namespace sim_render::grid::overview {

enum class DetailLevel : uint8_t {
  Cells = 0,     // every visible cell with its layers (grid::mesh)
  Overview = 1,  // the picture of this module
};

// Cells at zoom >= kMinZoom (a cell 12 pixels across), the overview below.
DetailLevel detail_level(float zoom);

// The smallest square of the picture, in screen pixels.
inline constexpr float kMinUnitPixels = 4.0f;
// The cells a square reads at most for its colour, and of those the ones whose live level
// it reads (a live level is a search of the compiled board, the costly part).
inline constexpr int kSamplesPerUnit = 4;
inline constexpr int kLiveSamplesPerUnit = 2;
// The largest square: a super-tile of the tile map.
inline constexpr int32_t kMaxUnitCells = 256;

// The side, in cells, of the picture's squares at a zoom: the smallest power of two whose
// square spans at least kMinUnitPixels, at most kMaxUnitCells.
int32_t unit_cells(float zoom);

// What the picture shows of one square.
enum class UnitLayer : uint8_t { Metal = 0, SiliconN = 1, SiliconP = 2, Transistor = 3, Port = 4 };
inline constexpr int kUnitLayerCount = 5;

// The layer a cell shows from far out: a port, else a crossing of silicon, else its
// silicon, else metal (a lone via counts as metal).
UnitLayer unit_layer(const sim_core::board::BoardCell& cell);

// Colour of a square whose sampled cells mostly hold `layer`, with `live_share` (0..1) of
// them high and `coverage` (0..1) of its cells occupied.
Rgba unit_color(UnitLayer layer, float live_share, float coverage);

// Appends the board's extent (grown by a square on every side) as one quad in the board
// background colour, so the picture's empty parts read as board; nothing for an empty
// board (no extent).
void build_overview_background(const std::optional<sim_core::board::CellExtent>& extent, int32_t unit, GridMesh& out);

// Appends the picture of the squares visible in a width x height viewport, for the board
// of `sim` whose extent is `extent` (kept by the caller with the board's revision).
// Neighbouring squares of a row with the same colour are one quad.
void build_overview_fill(const sim_core::sim::SimState& sim, const std::optional<sim_core::board::CellExtent>& extent,
                         const sim_core::camera::Camera& camera, float width, float height, GridMesh& out);

}  // namespace sim_render::grid::overview
