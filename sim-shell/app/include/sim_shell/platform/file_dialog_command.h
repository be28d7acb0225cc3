#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim_shell/platform/file_dialog.h"
#include "sim_shell/platform/program_search.h"

// File dialogs shown by a desktop helper program (zenity, kdialog). The helper runs from
// an argument vector, never through a shell, so a path is never interpreted as a command;
// it prints the chosen path on standard output.
namespace sim_shell::platform::file_dialog {

enum class DialogHelper : uint8_t { Zenity = 0, KDialog = 1 };

// The program name looked up on PATH ("zenity", "kdialog").
std::string_view helper_program(DialogHelper helper);

// The full argument vector, the program name first.
std::vector<std::string> helper_arguments(DialogHelper helper, DialogKind kind, const DialogRequest& request);

// Status 0 with a path printed: chosen (one trailing newline removed); 1, or 0 with
// nothing printed: cancelled; anything else, or a signal: no dialog.
BackendResult helper_result(std::optional<int> exit_status, std::string_view standard_output);

// Starts `program` with `arguments` (argument 0 included), standard input from /dev/null,
// standard output captured, standard error discarded, and waits for it. Unavailable when
// it cannot be started or did not exit normally.
BackendResult run_dialog_helper(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Finds the helper on PATH and runs it; Unavailable when it is not installed.
BackendResult show_helper_dialog(DialogHelper helper, DialogKind kind, const DialogRequest& request,
                                 const EnvLookup& env);

}  // namespace sim_shell::platform::file_dialog
