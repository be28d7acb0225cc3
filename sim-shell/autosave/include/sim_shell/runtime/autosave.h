#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "sim_core/board/board.h"
#include "sim_shell/platform/environment.h"

namespace sim_shell::runtime {

inline constexpr std::string_view kAutosaveLogTarget = "sim_shell::runtime::autosave";

// base/kelvari/board-autosave.json, where base is "XDG_DATA_HOME" when set (even to an
// empty value, which makes the path relative), else HOME/.local/share, else the system
// temporary directory ("TMPDIR" when set and not empty, else /tmp) joined with "kelvari".
std::filesystem::path resolve_autosave_path(const platform::EnvLookup& env);

// The board of the primary autosave file, else of its backup; nothing when neither can
// be read. A missing file is silent; every other failure is a WARN line.
std::optional<sim_core::board::Board> restore_board_from_store(const std::filesystem::path& primary);

// The board of the primary's backup file. Using it is a WARN line of its own.
std::optional<sim_core::board::Board> restore_board_from_backup(const std::filesystem::path& primary);

}  // namespace sim_shell::runtime
