/*
 * Turns a refused edit into readable text, naming the rule that was broken and the cell where it
 * happened.
 */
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
  // Reached only by a value outside the enumeration.
  return "Unknown";
}

// InvalidVia at x 3, y -2 gives "InvalidVia { cell: Cell { x: 3, y: -2 } }".
std::string BoardEditError::debug_string() const {
  std::string text = kind_name(kind);
  text.append(" { cell: Cell { x: ").append(std::to_string(cell.x));
  text.append(", y: ").append(std::to_string(cell.y)).append(" } }");
  return text;
}

}  // namespace sim_core::board
