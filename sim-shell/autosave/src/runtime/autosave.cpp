/*
 * Chooses where the board autosave lives and reads the board back from there. A restore tries the
 * primary file first, and a read or parse failure leads on to the backup; if that fails too, the
 * result is empty. Failures are logged, not returned, so the caller learns only whether it got a
 * board.
 */
#include "sim_shell/runtime/autosave.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim_core/board/json.h"
#include "sim_core/log.h"
#include "sim_shell/platform/autosave_store.h"
#include "sim_shell/platform/bounded_file.h"

namespace sim_shell::runtime {
namespace {

namespace fs = std::filesystem;
namespace log = sim_core::log;
using sim_core::board::Board;

// An empty TMPDIR counts as unset here, unlike an empty XDG_DATA_HOME below.
fs::path temporary_directory(const platform::EnvLookup& env) {
  if (std::optional<std::string> tmpdir = env("TMPDIR"); tmpdir && !tmpdir->empty()) return *tmpdir;
  return "/tmp";
}

std::vector<log::Field> restored_fields(const Board& board, const char* source) {
  return {{"revision", std::to_string(board.revision())}, {"source", source}};
}

}  // namespace

fs::path resolve_autosave_path(const platform::EnvLookup& env) {
  fs::path base;
  // Being set is enough: an empty value gives the relative path kelvari/ plus the file name, below
  // the working directory.
  if (std::optional<std::string> data_home = env("XDG_DATA_HOME")) {
    base = *data_home;
  } else if (std::optional<std::string> home = env("HOME")) {
    base = fs::path(*home) / ".local" / "share";
  } else {
    base = temporary_directory(env) / "kelvari";
  }
  return base / "kelvari" / platform::kAutosaveFileName;
}

std::optional<Board> restore_board_from_store(const fs::path& primary) {
  auto text = platform::read_bounded_text_file(primary, platform::kMaxBoardFileBytes);
  if (!text) {
    // A missing file is normal before the first save, so it gets no warning, but the backup is
    // still tried.
    if (text.error().kind != platform::FileReadError::Kind::Missing) {
      log::warn(kAutosaveLogTarget, "board autosave primary load failed: " + text.error().message(primary));
    }
    return restore_board_from_backup(primary);
  }
  auto board = sim_core::board::from_json(*text);
  if (!board) {
    log::warn(kAutosaveLogTarget, "board autosave primary parse failed: " + board.error().message());
    return restore_board_from_backup(primary);
  }
  // Reached only once the text has parsed. A damaged primary must not be marked, or the next save
  // could copy it over the good backup.
  platform::trust_autosave_primary(primary);
  log::debug(kAutosaveLogTarget, "board autosave restored", restored_fields(*board, "primary"));
  return std::move(*board);
}

// Does not mark the primary as trusted, so the backup just read survives the next save.
std::optional<Board> restore_board_from_backup(const fs::path& primary) {
  const fs::path backup = platform::autosave_backup_path(primary);
  auto text = platform::read_bounded_text_file(backup, platform::kMaxBoardFileBytes);
  if (!text) {
    if (text.error().kind != platform::FileReadError::Kind::Missing) {
      log::warn(kAutosaveLogTarget, "board autosave backup load failed: " + text.error().message(backup));
    }
    return std::nullopt;
  }
  auto board = sim_core::board::from_json(*text);
  if (!board) {
    log::warn(kAutosaveLogTarget, "board autosave backup parse failed: " + board.error().message());
    return std::nullopt;
  }
  log::warn(kAutosaveLogTarget, "board autosave restored from backup", restored_fields(*board, "backup"));
  return std::move(*board);
}

}  // namespace sim_shell::runtime
