#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim_core/cell.h"
#include "sim_core/expected.h"
#include "sim_tutorial/parse/script.h"
#include "sim_tutorial/runtime/lesson_query.h"
#include "sim_tutorial/runtime/pointer.h"
#include "sim_tutorial/types/events.h"
#include "sim_tutorial/types/layout.h"
#include "sim_tutorial/types/prompt.h"
#include "sim_tutorial/types/text_fit.h"
#include "sim_tutorial/types/vectors_check.h"
#include "sim_vocabulary/bar_slots.h"

// A running lesson: pulls the script's events until something must be shown or waited
// for, turns its commands into actions for the editor and highlights, and blocks on wait
// conditions until the host reports what the user did. It never touches the editor: the
// host applies `actions`, calls `notify` and offers pointer events first.
namespace sim_tutorial::runtime {

// Log target of every warning the runtime writes.
inline constexpr std::string_view kLogTarget = "sim_tutorial::runtime";
// Source name lessons are compiled under; parse errors name it.
inline constexpr std::string_view kSourceName = "<source>";
// The node every lesson starts at.
inline constexpr std::string_view kStartNode = "Start";
// Interpreter events one advance may pull without reaching a prompt. A lesson that jumps
// in a circle, or detours forever, fails after this instead of freezing the program.
inline constexpr std::size_t kMaxEventsPerAdvance = 100'000;
// What a wait for levels adds while the simulation is stopped, with Run highlighted.
inline constexpr std::string_view kStoppedHint = "The simulation is stopped: press Run (or Enter) to start it.";
// The bar item of the Run/Stop button, as "highlight run" names it.
inline constexpr uint8_t kRunStopElement = static_cast<uint8_t>(sim_vocabulary::toolbox::kRunStopSlot);

// The interpreter's error, shown exactly as the interpreter words it. `stage` tells the
// host which of its messages to put in front ("script parse failed: ", ...).
struct TutorialError {
  enum class Stage : uint8_t { Compile = 0, Start = 1, Run = 2 };
  Stage stage = Stage::Run;
  parse::ScriptError error;

  const std::string& message() const { return error.message; }
};

class TutorialRuntime {
 public:
  // Compiles the lesson as one source named "<source>" and starts it at "Start"; nothing
  // is pulled yet, so the prompt is Idle. Compile and start failures are returned.
  // `checker` answers the lesson's vectors checks; without one every check fails with a
  // warning.
  static sim_core::Expected<TutorialRuntime, TutorialError> load(std::string_view script,
                                                                 types::VectorsChecker checker = {});
  // `load`, then `advance_to_next_prompt`. A failure while advancing is a Finished prompt
  // with `failure` set, as at any later advance.
  static sim_core::Expected<TutorialRuntime, TutorialError> create(std::string_view script,
                                                                   types::VectorsChecker checker = {});

  // Pulls events until a prompt must be shown (Line, Options, Wait) or the lesson ends
  // (Finished). Called after creation, after a Line is acknowledged, after an option is
  // chosen and when the awaited condition is met.
  void advance_to_next_prompt();

  // What the user did (`types::TutorialEvent` code and parameter). Advances when the
  // prompt is a Wait whose condition this satisfies; ignored otherwise.
  void notify(types::TutorialEvent event, uint8_t parameter);

  // The board on screen changed (an edit, an undo, a click on an input). A wait for a
  // vectors table checks it again: it goes on when the table passes, and otherwise shows
  // the first row that does not hold.
  void board_changed();

  // Whether the host's simulation runs, told every frame. While a wait asks for levels
  // and the simulation is stopped, the wait says so and Run is highlighted, since no
  // level can change.
  void set_sim_running(bool running);

  // A lesson that waits for what is already true goes on at once: the tool, port kind
  // and mode the host reports are notified again, and cell conditions are decided from
  // the host's board. Each step looks at the condition of the moment, so one that is met
  // may lead straight to a wait the next step finds met as well.
  void check_pending_condition(const LessonQuery& query);

  // Offers a pointer event to the panel before the editor sees it. Returns whether it is
  // consumed. A press or touch that begins on the panel is the panel's to its end: its
  // moves and its release are consumed wherever they happen, and a release on the panel
  // acknowledges a Line or chooses an option. Everything else, the release of a stroke
  // begun elsewhere included, goes on to the editor, so every gesture ends where it began.
  bool intercept_pointer_event(const PointerEvent& event);

