/*
 * Decides whether the board, seen through a LessonQuery, currently meets a wait condition.
 * Conditions that are not about the board are false, and so is a cell the query does not return.
 */
#include "sim_tutorial/runtime/lesson_query.h"

#include <algorithm>

#include "sim_vocabulary/code.h"

namespace sim_tutorial::runtime {
namespace {

using sim_core::board::LayerSlot;
using sim_core::board::SiliconTrace;
using types::WaitCondition;
using types::WaitKind;

// Connections must be equal, not merely include the wanted ones, so an extra connection fails the
// match.
bool silicon_matches(const LayerSlot<SiliconTrace>& layer, const WaitCondition& condition) {
  return layer && sim_vocabulary::code(layer->kind) == condition.silicon &&
         layer->connections == map_connections(condition.parameter);
}

}  // namespace

bool board_condition_holds(const WaitCondition& condition, const LessonQuery& query) {
  if (!condition.is_board_condition()) return false;
  if (condition.kind == WaitKind::PortLevels) {
    // Every listed port must exist and show its level in the same call. This branch comes before
    // the single-cell lookup because the positions are in the list, not in the condition's own x
    // and y.
    return std::all_of(condition.levels.begin(), condition.levels.end(), [&](const types::PortLevelAt& wanted) {
      const sim_core::board::BoardCell* port_cell = query.cell(wanted.cell());
      return port_cell != nullptr && port_cell->port && query.port_high(wanted.cell()) == (wanted.level != 0);
    });
  }
  const sim_core::board::BoardCell* cell = query.cell(condition.cell());
  if (cell == nullptr) return false;
  switch (condition.kind) {
    case WaitKind::CellHasMetal: return cell->metal && cell->metal->connections == map_connections(condition.parameter);
    case WaitKind::CellHasSilicon:
      return silicon_matches(cell->silicon_primary, condition) || silicon_matches(cell->silicon_overlay, condition);
    case WaitKind::CellHasVia: return cell->via;
    case WaitKind::CellHasPort: return static_cast<bool>(cell->port);
    case WaitKind::PortLevel:
      return cell->port && query.port_high(condition.cell()) == ((condition.parameter & 1u) != 0);
    default: return false;
  }
}

}  // namespace sim_tutorial::runtime
