/*
 * Moves board text between memory and a file the user picks in a dialog, and reports the outcome
 * as an event: cancelled, failed or done. The plain functions do the dialog and file work on the
 * calling thread. The two spawn functions run them as background tasks and wrap the result in a
 * UserEvent. The text is passed on as read, with no check that it is a valid board.
 */
#include "sim_shell/runtime/board_io.h"

#include <utility>

#include "sim_shell/platform/atomic_json.h"
#include "sim_shell/platform/bounded_file.h"
#include "sim_shell/runtime/background_task.h"

namespace sim_shell::runtime {

namespace dialogs = platform::file_dialog;
namespace ue = user_events;

dialogs::DialogRequest board_file_request() {
  return dialogs::DialogRequest{.filters = {dialogs::FileFilter{"JSON", {"json"}}}, .initial_name = std::nullopt};
}

ue::BoardImported import_board_file(dialogs::FileDialog& dialog) {
  const dialogs::DialogChoice chosen = dialog.open(board_file_request());
  if (!chosen) return ue::BoardImported{ue::BoardImported::Outcome::Cancelled, {}, std::nullopt};
  return read_board_file(*chosen);
}

// The second field holds the board text when loaded but the error message when failed, so a
// receiver must look at the outcome first.
ue::BoardImported read_board_file(const std::filesystem::path& path) {
  auto text = platform::read_bounded_text_file(path, platform::kMaxBoardFileBytes);
  if (!text) return ue::BoardImported{ue::BoardImported::Outcome::Failed, text.error().message(path), std::nullopt};
  return ue::BoardImported{ue::BoardImported::Outcome::Loaded, std::move(*text), std::nullopt};
}

ue::BoardExported export_board_file(dialogs::FileDialog& dialog, std::string default_name, std::string_view text) {
  dialogs::DialogRequest request = board_file_request();
  request.initial_name = std::move(default_name);
  const dialogs::DialogChoice chosen = dialog.save(request);
  if (!chosen) return ue::BoardExported{ue::BoardExported::Outcome::Cancelled, {}};
  platform::WriteResult written = platform::write_json_atomically(*chosen, text, kExportWriteLabel);
  if (!written) return ue::BoardExported{ue::BoardExported::Outcome::Failed, std::move(written).error()};
  return ue::BoardExported{ue::BoardExported::Outcome::Saved, {}};
}

void spawn_native_board_import(std::shared_ptr<EventProxy> proxy, std::shared_ptr<dialogs::FileDialog> dialog) {
  // The closure holds its own share of the dialog, which keeps it alive for as long as the task
  // needs it.
  spawn_background_task(
      std::move(proxy), [dialog = std::move(dialog)] { return import_board_file(*dialog); },
      [](ue::BoardImported imported) { return UserEvent{std::move(imported)}; });
}

void spawn_native_board_export(std::shared_ptr<EventProxy> proxy, std::shared_ptr<dialogs::FileDialog> dialog,
                               std::string default_name, std::string text) {
  // `mutable` lets the task move the default name out, so the closure is good for one run. It also
  // owns `text`, because export_board_file takes only a view of it.
  spawn_background_task(
      std::move(proxy),
      [dialog = std::move(dialog), default_name = std::move(default_name), text = std::move(text)]() mutable {
        return export_board_file(*dialog, std::move(default_name), text);
      },
      [](ue::BoardExported exported) { return UserEvent{std::move(exported)}; });
}

}  // namespace sim_shell::runtime
