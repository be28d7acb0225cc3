#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim_core/board/tile_map.h"
#include "sim_core/cell.h"
#include "sim_core/expected.h"

namespace sim_core::board {

using cell::Cell;
using cell::Connections;
using cell::Direction;

enum class SiliconKind : uint8_t { N = 0, P = 1 };

enum class PortKind : uint8_t { Input = 0, Output = 1, Clock = 2, PowerHigh = 3 };

inline constexpr uint32_t kDefaultClockPeriodTicks = 16;

// A present metal layer.
struct Trace {
  Connections connections = 0;
  friend bool operator==(const Trace&, const Trace&) = default;
};

// A present silicon layer.
struct SiliconTrace {
  SiliconKind kind = SiliconKind::N;
  Connections connections = 0;
  friend bool operator==(const SiliconTrace&, const SiliconTrace&) = default;
};

struct Port {
  PortKind kind = PortKind::Input;
  std::string label;
  bool initial_state = false;
  uint32_t clock_period_ticks = kDefaultClockPeriodTicks;
  friend bool operator==(const Port&, const Port&) = default;
};

// An optional trace layer kept in the layer's own two bytes: absence is marked by a
// connection byte no real trace has (real connections never use the upper bits).
template <typename Layer>
class LayerSlot {
 public:
  LayerSlot() = default;
  LayerSlot(std::nullopt_t) {}
  LayerSlot(const Layer& layer) : value_(layer) {}

  bool has_value() const { return value_.connections != kAbsent; }
  explicit operator bool() const { return has_value(); }
  Layer& operator*() { return value_; }
  const Layer& operator*() const { return value_; }
  Layer* operator->() { return &value_; }
  const Layer* operator->() const { return &value_; }
  void reset() { value_ = absent(); }

  friend bool operator==(const LayerSlot&, const LayerSlot&) = default;

 private:
  static constexpr Connections kAbsent = 0xFF;
  static constexpr Layer absent() {
    Layer layer{};
    layer.connections = kAbsent;
    return layer;
  }
  Layer value_ = absent();
};

// An optional port kept out of line: ports are rare, and a pointer keeps every
// other cell small. Copies are deep.
class PortSlot {
 public:
  PortSlot() = default;
  PortSlot(std::nullopt_t) {}
  PortSlot(Port port) : port_(std::make_unique<Port>(std::move(port))) {}
  PortSlot(const PortSlot& other) : port_(other.port_ ? std::make_unique<Port>(*other.port_) : nullptr) {}
  PortSlot(PortSlot&&) noexcept = default;
  PortSlot& operator=(const PortSlot& other) {
    if (this != &other) port_ = other.port_ ? std::make_unique<Port>(*other.port_) : nullptr;
    return *this;
  }
  PortSlot& operator=(PortSlot&&) noexcept = default;

  bool has_value() const { return port_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  Port& operator*() { return *port_; }
  const Port& operator*() const { return *port_; }
  Port* operator->() { return port_.get(); }
  const Port* operator->() const { return port_.get(); }
  void reset() { port_.reset(); }

  friend bool operator==(const PortSlot& a, const PortSlot& b) {
    if (!a.port_ || !b.port_) return a.port_ == b.port_;
    return *a.port_ == *b.port_;
  }

 private:
  std::unique_ptr<Port> port_;
};

// One grid cell; every layer optional.
struct BoardCell {
  LayerSlot<Trace> metal;
  LayerSlot<Trace> metal_overlay;
  LayerSlot<SiliconTrace> silicon_primary;
  LayerSlot<SiliconTrace> silicon_overlay;
  bool via = false;
  PortSlot port;

