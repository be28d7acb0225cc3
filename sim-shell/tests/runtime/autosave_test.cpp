/*
 * Checks where the autosave goes, and how a board is brought back from the primary file or its
 * backup. The path tests feed a made-up environment through table(); the restore tests put real
 * files in a ScratchDir, call restore_board_from_store and compare both the board and the captured
 * log lines. Boards are told apart by one port label, which board_labelled writes and label_of
 * reads at the same cell.
 */
#include "sim_shell/runtime/autosave.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "../platform/scratch_dir.h"
#include "sim_core/board/json.h"
#include "sim_shell/platform/autosave_store.h"

namespace sim_shell::runtime {
namespace {

namespace fs = std::filesystem;
using sim_core::board::Board;
using sim_core::board::Port;
using sim_core::board::PortKind;
using testing::LogCapture;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// The returned lookup owns the map, so it outlives the argument it was built from.
platform::EnvLookup table(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(std::string(name));
    // Only an absent name gives nullopt; a variable set to "" comes back as an empty string, and
    // the cases below depend on that difference.
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(ResolveAutosavePath, PicksTheFirstBaseThatIsSet) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* expected;
  };
  // An empty XDG_DATA_HOME counts as set and leaves a relative path, while an empty TMPDIR counts
  // as unset and falls through to /tmp.
  const Case cases[] = {
      {"data home wins over home",
       {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}},
       "/data/kelvari/board-autosave.json"},
      {"empty data home is still set", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "kelvari/board-autosave.json"},
      {"home", {{"HOME", "/home/u"}, {"TMPDIR", "/scratch"}}, "/home/u/.local/share/kelvari/board-autosave.json"},
      // The temporary fallback adds its own kelvari level: the product directory twice.
      {"temporary directory", {{"TMPDIR", "/scratch"}}, "/scratch/kelvari/kelvari/board-autosave.json"},
      {"default temporary directory", {}, "/tmp/kelvari/kelvari/board-autosave.json"},
      {"empty TMPDIR", {{"TMPDIR", ""}}, "/tmp/kelvari/kelvari/board-autosave.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_autosave_path(table(c.env)), fs::path(c.expected)) << c.name;
}

TEST(ResolveAutosavePath, EmptyDataHomeSavesBelowTheWorkingDirectory) {
  ScratchDir dir;
  // The working directory belongs to the whole process, so it is remembered here and put back
  // before any ASSERT can return; otherwise later tests would run inside a directory that
  // ScratchDir has removed.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  const fs::path primary = resolve_autosave_path(table({{"XDG_DATA_HOME", ""}}));
  const platform::WriteResult saved = platform::save_board_autosave(primary, "{}");
  fs::current_path(previous);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(read_file(dir / "kelvari/board-autosave.json"), "{}");
}

// The port sits at (3, -2), which label_of must match. EXPECT is used because ASSERT cannot return
// from a function with a result.
Board board_labelled(const char* label) {
  Board board;
  EXPECT_TRUE(board.set_port({3, -2}, Port{PortKind::Input, label}));
  return board;
}

// An empty cell and a cell without a port both give "", which differs from every label used here.
std::string label_of(const Board& board) {
  const auto* cell = board.get({3, -2});
  return cell != nullptr && cell->port ? cell->port->label : "";
}

// Takes the wording from the parser itself, so the expected log lines follow it when messages
// change. Pass only text that does not parse.
std::string parse_error(const std::string& text) { return sim_core::board::from_json(text).error().message(); }

TEST(RestoreBoard, FallsBackFromPrimaryToBackupWithTheirLogLines) {
  const std::string primary_board = sim_core::board::to_json(board_labelled("primary"));
  const std::string backup_board = sim_core::board::to_json(board_labelled("backup"));
  const std::string truncated = primary_board.substr(0, primary_board.size() / 2);
  // The byte 0xff cannot occur in UTF-8, so this content is refused while loading, before the JSON
  // parser sees it: the log says "load failed", not "parse failed".
  const std::string invalid_utf8 = "{\"version\": 1, \"cells\": [\xff]}";
  // The spaces on both sides match the separators LogCapture puts around the target.
  const std::string target = " sim_shell::runtime::autosave ";

  // A file's content, or a directory in its place (readable metadata, unreadable text).
  struct File {
    std::optional<std::string> text;
    bool directory = false;
  };
  const File missing{};
  const File directory{std::nullopt, true};
  struct Case {
    const char* name;
    File primary;
    File backup;
    const char* expected_label;  // nullptr: nothing restored
    // Compared as a whole, so order counts and an extra line fails the case.
    std::vector<std::string> expected_log;
  };
  const Case cases[] = {
      {"no files", missing, missing, nullptr, {}},
      {"primary good",
       File{primary_board},
       File{backup_board},
       "primary",
       {"DEBUG" + target + "board autosave restored revision=0 source=primary"}},
      {"primary truncated, backup good",
       File{truncated},
       File{backup_board},
       "backup",
       {"WARN" + target + "board autosave primary parse failed: " + parse_error(truncated),
        "WARN" + target + "board autosave restored from backup revision=0 source=backup"}},
      {"both truncated",
       File{truncated},
       File{truncated},
       nullptr,
       {"WARN" + target + "board autosave primary parse failed: " + parse_error(truncated),
        "WARN" + target + "board autosave backup parse failed: " + parse_error(truncated)}},
      {"primary missing, backup good",
       missing,
       File{backup_board},
       "backup",
       {"WARN" + target + "board autosave restored from backup revision=0 source=backup"}},
      {"primary unreadable",
       directory,
       File{backup_board},
       "backup",
       {"WARN" + target + "board autosave primary load failed: board-autosave.json: not a regular file",
        "WARN" + target + "board autosave restored from backup revision=0 source=backup"}},
      {"primary not UTF-8, backup unreadable",
       File{invalid_utf8},
       directory,
       nullptr,
       {"WARN" + target + "board autosave primary load failed: board-autosave.json: not UTF-8 text",
        "WARN" + target + "board autosave backup load failed: board-autosave.json.bak: not a regular file"}},
      {"backup truncated alone",
       missing,
       File{truncated},
       nullptr,
       {"WARN" + target + "board autosave backup parse failed: " + parse_error(truncated)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const fs::path primary = dir / "board-autosave.json";
    // A File with neither text nor directory creates nothing, which is how a missing file is set
    // up.
    auto place = [](const File& file, const fs::path& path) {
      if (file.text) write_file(path, *file.text);
      if (file.directory) fs::create_directory(path);
    };
    place(c.primary, primary);
    place(c.backup, platform::autosave_backup_path(primary));

    // Installed after the files are in place, so only what the restore logs is recorded.
    LogCapture log;
    const std::optional<Board> restored = restore_board_from_store(primary);
    // A failure here leaves the whole test, so the remaining cases do not run.
    ASSERT_EQ(restored.has_value(), c.expected_label != nullptr);
    if (restored) {
      EXPECT_EQ(label_of(*restored), c.expected_label);
    }
    // The lines name the file; the scratch directory differs from run to run.
    std::vector<std::string> lines = log.lines;
    for (std::string& line : lines) {
      // Joining with "" adds the trailing separator, so
      // "/tmp/kelvari-test-abc123/board-autosave.json" is cut down to "board-autosave.json" with
      // no leading slash.
      const std::string prefix = (dir / "").string();
      for (size_t at = line.find(prefix); at != std::string::npos; at = line.find(prefix))
        line.erase(at, prefix.size());
    }
    EXPECT_EQ(lines, c.expected_log);
  }
}

TEST(RestoreBoard, BringsBackWhatTheSavesWrote) {
  ScratchDir dir;
  const fs::path primary = dir / "kelvari/board-autosave.json";
  // The kelvari directory does not exist yet, so the first save has to create it. The second save
  // turns the first one into the backup, which the end of the test relies on.
  ASSERT_TRUE(platform::save_board_autosave(primary, sim_core::board::to_json(board_labelled("first"))));
  ASSERT_TRUE(platform::save_board_autosave(primary, sim_core::board::to_json(board_labelled("second"))));
  {
    const std::optional<Board> restored = restore_board_from_store(primary);
    ASSERT_TRUE(restored);
    EXPECT_EQ(label_of(*restored), "second");
  }
  // A save cut short by a crash outside the rename scheme (the primary itself damaged):
  // the backup holds the save before.
  const std::string text = *read_file(primary);
  // Losing the last byte is enough to make the primary fail to parse.
  write_file(primary, text.substr(0, text.size() - 1));
  LogCapture log;
  const std::optional<Board> restored = restore_board_from_store(primary);
  ASSERT_TRUE(restored);
  EXPECT_EQ(label_of(*restored), "first");
  // One line for the primary's parse failure and one for the restore from backup. The earlier
  // successful restore ran before the capture began and is not counted.
  EXPECT_EQ(log.lines.size(), 2u);
}

}  // namespace
}  // namespace sim_shell::runtime
