#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sim_core/board/board.h"

namespace sim_core::board {

// Why a board file could not be read. `message()` is the text callers log or show.
struct BoardJsonError {
  enum class Kind : uint8_t { Parse = 0, UnsupportedVersion = 1, DuplicateCell = 2, InvalidCell = 3 };
  Kind kind = Kind::Parse;
  std::string parse_description;  // Parse: the JSON reader's own description
  uint32_t version = 0;           // UnsupportedVersion
  Cell cell;                      // DuplicateCell, InvalidCell
  BoardEditError reason{};        // InvalidCell

  std::string message() const;
};

// The version 1 board file text: cells in (y, x) order, two-space indentation, no
// trailing newline.
std::string to_json(const Board& board);

// The same text handed to `sink` in pieces of about `piece_bytes` (never more than one
// cell past it), so a large board is written without holding its text whole. A sink that
// returns false gets nothing more.
void to_json_pieces(const Board& board, size_t piece_bytes, const std::function<bool(std::string_view)>& sink);

// Reads a board file by replaying the editing operations cell by cell; the new board
// has revision 0.
Expected<Board, BoardJsonError> from_json(std::string_view text);

}  // namespace sim_core::board
