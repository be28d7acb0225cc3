#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "sim_core/board/board.h"
#include "sim_tutorial/types/vectors_check.h"

// A puzzle lesson's check: the learner's board run against one of the lesson's vectors
// tables with the engine of `kelvari-cli test`, for the window and `kelvari-cli lesson
// run` alike.
namespace sim_shell::cli {

// A lesson's check runs on the event-loop thread after an edit, so a table may ask for
// at most this many ticks (25 simulated seconds).
inline constexpr uint64_t kMaxLessonCheckTicks = 500;

// Checks a copy of `board` against `tables[name]`. A table that is missing or does not
// parse, or whose columns name ports the board lacks, fails with `table_broken` set.
sim_tutorial::types::VectorsCheck check_lesson_table(const std::map<std::string, std::string>& tables,
                                                     std::string_view name, const sim_core::board::Board& board);

}  // namespace sim_shell::cli