  // Whether the point lies on the panel (edges included); false while nothing is shown.
  bool captures_pointer(float x, float y, float viewport_width, float viewport_height) const;

  // The panel's geometry for the current prompt in a viewport of that size, with the text
  // it shows laid out.
  types::TutorialLayout compute_layout(float viewport_width, float viewport_height) const;

  // Pixel sizes of the panel's text: the prompt and the speaker, the button and row labels.
  static constexpr float kTextSize = 20.0f;
  static constexpr float kLabelSize = 18.0f;
  // How the panel measures its text; the host sets the renderer's measure, so that the
  // layout wraps exactly as the text is drawn.
  types::TextMeasure text_measure = &types::monospace_text_width;

  // Read by the host and the overlay; the host drains `actions` and writes the pulse.
  types::TutorialPrompt prompt;
  std::string line_text;
  std::optional<std::string> speaker;
  std::vector<types::TutorialOption> options;
  std::deque<types::TutorialAction> actions;
  std::vector<sim_core::cell::Cell> highlighted_cells;
  std::string continue_label;  // empty: no Continue button
  std::optional<std::string> pending_wait_prompt;
  std::optional<uint8_t> tool_highlight;     // tool slot index
  std::optional<uint8_t> element_highlight;  // bar item: 0 mode, 1 settings, 7 pause, 8 run/stop
  // The last vectors check's failure, shown under a vectors wait's text; empty otherwise.
  std::string check_message;
  // The design `show_score` reported last, for the host's record of best scores.
  std::optional<types::LessonScore> score;
  float highlight_phase = 0.0f;
  float highlight_pulse = 0.0f;
  std::optional<std::chrono::steady_clock::time_point> highlight_started;

  // Why the lesson ended early, when it failed; absent while it runs and after a normal
  // end.
  std::optional<TutorialError> failure;
  // Grows by one every time a prompt is set, so a host can tell a new prompt from the
  // same one shown again.
  uint64_t prompt_serial = 0;

 private:
  TutorialRuntime(parse::Runner runner, types::VectorsChecker checker);

  void set_prompt(types::PromptState state);
  void fail(parse::ScriptError error);
  // Handles one host command; returns the condition of a valid "wait_for".
  std::optional<types::WaitCondition> run_command(const std::string& name, std::span<const std::string> args);
  void run_highlight(std::span<const std::string> args);
  // The puzzle commands (check_vectors, show_score); false for any other name.
  bool run_check_command(const std::string& name, std::span<const std::string> args);
  // Runs the table through the host's checker and stores the verdict in the script's
  // variables ($check_passed, $check_message, $check_transistors, $check_cells,
  // $check_ticks).
  const types::VectorsCheck& check_table(std::string_view table);
  // Entering a vectors wait: checks at once; true when the table already passes.
  bool vectors_wait_met(const types::WaitCondition& condition);
  // The wait's text: its own, then the failing row, then the stopped-simulation hint.
  void refresh_wait_text();
  void refresh_stopped_hint();
  void replace_highlighted_cells(std::vector<sim_core::cell::Cell> cells);
  void restart_pulse();
  void release_on_line(const types::TutorialLayout& layout, float x, float y);
  void release_on_options(const types::TutorialLayout& layout, float x, float y);

  // The prompt's text wrapped for a panel width, kept until the prompt or the width changes.
  struct WrappedPrompt {
    uint64_t serial = 0;
    types::PromptState state = types::PromptState::Idle;
    std::size_t text_size = 0;
    float width = 0.0f;
    types::TextMeasure measure = nullptr;
    std::vector<std::string> lines;
  };
  const std::vector<std::string>& wrapped_prompt_text(float text_width) const;

  parse::Runner runner_;
  types::VectorsChecker checker_;
  types::VectorsCheck last_check_;
  bool has_check_ = false;
  // The wait prompt's own text, before the failing row is put after it.
  std::string wait_base_text_;
  // A show_score line waiting to become the next prompt.
  std::optional<std::string> score_line_;
  bool sim_running_ = true;
  // While the stopped hint shows: the element highlight it replaced.
  std::optional<std::optional<uint8_t>> hidden_element_highlight_;
  mutable std::optional<WrappedPrompt> wrapped_;
  // The gestures that began on the panel and have not ended: the left button, and the
  // fingers by id.
  bool owns_button_ = false;
  std::vector<uint64_t> owned_touches_;
  // The prompt the last press on the panel found; a release acts only on that one.
  uint64_t pressed_prompt_serial_ = 0;
};

}  // namespace sim_tutorial::runtime
