#pragma once

#include "sim_core/board/board.h"
#include "sim_shell/input/input_state.h"

// How the selection editor's commits reach the board: one recorded command per commit,
// and the revision that commit will produce, so the selection follows its own edit.
namespace sim_shell::input {

// Records that the selection follows the board through the editor's own commit.
void expect_own_commit(SelectionEditor& selection, const sim_core::board::Board* board);

// One recorded command per commit, so each is one undo step.
void queue_single_edit(InputState& input, sim_core::board::BoardEdit edit);

sim_core::board::EditResult single_edit_verdict(const sim_core::board::Board& board, sim_core::board::BoardEdit edit);
bool single_edit_accepted(const sim_core::board::Board& board, sim_core::board::BoardEdit edit);

}  // namespace sim_shell::input
