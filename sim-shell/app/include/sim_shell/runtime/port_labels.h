#pragma once

#include <cstddef>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/camera/camera.h"
#include "sim_render/frame/overlay.h"

// Every port's label drawn beside it on the board, as the board model promises, while the
// zoom leaves room for it. Only the cells on screen are read, and the zoom threshold bounds
// how many of them there can be, so the cost of a frame does not grow with the board.
namespace sim_shell::runtime {

// A cell must be at least this many physical pixels across (at density 1) for its
// port's label to be drawn beside it.
inline constexpr float kMinLabelCellPixels = 24.0f;
// At most this many labels a frame: a screen of ports at the smallest labelled zoom.
inline constexpr std::size_t kMaxPortLabels = 1024;

// Appends a label for each labelled port whose cell is on the width x height screen.
void append_port_labels(const sim_core::board::Board& board, const sim_core::camera::Camera& camera, float width,
                        float height, float density, std::vector<sim_render::frame::OverlayText>& out);

}  // namespace sim_shell::runtime
