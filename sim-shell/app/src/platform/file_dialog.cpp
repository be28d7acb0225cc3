/*
 * Asks the user for a file to open or save by trying the desktop portal, then zenity, then
 * kdialog, until one of them gives an answer. Opening and saving share one chooser and differ in
 * the dialog kind alone. A cancelled dialog and the lack of any dialog both reach the caller as an
 * empty choice.
 */
#include "sim_shell/platform/file_dialog.h"

#include <utility>

#include "sim_core/log.h"
#include "sim_shell/platform/file_dialog_command.h"
#include "sim_shell/platform/file_dialog_portal.h"

namespace sim_shell::platform::file_dialog {

NativeFileDialog::NativeFileDialog(EnvLookup env) : env_(std::move(env)) {}

DialogChoice NativeFileDialog::open(const DialogRequest& request) { return choose(DialogKind::Open, request); }

DialogChoice NativeFileDialog::save(const DialogRequest& request) { return choose(DialogKind::Save, request); }

DialogChoice NativeFileDialog::choose(DialogKind kind, const DialogRequest& request) {
  // Each way is tried afresh on every call: a portal or helper may appear while the
  // program runs.
  BackendResult result = show_portal_dialog(kind, request, env_);
  for (const DialogHelper helper : {DialogHelper::Zenity, DialogHelper::KDialog}) {
    // A cancel ends the search too, so a user who dismisses one dialog is not shown the next
    // helper's.
    if (result.outcome != BackendResult::Outcome::Unavailable) break;
    result = show_helper_dialog(helper, kind, request, env_);
  }
  switch (result.outcome) {
    case BackendResult::Outcome::Chosen: return std::move(result.path);
    case BackendResult::Outcome::Cancelled: return std::nullopt;
    case BackendResult::Outcome::Unavailable: break;
  }
  // The exchange returns the old value, so the message is logged on the first such call and not
  // again.
  if (!reported_unavailable_.exchange(true)) {
    sim_core::log::info(kFileDialogLogTarget,
                        "no file dialog is available (no desktop portal, zenity or kdialog); import and export "
                        "are cancelled");
  }
  return std::nullopt;
}

std::shared_ptr<FileDialog> native_file_dialog() { return std::make_shared<NativeFileDialog>(process_environment()); }

}  // namespace sim_shell::platform::file_dialog