  bool empty() const { return !metal && !metal_overlay && !silicon_primary && !silicon_overlay && !via && !port; }
  friend bool operator==(const BoardCell&, const BoardCell&) = default;
};

// The connections to add to one cell's trace.
struct TraceStep {
  Cell cell;
  Connections connections = 0;
  friend bool operator==(const TraceStep&, const TraceStep&) = default;
};

enum class EraseTarget : uint8_t { Metal = 0, MetalBridge = 1, Silicon = 2, Via = 3, Port = 4 };

// A quarter turn, as seen on screen (North up).
enum class Turn : uint8_t { Clockwise = 0, Anticlockwise = 1 };

class Board;

namespace edits {
struct PaintMetalTrace {
  std::vector<TraceStep> steps;
  friend bool operator==(const PaintMetalTrace&, const PaintMetalTrace&) = default;
};
struct PaintMetalBridgeTrace {
  std::vector<TraceStep> steps;
  friend bool operator==(const PaintMetalBridgeTrace&, const PaintMetalBridgeTrace&) = default;
};
struct PaintSiliconTrace {
  SiliconKind kind = SiliconKind::N;
  std::vector<TraceStep> steps;
  friend bool operator==(const PaintSiliconTrace&, const PaintSiliconTrace&) = default;
};
struct PlaceVia {
  Cell cell;
  friend bool operator==(const PlaceVia&, const PlaceVia&) = default;
};
struct SetPort {
  Cell cell;
  Port port;
  friend bool operator==(const SetPort&, const SetPort&) = default;
};
struct RemovePort {
  Cell cell;
  friend bool operator==(const RemovePort&, const RemovePort&) = default;
};
struct EraseLayer {
  Cell cell;
  EraseTarget target = EraseTarget::Metal;
  uint8_t kind = 0;  // SiliconKind for Silicon, PortKind for Port, ignored otherwise
  friend bool operator==(const EraseLayer&, const EraseLayer&) = default;
};
struct MoveCells {
  std::vector<Cell> cells;
  int32_t dx = 0;
  int32_t dy = 0;
  friend bool operator==(const MoveCells&, const MoveCells&) = default;
};
struct DeleteCells {
  std::vector<Cell> cells;
  friend bool operator==(const DeleteCells&, const DeleteCells&) = default;
};
struct DuplicateCells {
  std::vector<Cell> cells;
  int32_t dx = 0;
  int32_t dy = 0;
  friend bool operator==(const DuplicateCells&, const DuplicateCells&) = default;
};
// Turns the listed cells a quarter turn inside their bounding box, keeping its lowest
// corner where it is.
struct RotateCells {
  std::vector<Cell> cells;
  Turn turn = Turn::Clockwise;
  friend bool operator==(const RotateCells&, const RotateCells&) = default;
};
// Mirrors the listed cells left to right inside their bounding box.
struct MirrorCells {
  std::vector<Cell> cells;
  friend bool operator==(const MirrorCells&, const MirrorCells&) = default;
};
// Places a copy of another board's cells at an offset (a paste or a saved block).
struct PasteBoard {
  std::shared_ptr<const Board> block;
  int32_t dx = 0;
  int32_t dy = 0;
  friend bool operator==(const PasteBoard& a, const PasteBoard& b);
};
}  // namespace edits

using BoardEdit =
    std::variant<edits::PaintMetalTrace, edits::PaintMetalBridgeTrace, edits::PaintSiliconTrace, edits::PlaceVia,
                 edits::SetPort, edits::RemovePort, edits::EraseLayer, edits::MoveCells, edits::DeleteCells,
                 edits::DuplicateCells, edits::RotateCells, edits::MirrorCells, edits::PasteBoard>;

// Why an edit was refused; `cell` is the cell at fault.
struct BoardEditError {
  enum class Kind : uint8_t {
    InvalidMetalOverlay = 0,
    InvalidSiliconOverlay = 1,
    InvalidVia = 2,
    InvalidPortPlacement = 3,
    InvalidSiliconPortOverlap = 4,
    MoveConflict = 5,
  };
  Kind kind;
  Cell cell;

