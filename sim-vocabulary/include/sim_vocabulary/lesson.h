#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sim_vocabulary/bar_slots.h"
#include "sim_vocabulary/code.h"
#include "sim_vocabulary/toolbox.h"

// The words a lesson script, its host and `kelvari-cli lesson run` share: what the user
// did (events), what a lesson waits for (conditions), what it highlights, and how its
// commands name port kinds, modes and the run state. One table each, with the numbers
// that lessons and the tool's records carry.
namespace sim_vocabulary::lesson {

using toolbox::EditorMode;
using toolbox::PortKind;
using toolbox::ToolKind;

template <typename T>
struct Named {
  std::string_view name;
  T value;
};

enum class TutorialEvent : uint8_t {
  ToolSelected = 0,      // parameter: ToolKind
  PortKindSelected = 1,  // parameter: PortKind
  ModeSelected = 2,      // parameter: EditorMode
  PlacedMetal = 3,       // PlacedMetal..PlacedPort follow ToolKind order
  PlacedSiliconN = 4,
  PlacedSiliconP = 5,
  PlacedVia = 6,
  PlacedPort = 7,
  Erased = 8,
  SimRunning = 9,
  SimStopped = 10,
  BoardConditionMet = 11,
};

// The event of painting with a tool.
constexpr TutorialEvent placed_event(ToolKind tool) {
  return static_cast<TutorialEvent>(static_cast<uint8_t>(TutorialEvent::PlacedMetal) + static_cast<uint8_t>(tool));
}
static_assert(placed_event(ToolKind::Port) == TutorialEvent::PlacedPort);

// What a Wait prompt is blocked on. Kind 16 (None) is what an unrecognised condition
// parses to; it never reaches a Wait prompt. Kinds 0..10 are met by the event of the
// same number; the cell kinds by what the board holds.
enum class WaitKind : uint8_t {
  ToolSelected = code(TutorialEvent::ToolSelected),          // parameter: ToolKind
  PortKindSelected = code(TutorialEvent::PortKindSelected),  // parameter: PortKind
  ModeSelected = code(TutorialEvent::ModeSelected),          // parameter: EditorMode
  PlacedMetal = code(TutorialEvent::PlacedMetal),
  PlacedSiliconN = code(TutorialEvent::PlacedSiliconN),
  PlacedSiliconP = code(TutorialEvent::PlacedSiliconP),
  PlacedVia = code(TutorialEvent::PlacedVia),
  PlacedPort = code(TutorialEvent::PlacedPort),
  Erased = code(TutorialEvent::Erased),
  SimRunning = code(TutorialEvent::SimRunning),
  SimStopped = code(TutorialEvent::SimStopped),
  CellHasMetal = 11,    // cell; parameter: direction mask
  CellHasSilicon = 12,  // cell; parameter: direction mask; silicon: 0 N, 1 P
  CellHasVia = 13,      // cell
  CellHasPort = 14,     // cell
  PortLevel = 15,       // cell; parameter: 0 low, 1 high
  None = 16,
  VectorsPass = 17,  // table: the lesson's vectors table that must pass
  PortLevels = 18,   // levels: every listed port shows its level at once
  SimPaused = 19,    // parameter: 1 the run is paused, 0 it runs on
};

// The event kinds a wait of the same number is met by, and the kinds the board decides.
constexpr bool is_event_wait(WaitKind kind) { return kind <= WaitKind::SimStopped; }
constexpr bool is_board_wait(WaitKind kind) {
  return (kind >= WaitKind::CellHasMetal && kind <= WaitKind::PortLevel) || kind == WaitKind::PortLevels;
}
// The kinds that state levels the board must show, which only a running simulation can
// bring about.
constexpr bool wait_needs_running_simulation(WaitKind kind) {
  return kind == WaitKind::PortLevel || kind == WaitKind::PortLevels;
}
// Events whose parameter must match the condition's as well.
constexpr bool wait_compares_parameter(WaitKind kind) { return kind <= WaitKind::ModeSelected; }
constexpr WaitKind wait_for_event(TutorialEvent event) { return static_cast<WaitKind>(event); }

struct NamedCondition {
  std::string_view name;
  WaitKind kind;
  uint8_t parameter;
};

// "wait_for" conditions that take no more words.
inline constexpr NamedCondition kSimpleConditions[] = {
    {"tool_metal", WaitKind::ToolSelected, code(ToolKind::Metal)},
    {"tool_silicon_n", WaitKind::ToolSelected, code(ToolKind::SiliconN)},
    {"tool_silicon_p", WaitKind::ToolSelected, code(ToolKind::SiliconP)},
    {"tool_via", WaitKind::ToolSelected, code(ToolKind::Via)},
    {"tool_port", WaitKind::ToolSelected, code(ToolKind::Port)},
    {"port_kind_input", WaitKind::PortKindSelected, code(PortKind::Input)},
    {"port_kind_output", WaitKind::PortKindSelected, code(PortKind::Output)},
    {"port_kind_clock", WaitKind::PortKindSelected, code(PortKind::Clock)},
    {"port_kind_power", WaitKind::PortKindSelected, code(PortKind::PowerHigh)},
    {"mode_paint", WaitKind::ModeSelected, code(EditorMode::Paint)},
    {"mode_erase", WaitKind::ModeSelected, code(EditorMode::Erase)},
    {"mode_select", WaitKind::ModeSelected, code(EditorMode::Select)},
    {"mode_interact", WaitKind::ModeSelected, code(EditorMode::Interact)},
    {"placed_metal", WaitKind::PlacedMetal, 0},
    {"placed_silicon_n", WaitKind::PlacedSiliconN, 0},
    {"placed_silicon_p", WaitKind::PlacedSiliconP, 0},
    {"placed_via", WaitKind::PlacedVia, 0},
    {"placed_port", WaitKind::PlacedPort, 0},
    {"erased", WaitKind::Erased, 0},
    {"sim_running", WaitKind::SimRunning, 0},
    {"sim_stopped", WaitKind::SimStopped, 0},
    {"sim_paused", WaitKind::SimPaused, 1},
    {"sim_unpaused", WaitKind::SimPaused, 0},
};

// Conditions on one cell that take exactly x y.
inline constexpr NamedCondition kCellConditions[] = {
    {"cell_has_via", WaitKind::CellHasVia, 0},
    {"cell_has_port", WaitKind::CellHasPort, 0},
    {"port_low", WaitKind::PortLevel, 0},
    {"port_high", WaitKind::PortLevel, 1},
};

// Conditions on a trace of one cell: x y and direction words; the parameter is the
// silicon kind (0 for metal).
struct NamedTraceCondition {
  std::string_view name;
  WaitKind kind;
  uint8_t silicon;
  size_t min_directions;  // a metal trace needs two ends
};
inline constexpr NamedTraceCondition kTraceConditions[] = {
    {"cell_has_metal", WaitKind::CellHasMetal, 0, 2},
    {"cell_has_silicon_n", WaitKind::CellHasSilicon, code(sim_core::board::SiliconKind::N), 1},
    {"cell_has_silicon_p", WaitKind::CellHasSilicon, code(sim_core::board::SiliconKind::P), 1},
};

// The events `kelvari-cli lesson run` steps name, in event order. A cell condition has
// no event: the lesson looks at the board.
inline constexpr Named<TutorialEvent> kEventNames[] = {
    {"tool_selected", TutorialEvent::ToolSelected},
    {"port_kind_selected", TutorialEvent::PortKindSelected},
    {"mode_selected", TutorialEvent::ModeSelected},
    {"placed_metal", TutorialEvent::PlacedMetal},
    {"placed_silicon_n", TutorialEvent::PlacedSiliconN},
    {"placed_silicon_p", TutorialEvent::PlacedSiliconP},
    {"placed_via", TutorialEvent::PlacedVia},
    {"placed_port", TutorialEvent::PlacedPort},
    {"erased", TutorialEvent::Erased},
    {"sim_running", TutorialEvent::SimRunning},
    {"sim_stopped", TutorialEvent::SimStopped},
};

// "set_port_kind" words ("power" is the short spelling of "power_high").
inline constexpr Named<PortKind> kPortKindWords[] = {
    {"input", PortKind::Input},     {"output", PortKind::Output},        {"clock", PortKind::Clock},
    {"power", PortKind::PowerHigh}, {"power_high", PortKind::PowerHigh},
};
// "set_editor_mode" words.
inline constexpr Named<EditorMode> kEditorModeWords[] = {
    {"paint", EditorMode::Paint},
    {"erase", EditorMode::Erase},
    {"select", EditorMode::Select},
    {"interact", EditorMode::Interact},
};
// "set_sim_running" words: true runs, false stops.
inline constexpr Named<bool> kSimRunningWords[] = {
    {"on", true}, {"true", true}, {"running", true}, {"off", false}, {"false", false}, {"stopped", false},
};

// "highlight" targets: "tool_" followed by a tool slot index, or a bar item by name.
inline constexpr std::string_view kToolHighlightPrefix = "tool_";
inline constexpr Named<size_t> kHighlightTargets[] = {
    {"erase", toolbox::kModeSlot},  // the mode button
    {"settings", toolbox::kSettingsSlot}, {"pause", toolbox::kPauseSlot},     {"run", toolbox::kRunStopSlot},
    {"stop", toolbox::kRunStopSlot},      {"runstop", toolbox::kRunStopSlot},
};

// The bar slot a "tool_N" highlight glows on; indices past the last tool stay on it.
constexpr size_t tool_highlight_slot(unsigned tool) {
  return tool < static_cast<unsigned>(toolbox::kToolCount) ? toolbox::tool_slot(static_cast<ToolKind>(tool))
                                                           : toolbox::kLastToolSlot;
}

// The value a word names in one of these tables; absent for any other word.
template <typename T, size_t N>
constexpr std::optional<T> named(const Named<T> (&table)[N], std::string_view word) {
  for (const Named<T>& entry : table) {
    if (entry.name == word) return entry.value;
  }
  return std::nullopt;
}

}  // namespace sim_vocabulary::lesson
