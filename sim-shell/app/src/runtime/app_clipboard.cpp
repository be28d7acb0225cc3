/*
 * Brings text in from the system clipboard or a dropped file as a floating block, and sends copied
 * text out. Paste and drop both pass their text to input::float_block_text with the cell under the
 * pointer and the current board. A returned string is the reason for a refusal and is logged; no
 * string means success and a redraw.
 */
#include <string>
#include <utility>

#include "sim_core/log.h"
#include "sim_shell/input/floating.h"
#include "sim_shell/platform/bounded_file.h"
#include "sim_shell/runtime/app.h"

namespace sim_shell::runtime {

namespace log = sim_core::log;

void App::perform_clipboard_actions() {
  input::InputState& input = core.input;
  // The exchange empties the request as it is read, so a refused copy is logged once and not
  // retried.
  if (std::optional<std::string> text = std::exchange(input.clipboard_out, std::nullopt)) {
    if (window == nullptr || !window->set_clipboard_text(*text)) {
      log::warn(kAppLogTarget, "clipboard copy failed: the system clipboard refused the text");
    }
  }
  if (!std::exchange(input.paste_requested, false)) return;
  // Without a window this is nullopt, which ends like an empty clipboard.
  const std::optional<std::string> text = window != nullptr ? window->clipboard_text() : std::nullopt;
  if (!text) {
    log::warn(kAppLogTarget, "clipboard paste ignored: the clipboard holds no text");
    return;
  }
  if (const auto refused = input::float_block_text(input, *text, core.pointer_cell(), &core.sim.board)) {
    log::warn(kAppLogTarget, "clipboard paste ignored: " + *refused);
    return;
  }
  request_redraw();
}

void App::file_dropped(const std::string& path) {
  auto text = platform::read_bounded_text_file(path, input::kMaxBlockTextBytes);
  if (!text) {
    log::warn(kAppLogTarget, "dropped file ignored: " + text.error().message(path));
    return;
  }
  if (const auto refused = input::float_block_text(core.input, *text, core.pointer_cell(), &core.sim.board)) {
    log::warn(kAppLogTarget, "dropped file ignored: " + path + ": " + *refused);
    return;
  }
  request_redraw();
}

}  // namespace sim_shell::runtime
