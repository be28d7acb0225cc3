#include "sim_shell/cli/lesson_vectors.h"

#include "sim_shell/cli/vectors.h"

namespace sim_shell::cli {

using sim_tutorial::types::VectorsCheck;

sim_tutorial::types::VectorsCheck check_lesson_table(const std::map<std::string, std::string>& tables,
                                                     std::string_view name, const sim_core::board::Board& board) {
  VectorsCheck check;
  const auto found = tables.find(std::string(name));
  if (found == tables.end()) {
    check.message = "the lesson has no table " + std::string(name) + ".vectors";
    check.table_broken = true;
    return check;
  }
  auto table = parse_vectors(found->second);
  if (!table) {
    check.message =
        std::string(name) + ".vectors line " + std::to_string(table.error().line) + ": " + table.error().message;
    check.table_broken = true;
    return check;
  }
  // The table's first row speaks of inputs at rest: inputs the learner left on start low.
  sim_core::board::Board resting = board;
  for (const auto& entry : board.cells()) {
    ++check.cells;
    if (entry.value.silicon_overlay) ++check.transistors;
    if (entry.value.port && entry.value.port->kind == sim_core::board::PortKind::Input &&
        entry.value.port->initial_state) {
      sim_core::board::Port off = *entry.value.port;
      off.initial_state = false;
      resting.set_port(entry.cell, off);
    }
  }
  const VectorsVerdict verdict = check_vectors(std::move(resting), *table, kMaxLessonCheckTicks);
  check.passed = verdict.passed();
  check.response_ticks = verdict.slowest_response;
  if (!check.passed) check.message = verdict.message;
  // A port the learner erased is theirs to put back; a table that runs too long is the
  // lesson's fault.
  check.table_broken = verdict.kind == VectorsVerdict::Kind::TooLong;
  return check;
}

}  // namespace sim_shell::cli
