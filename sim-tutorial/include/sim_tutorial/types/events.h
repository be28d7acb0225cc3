#pragma once

#include <cstdint>

#include "sim_vocabulary/lesson.h"

// The two directions of traffic between the lesson runtime and its host: what the user
// did (reported through `TutorialRuntime::notify`) and what the lesson asks the editor
// to do (queued on `TutorialRuntime::actions`).
namespace sim_tutorial::types {

using sim_vocabulary::lesson::TutorialEvent;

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
  FitBoard = 9,       // the host zooms and moves the view so that the whole board fits
};

// Two bytes; actions without a parameter carry 0.
struct TutorialAction {
  ActionKind kind = ActionKind::ClearBoard;
  uint8_t parameter = 0;

  friend constexpr bool operator==(const TutorialAction&, const TutorialAction&) = default;
};

}  // namespace sim_tutorial::types
