#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim_core/cell.h"
#include "sim_vocabulary/lesson.h"

// What passes between the lesson runtime and the host that shows it: the prompt on the
// panel and the condition a Wait prompt blocks on. Numeric values are compared by the
// host and printed by kelvari-cli, so every value is fixed.
namespace sim_tutorial::types {

using sim_vocabulary::lesson::WaitKind;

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
  constexpr bool is_board_condition() const { return sim_vocabulary::lesson::is_board_wait(kind); }
  // The kinds that state levels the board must show, which only a running simulation
  // can bring about.
  constexpr bool needs_running_simulation() const {
    return sim_vocabulary::lesson::wait_needs_running_simulation(kind);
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
