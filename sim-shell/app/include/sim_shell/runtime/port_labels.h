#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/camera/camera.h"
#include "sim_core/cell.h"
#include "sim_core/rect.h"
#include "sim_render/frame/overlay.h"

// Every port's label drawn beside it on the board, as the board model promises, while the
// zoom leaves room for it. Only the cells on screen are read, and the zoom threshold bounds
// how many of them there can be, so the cost of a frame does not grow with the board.
// Each label sits on a free side of its port (west of an input whose wire leaves east,
// east of an output, above or below otherwise) and never over another label, a port or
// the area the caller keeps clear; a label with no such place is left out at this zoom.
namespace sim_shell::runtime {

// A cell must be at least this many physical pixels across (at density 1) for its
// port's label to be drawn beside it: a line of the smallest label font with room to spare,
// so that a board as wide as the course's counter still shows its names when it fits a
// 1280-pixel window.
inline constexpr float kMinLabelCellPixels = 16.0f;
// At most this many labels a frame: a screen of ports at the smallest labelled zoom.
inline constexpr std::size_t kMaxPortLabels = 1024;

// The screen the labels are laid out for.
struct PortLabelView {
  float width = 0.0f;
  float height = 0.0f;
  float density = 1.0f;
  // No label is placed over this rectangle (the lesson panel).
  std::optional<sim_core::Rect> keep_clear;

  friend bool operator==(const PortLabelView&, const PortLabelView&) = default;
};

// One placed label: the text drawn at its corner, the side of its port it sits on and the
// rectangle it takes, in window pixels.
struct PlacedPortLabel {
  sim_core::cell::Cell port;
  sim_core::cell::Direction side = sim_core::cell::Direction::East;
  sim_core::Rect box;
};

// The labels of the frames, kept between frames: the ports on screen are collected again
// only when the board or the tiles on screen change, the labels' widths when the zoom
// changes, and the labels are placed again only when the camera or the view moved.
class PortLabelLayout {
 public:
  // This frame's labels; the same list as the last frame's while nothing they depend on
  // changed.
  std::span<const sim_render::frame::OverlayText> update(const sim_core::board::Board& board,
                                                         const sim_core::camera::Camera& camera,
                                                         const PortLabelView& view);
  // Where each of the last update's labels sits, in the same order.
  std::span<const PlacedPortLabel> placed() const { return placed_; }

 private:
  struct Candidate {
    sim_core::cell::Cell cell;
    std::string text;
    sim_core::board::PortKind kind = sim_core::board::PortKind::Input;
    // The sides whose neighbouring cell is empty.
    sim_core::cell::Connections free_sides = 0;
    float text_width = 0.0f;
  };

  void collect(const sim_core::board::Board& board, const sim_core::board::TileRect& tiles);
  void measure(float font_size);
  void place(const sim_core::camera::Camera& camera, const PortLabelView& view, float font_size);

  // What the ports were collected from.
  std::optional<sim_core::board::Board> collected_board_;
  sim_core::board::TileRect collected_tiles_{};
  std::vector<Candidate> candidates_;
  // Text widths at measured_size_.
  float measured_size_ = 0.0f;
  std::unordered_map<std::string, float> widths_;
  // What the labels were placed for.
  bool placed_valid_ = false;
  sim_core::camera::Vec2 placed_centre_{};
  float placed_zoom_ = 0.0f;
  PortLabelView placed_view_{};
  std::vector<sim_render::frame::OverlayText> labels_;
  std::vector<PlacedPortLabel> placed_;
  // The placement's buckets of taken rectangles, reused between placements.
  std::vector<std::vector<uint32_t>> buckets_;
  std::vector<sim_core::Rect> taken_;
};

}  // namespace sim_shell::runtime
