#pragma once

#include <cstdint>

// The two directions of traffic between the lesson runtime and its host: what the user
// did (reported through `TutorialRuntime::notify`) and what the lesson asks the editor
// to do (queued on `TutorialRuntime::actions`).
namespace sim_tutorial::types {

enum class TutorialEvent : uint8_t {
  ToolSelected = 0,      // parameter: ToolKind
  PortKindSelected = 1,  // parameter: PortKind
  ModeSelected = 2,      // parameter: EditorMode
  PlacedMetal = 3,       // PlacedMetal..PlacedPort are 3 + the ToolKind that painted
  PlacedSiliconN = 4,
  PlacedSiliconP = 5,
  PlacedVia = 6,
  PlacedPort = 7,
  Erased = 8,
  SimRunning = 9,
  SimStopped = 10,
  BoardConditionMet = 11,
};

enum class ActionKind : uint8_t {
  ClearBoard = 0,
  SetTool = 1,  // parameter: tool index as the script wrote it; the host rejects unknown ones
  ClearTool = 2,
  SetPortKind = 3,    // parameter: PortKind
  SetEditorMode = 4,  // parameter: EditorMode
  SetSimRunning = 5,  // parameter: 1 run, 0 stop
  NextLesson = 6,     // the host starts the course's next lesson
  RestoreBoard = 7,   // the host ends the lesson and brings the user's own board back
  SetSimPaused = 8,   // parameter: 1 pause the running simulation, 0 carry on
};

// Two bytes; actions without a parameter carry 0.
struct TutorialAction {
  ActionKind kind = ActionKind::ClearBoard;
  uint8_t parameter = 0;

  friend constexpr bool operator==(const TutorialAction&, const TutorialAction&) = default;
};

}  // namespace sim_tutorial::types
