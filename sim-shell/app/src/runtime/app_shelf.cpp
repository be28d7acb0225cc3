/*
 * Carries out the block shelf requests that the input layer leaves in InputState, then matches the
 * window's text input to the name field. Each request is taken with std::exchange, so it runs
 * once. Filling the picker stores names in the input state and boards in picker_blocks in the same
 * order, and a later pick is an index into that second list.
 */
#include <optional>
#include <string>
#include <utility>

#include "sim_core/log.h"
#include "sim_shell/blocks/shelf.h"
#include "sim_shell/input/floating.h"
#include "sim_shell/lessons/course.h"
#include "sim_shell/runtime/app.h"

namespace sim_shell::runtime {

namespace log = sim_core::log;

namespace {

// Without an installed course the result is nullopt, and read_shelf then gets only the user's
// directory.
std::optional<std::filesystem::path> shipped_blocks() {
  const std::optional<std::filesystem::path> course = lessons::installed_course_directory();
  if (!course) return std::nullopt;
  return blocks::shipped_blocks_directory(*course);
}

}  // namespace

void App::perform_shelf_actions() {
  input::InputState& input = core.input;
  const std::filesystem::path user_directory = blocks::user_blocks_directory(autosave_path.parent_path());

  // The exchange stands first so that the flag is cleared even when no name field is open.
  if (std::exchange(input.block_name_wanted, false) && input.shelf.name_field) {
    input.shelf.name_field->text = blocks::suggested_block_name(user_directory);
    input.shelf.name_field->suggested = true;
    request_redraw();
  }

  if (std::optional<input::BlockSaveRequest> request = std::exchange(input.block_save, std::nullopt)) {
    const std::optional<std::string> text = input::selection_block_text(input, &core.sim.board);
    if (input.shelf.name_field && text) {
      const blocks::SaveResult saved = blocks::save_block(user_directory, request->name, *text, request->replace);
      switch (saved.outcome) {
        case blocks::SaveOutcome::Saved:
          log::info(kAppLogTarget, "block saved", {{"path", saved.path.string()}});
          input.shelf.name_field.reset();
          break;
        // Unlike a save, this outcome and a failure keep the field open, so the typed name is
        // still there.
        case blocks::SaveOutcome::Exists: input.shelf.name_field->confirm_replace = true; break;
        case blocks::SaveOutcome::Failed:
          log::warn(kAppLogTarget, "block save failed: " + saved.error);
          input.shelf.name_field->error = saved.error;
          break;
      }
    }
    request_redraw();
  }

  if (std::exchange(input.blocks_picker_requested, false)) {
    blocks::Shelf shelf = blocks::read_shelf(user_directory, shipped_blocks());
    for (const std::string& warning : shelf.warnings) log::warn(kAppLogTarget, "block skipped: " + warning);
    std::vector<input::BlockPickerEntry> entries;
    picker_blocks.clear();
    for (blocks::ShelfBlock& block : shelf.blocks) {
      entries.push_back({block.name, block.read_only});
      picker_blocks.push_back(std::move(block.board));
    }
    input.shelf.name_field.reset();
    input.shelf.picker = std::move(entries);
    input.shelf.picker_first = 0;
    request_redraw();
  }

  if (const std::optional<size_t> picked = std::exchange(input.picked_block, std::nullopt)) {
    // With three blocks listed, index 3 floats nothing, yet the list is still cleared.
    if (*picked < picker_blocks.size()) {
      input::begin_floating(input, picker_blocks[*picked], core.pointer_cell(), &core.sim.board);
    }
    picker_blocks.clear();
    request_redraw();
  }

  // Runs last because the steps above may have closed the name field. The window is told only when
  // typing changes; with no window, text_input_started keeps its value, so the change is passed on
  // later.
  const bool typing = input.shelf.name_field && input.shelf.name_field->typing;
  if (typing != text_input_started && window != nullptr) {
    std::optional<sim_core::Rect> area;
    if (typing) {
      const Viewport view = core.viewport();
      area = input::shelf_panel_layout(input.shelf, view.width, view.height, core.density).rows.front();
    }
    window->set_text_input(area);
    text_input_started = typing;
  }
}

}  // namespace sim_shell::runtime
