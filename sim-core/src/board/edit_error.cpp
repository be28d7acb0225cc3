#include <string>

#include "sim_core/board/board.h"

namespace sim_core::board {

const char* kind_name(BoardEditError::Kind kind) {
  switch (kind) {
    case BoardEditError::Kind::InvalidMetalOverlay: return "InvalidMetalOverlay";
    case BoardEditError::Kind::InvalidSiliconOverlay: return "InvalidSiliconOverlay";
    case BoardEditError::Kind::InvalidVia: return "InvalidVia";
    case BoardEditError::Kind::InvalidPortPlacement: return "InvalidPortPlacement";
    case BoardEditError::Kind::InvalidSiliconPortOverlap: return "InvalidSiliconPortOverlap";
    case BoardEditError::Kind::MoveConflict: return "MoveConflict";
  }
  return "Unknown";
}

std::string BoardEditError::debug_string() const {
  return std::string(kind_name(kind)) + " { cell: Cell { x: " + std::to_string(cell.x) +
         ", y: " + std::to_string(cell.y) + " } }";
}

}  // namespace sim_core::board
