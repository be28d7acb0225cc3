#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/camera/camera.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/frame/overlay.h"
#include "sim_shell/input/input_state.h"
#include "sim_shell/input/ui_cursor_type.h"
#include "sim_tutorial/runtime/tutorial_runtime.h"
#include "sim_tutorial/types/prompt.h"

namespace sim_shell::runtime {
struct AppCore;
}  // namespace sim_shell::runtime

// The shell's side of a running lesson: the panel sees pointer presses and releases
// before the editor, the editor carries out what the lesson asks, the lesson hears what
// the user did, and the panel and its highlights become overlay items for the renderer.
namespace sim_shell::runtime::core::tutorial {

using sim_tutorial::runtime::TutorialRuntime;

inline constexpr std::string_view kLogTarget = "sim_shell::runtime::core::tutorial";

// Ordering ids of the panel's text blocks; option row i is kOptionLabelId + i, line k of
// the prompt's text kPromptLineId + k.
inline constexpr uint64_t kSpeakerTextId = 20;
inline constexpr uint64_t kContinueLabelId = 40;
inline constexpr uint64_t kOptionLabelId = 100;
inline constexpr uint64_t kPromptLineId = 1000;

// What the frame update notes before it applies the frame's commands, so that the
// lesson can be told afterwards what changed.
struct FrameBefore {
  std::optional<sim_vocabulary::toolbox::ToolKind> tool;  // as lessons name it: no Metal Bridge
  sim_vocabulary::toolbox::EditorMode mode = sim_vocabulary::toolbox::EditorMode::Interact;
  uint64_t revision = 0;
  bool running = false;
};

FrameBefore remember_frame(const input::InputState& input, const sim_core::sim::SimState& sim);

// Advances the highlight pulse while something is highlighted or the lesson waits, so
// `highlight_pulse` swings between 0.55 and 1.0; holds it at its crest, 1.0, while
// `resting` (no input for a while); rests it at 0 when nothing pulses.
void update_pulse(TutorialRuntime& lesson, input::Instant now, bool resting);

// Applies, in queue order, every action the lesson queued on the running lesson of
// `core`.
void flush_tutorial_actions(AppCore& core);

// A lesson that starts waiting for what is already true goes on at once: the lesson asks
// the editor and the board (`TutorialRuntime::check_pending_condition`).
void check_pending_condition(TutorialRuntime& lesson, const input::InputState& input,
                             const sim_core::sim::SimState& sim);

// Logs the lesson's prompt at DEBUG when it differs from the one last logged
// (`logged_serial`, updated).
void log_prompt_change(const TutorialRuntime& lesson, uint64_t& logged_serial);

// The per-frame duties, once the frame's commands are applied: pulse, actions,
// notifications and the pending condition; a lesson that has ended is then dropped.
// `applied_edits` tells whether the frame's command list held an ApplyEdits;
// `pulses_resting` holds the pulse still.
void run_frame_duties(AppCore& core, const FrameBefore& before, bool applied_edits, input::Instant now,
                      bool pulses_resting);

// Offers a left button press or release (at `cursor`, when known) or a touch phase to the
// panel. Returns whether the panel consumed it; other events never are.
bool offer_pointer_event(TutorialRuntime& lesson, const input::WindowEvent& event,
                         std::optional<sim_core::camera::Vec2> cursor, float viewport_width, float viewport_height);

// The panel drawn for the current prompt in a width x height window (nothing while the
// prompt is Idle or Finished), followed by the toolbox highlights at `density`. The lists
// are rewritten; their storage is reused.
void build_overlay(const TutorialRuntime& lesson, float width, float height, float density,
                   std::vector<sim_render::frame::OverlayQuad>& quads,
                   std::vector<sim_render::frame::OverlayTextBlock>& text_blocks,
                   std::vector<sim_render::frame::OverlayElement>& elements);

// The pointer shape the panel imposes at (x, y): Pointer over the Continue button or an
// available option, Default elsewhere on the panel; none off the panel.
std::optional<input::UiCursor> cursor_override(const TutorialRuntime& lesson, float x, float y, float viewport_width,
                                               float viewport_height);

}  // namespace sim_shell::runtime::core::tutorial
