#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/board/json.h"
#include "sim_core/expected.h"

namespace sim_core::board {

// One cell record of a board file, as read, before the editing rules are applied.
struct CellRecord {
  Cell cell;
  BoardCell contents;
};

// A board file's document: its version and cell records in file order.
struct BoardDocument {
  uint32_t version = 0;
  std::vector<CellRecord> records;
};

// The general reader: any JSON text, with an exact description of what is wrong.
Expected<BoardDocument, BoardJsonError> read_board_document(std::string_view text);

// The reader for the common case, several times faster: documents in the form the board
// writer produces (records as objects, labels without escapes or bytes outside ASCII,
// known keys only, integers in range, any JSON white space). Returns the document the
// general reader would return, or nothing for any other text, valid or not, which the
// general reader then judges.
std::optional<BoardDocument> read_board_document_fast(std::string_view text);

}  // namespace sim_core::board
