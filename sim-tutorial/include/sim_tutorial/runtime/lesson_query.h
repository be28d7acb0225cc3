#pragma once

#include <optional>

#include "sim_core/board/board.h"
#include "sim_core/cell.h"
#include "sim_tutorial/types/prompt.h"
#include "sim_vocabulary/toolbox.h"

// What a waiting lesson asks its host: the editor's choices and what the board holds.
// The window answers from its editor and simulation, `kelvari-cli lesson run` from its
// own; the lesson decides from the answers whether what it waits for is true.
namespace sim_tutorial::runtime {

class LessonQuery {
 public:
  virtual ~LessonQuery() = default;

  virtual std::optional<sim_vocabulary::toolbox::ToolKind> selected_tool() const = 0;
  virtual sim_core::board::PortKind port_kind() const = 0;
  virtual sim_vocabulary::toolbox::EditorMode mode() const = 0;
  // The cell's layers; null for an empty cell.
  virtual const sim_core::board::BoardCell* cell(sim_core::cell::Cell c) const = 0;
  // The live level of the port at c; only asked where the board has a port.
  virtual bool port_high(sim_core::cell::Cell c) const = 0;
  // Whether the simulation runs and is paused (a stopped one is not paused).
  virtual bool sim_paused() const = 0;
};

// A lesson's direction set as the board's connection mask: the low four bits (East 1,
// North 2, West 4, South 8).
constexpr sim_core::cell::Connections map_connections(uint8_t connections) {
  return static_cast<sim_core::cell::Connections>(connections & 0x0Fu);
}

// Whether the board satisfies a cell condition (`WaitCondition::is_board_condition`);
// false for every other kind.
bool board_condition_holds(const types::WaitCondition& condition, const LessonQuery& query);

}  // namespace sim_tutorial::runtime
