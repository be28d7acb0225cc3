#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/expected.h"
#include "sim_shell/input/context.h"
#include "sim_shell/input/selection.h"

// Cells being placed: a paste from the clipboard, a saved block or a dropped board file.
// They follow the pointer in the accepted or refused colour until a click places them as
// one `PasteBoard` edit; Escape (or the selection bar's cancel) drops them. Copy and cut
// write the selection as block text for the system clipboard, which the shell carries.
namespace sim_shell::input {

// Pasted or dropped text beyond this is refused unread, as an import is.
inline constexpr size_t kMaxBlockTextBytes = size_t{64} << 20;

struct InputState;

// The block text of the selected cells: a version 1 board file of them, moved so that
// their lowest corner is at (0, 0).
std::string block_text(const sim_core::board::Board& board, const std::vector<Cell>& cells);

// Reads block text (any board file), bounded in size. The message says why not.
sim_core::Expected<sim_core::board::Board, std::string> read_block_text(std::string_view text);

// The block text of the floating block, or else of the selection; absent when neither
// holds a cell. What Copy and Save as block take.
std::optional<std::string> selection_block_text(const InputState& input, const sim_core::board::Board* board);
// Ctrl+C: the selection's (or the floating block's) text goes to `clipboard_out`.
// False when there is nothing to copy.
bool copy_selection(InputState& input, const sim_core::board::Board* board);
// Ctrl+X: copies, then deletes the selection as one undoable step.
bool cut_selection(InputState& input, const sim_core::board::Board* board);

// Starts placing `block` in Select mode, centred on `pointer` when there is one (else
// where it lies). An empty block changes nothing and returns false.
bool begin_floating(InputState& input, sim_core::board::Board block, std::optional<Cell> pointer,
                    const sim_core::board::Board* board);
// Text from the clipboard or a dropped file: floated (nothing returned), or the reason it
// was not, and nothing changed.
std::optional<std::string> float_block_text(InputState& input, std::string_view text, std::optional<Cell> pointer,
                                            const sim_core::board::Board* board);

// Follows the pointer: the block's grab cell goes to `pointer`; validity is rechecked.
void follow_pointer_floating(InputState& input, Cell pointer, const sim_core::board::Board* board);
// A click: queues the paste when the board accepts it (the placed cells become the
// selection) and returns true; a refused placement keeps floating.
bool place_floating(InputState& input, const sim_core::board::Board* board);
void cancel_floating(InputState& input);

// R, Shift+R and M: turn or mirror the floating block in place, or else the selection on
// the board as one undoable edit. A refused edit changes nothing and marks the cell at
// fault. False when there is nothing to turn.
bool turn_selection(InputState& input, sim_core::board::Turn turn, const sim_core::board::Board* board);
bool mirror_selection(InputState& input, const sim_core::board::Board* board);

}  // namespace sim_shell::input
