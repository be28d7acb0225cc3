#pragma once

#include <filesystem>
#include <mutex>
#include <string_view>

#include "sim_shell/platform/atomic_json.h"

namespace sim_shell::platform {

// Name of the primary autosave file, and the name derived paths fall back to.
inline constexpr std::string_view kAutosaveFileName = "board-autosave.json";

// Serialises every autosave write of the process, from the backup copy to the final
// rename: the steps share fixed sibling file names. Guards no data.
extern std::mutex NATIVE_AUTOSAVE_SAVE_LOCK;

// The primary's file name + ".bak" beside it.
std::filesystem::path autosave_backup_path(const std::filesystem::path& path);

// The primary's file name + ".tmp" beside it: the staging file renamed onto the primary.
std::filesystem::path autosave_staging_path(const std::filesystem::path& path);

// Writes one autosave of `text` to `primary`: creates the directory, copies the current
// primary over the backup, writes the staging file atomically and renames it onto the
// primary. The primary changes only through that last rename, so a save cut off at any
// point leaves the previous primary complete. Blocks; meant for a background thread.
WriteResult save_board_autosave(const std::filesystem::path& primary, std::string_view text);

}  // namespace sim_shell::platform