  // "InvalidVia { cell: Cell { x: 3, y: -2 } }": the form log lines and file errors use.
  std::string debug_string() const;
  friend bool operator==(const BoardEditError&, const BoardEditError&) = default;
};

const char* kind_name(BoardEditError::Kind kind);

// Success carries whether the board changed.
using EditResult = Expected<bool, BoardEditError>;

// The cells live in a TileMap (see tile_map.h): copying a board is cheap, and an edited
// copy shares every tile it did not touch with the original.
class Board {
 public:
  using Cells = TileMap<BoardCell>;

  const BoardCell* get(Cell c) const { return cells_.find(c); }
  const Cells& cells() const { return cells_; }
  size_t size() const { return cells_.size(); }
  uint64_t revision() const { return revision_; }
  void set_revision(uint64_t revision) { revision_ = revision; }
  // Saturating: the counter never wraps back to values already seen.
  void advance_revision();
  // Estimated bytes of the whole board, counting shared tiles as if owned.
  size_t memory_bytes() const;
  // Estimated bytes this board holds that `other` does not share with it.
  size_t memory_bytes_beyond(const Board& other) const;
  // Makes room for `count` cells at once, as reading a board file of known size does.
  void reserve(size_t count) { cells_.reserve(count); }

  EditResult apply_edit(const BoardEdit& edit);
  // Tries the batch on a scratch board of the cells it touches; this board is unchanged.
  EditResult validate_edits(const std::vector<BoardEdit>& batch) const;
  bool erase_would_change(Cell c, EraseTarget target, uint8_t kind) const;

  // Per-cell painting and placing (board/paint).
  EditResult paint_metal_trace(const TraceStep& step);
  EditResult paint_metal_bridge_trace(const TraceStep& step);
  EditResult paint_silicon_trace(SiliconKind kind, const TraceStep& step);
  EditResult place_via(Cell c);
  EditResult set_port(Cell c, const Port& port);

  // Erasing and relocating (board/erase, board/relocate).
  EditResult remove_port(Cell c);
  EditResult erase_layer(Cell c, EraseTarget target, uint8_t kind);
  EditResult delete_cells(const std::vector<Cell>& cells);
  EditResult move_cells(const std::vector<Cell>& cells, int32_t dx, int32_t dy);
  EditResult duplicate_cells(const std::vector<Cell>& cells, int32_t dx, int32_t dy);
  EditResult rotate_cells(const std::vector<Cell>& cells, Turn turn);
  EditResult mirror_cells(const std::vector<Cell>& cells);
  // Refuses when a copy would land on an occupied cell; a pasted port whose label is
  // taken here gets the next free label of its kind.
  EditResult paste_board(const Board& pasted, int32_t dx, int32_t dy);
  // The first occupied cell a paste at this offset would land on.
  std::optional<Cell> paste_conflict(const Board& pasted, int32_t dx, int32_t dy) const;

  // Stores contents at c, or removes c when the contents are empty, as it comes: no rule
  // is checked, so tests can build boards the editing rules would refuse.
  void store(Cell c, BoardCell contents);

 private:
  // The board's own edits (src/board/cell_frame.h) reach the cell removal and the
  // neighbour pruning through this.
  friend struct CellEditAccess;

  // Clears the back-bits of neighbours toward connections that `c` no longer has.
  // `now` is the cell's new contents, or nullptr when the cell was removed.
  void prune_removed_neighbor_connections(Cell c, const BoardCell& old_layers, const BoardCell* now);
  // Removes c and returns what it held (empty contents for an unoccupied cell).
  BoardCell take(Cell c);

  Cells cells_;
  uint64_t revision_ = 0;
};

namespace edits {
inline bool operator==(const PasteBoard& a, const PasteBoard& b) {
  if (a.dx != b.dx || a.dy != b.dy) return false;
  if (a.block == nullptr || b.block == nullptr) return a.block == b.block;
  return a.block->cells() == b.block->cells();
}
}  // namespace edits

// Where an edit that relocates cells (move, rotate, mirror) takes `c`, judged on the
// board before the edit; absent when the edit leaves `c` where it is.
std::optional<Cell> relocated_cell(const Board& board, const BoardEdit& edit, Cell c);

}  // namespace sim_core::board
