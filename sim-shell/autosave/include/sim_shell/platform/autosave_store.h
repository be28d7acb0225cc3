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

// Writes one autosave to `primary`: creates the directory, writes the staging file
// atomically, then, when the current primary is one this process wrote or restored
// (`trust_autosave_primary`) and has not changed since, makes it the backup, and renames
// the staging file onto the primary. The primary changes only through that last rename,
// so a save cut off at any point leaves the previous primary complete; a failed save
// leaves both files as they were, and the backup is only ever a good file. Blocks; meant
// for a background thread.
WriteResult save_board_autosave(const std::filesystem::path& primary, const TextSource& source);
WriteResult save_board_autosave(const std::filesystem::path& primary, std::string_view text);

// Records that the file now at `primary` was read whole and parsed as a board, so the
// next save may keep it as the backup.
void trust_autosave_primary(const std::filesystem::path& primary);

}  // namespace sim_shell::platform
