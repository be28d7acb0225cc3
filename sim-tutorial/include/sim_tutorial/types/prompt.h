#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim_core/cell.h"

// What passes between the lesson runtime and the host that shows it: the prompt on the
// panel and the condition a Wait prompt blocks on. Numeric values are compared by the
// host and printed by kelvari-cli, so every value is fixed.
namespace sim_tutorial::types {

// What a Wait prompt is blocked on. Kind 16 (None) is what an unrecognised condition
// parses to; it never reaches a Wait prompt.
enum class WaitKind : uint8_t {
  ToolSelected = 0,      // parameter: ToolKind
  PortKindSelected = 1,  // parameter: PortKind
  ModeSelected = 2,      // parameter: EditorMode
  PlacedMetal = 3,
  PlacedSiliconN = 4,
  PlacedSiliconP = 5,
  PlacedVia = 6,
  PlacedPort = 7,
  Erased = 8,
  SimRunning = 9,
  SimStopped = 10,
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

// One port and the level it must show.
struct PortLevelAt {
  int32_t x = 0;
  int32_t y = 0;
  uint8_t level = 0;  // 0 low, 1 high

  constexpr sim_core::cell::Cell cell() const { return {x, y}; }
  friend constexpr bool operator==(const PortLevelAt&, const PortLevelAt&) = default;
};

// Fields a kind does not use stay zero.
struct WaitCondition {
  WaitKind kind = WaitKind::None;
  uint8_t parameter = 0;
  uint8_t silicon = 0;
  int32_t x = 0;
  int32_t y = 0;
  std::string table{};                // VectorsPass only
  std::vector<PortLevelAt> levels{};  // PortLevels only

  constexpr sim_core::cell::Cell cell() const { return {x, y}; }
  constexpr bool is_valid() const { return kind != WaitKind::None; }
  // The kinds the host decides by looking at the board.
  constexpr bool is_board_condition() const {
    return (kind >= WaitKind::CellHasMetal && kind <= WaitKind::PortLevel) || kind == WaitKind::PortLevels;
  }
  // The kinds that state levels the board must show, which only a running simulation
  // can bring about.
  constexpr bool needs_running_simulation() const {
    return kind == WaitKind::PortLevel || kind == WaitKind::PortLevels;
  }

  friend constexpr bool operator==(const WaitCondition&, const WaitCondition&) = default;
};

enum class PromptState : uint8_t {
  Idle = 0,      // created, nothing shown yet
  Line = 1,      // a line the user acknowledges
  Options = 2,   // a choice
  Wait = 3,      // blocked until `wait_condition` is met
  Finished = 4,  // the dialogue ended or failed; final
};

// What the panel shows now. The Line and Options payloads live on the runtime
// (`line_text`, `speaker`, `options`); a Wait carries its own text and condition.
struct TutorialPrompt {
  PromptState state = PromptState::Idle;
  std::string wait_text;
  WaitCondition wait_condition;

  static TutorialPrompt wait(std::string text, WaitCondition condition) {
    return {PromptState::Wait, std::move(text), condition};
  }
  // The states the panel is drawn and takes pointer input in.
  constexpr bool is_shown() const {
    return state == PromptState::Line || state == PromptState::Options || state == PromptState::Wait;
  }

  friend bool operator==(const TutorialPrompt&, const TutorialPrompt&) = default;
};

// One entry of an Options prompt; unavailable options are listed but cannot be chosen.
struct TutorialOption {
  std::string text;
  bool available = true;

  friend bool operator==(const TutorialOption&, const TutorialOption&) = default;
};

}  // namespace sim_tutorial::types
