/*
 * Tests where the autosave path falls for a given environment and what a restore brings back from
 * good, damaged, missing or unreadable files. Boards are told apart by the label of a single port,
 * so a restored label shows which file or save it came from. Captured log lines show the route the
 * restore took. The fixture at the end pairs a damaged primary with a good backup and checks that
 * saves, including ones on a full disk, never cost the good copy.
 */
#include "sim_shell/runtime/autosave.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "scratch_dir.h"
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

// Stands in for the process environment. A variable present with an empty value yields an empty
// string and an absent one yields nullopt, a difference the path rules depend on. The lookup owns
// its map, so it may outlive the argument.
platform::EnvLookup table(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// Each case sets only the variables that matter, and the order of preference shows where two are
// set: XDG_DATA_HOME before HOME, and HOME before TMPDIR.
TEST(ResolveAutosavePath, PicksTheFirstBaseThatIsSet) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* expected;
  };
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
  const fs::path previous = fs::current_path();
  // The resolved path is relative, so the working directory decides where the save lands. It
  // belongs to the whole process and is put back before the first ASSERT, which would leave the
  // test early and strand later tests in a removed directory.
  fs::current_path(dir.path());
  const fs::path primary = resolve_autosave_path(table({{"XDG_DATA_HOME", ""}}));
  const platform::WriteResult saved = platform::save_board_autosave(primary, "{}");
  fs::current_path(previous);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(read_file(dir / "kelvari/board-autosave.json"), "{}");
}

// EXPECT rather than ASSERT, because ASSERT returns without a value and so compiles only in void
// functions.
Board board_labelled(const char* label) {
  Board board;
  EXPECT_TRUE(board.set_port({3, -2}, Port{PortKind::Input, label}));
  return board;
}

// Reads the cell that board_labelled writes, so the two positions must stay the same. A missing
// cell or port gives an empty label.
std::string label_of(const Board& board) {
  const auto* cell = board.get({3, -2});
  return cell != nullptr && cell->port ? cell->port->label : "";
}

// The text must be one that does not parse, since the error is taken without a check.
std::string parse_error(const std::string& text) { return sim_core::board::from_json(text).error().message(); }

TEST(RestoreBoard, FallsBackFromPrimaryToBackupWithTheirLogLines) {
  const std::string primary_board = sim_core::board::to_json(board_labelled("primary"));
  const std::string backup_board = sim_core::board::to_json(board_labelled("backup"));
  const std::string truncated = primary_board.substr(0, primary_board.size() / 2);
  // The byte 0xff never occurs in UTF-8, so the reader refuses the file before the parser sees it.
  // The expected line therefore says "load failed" and not "parse failed".
  const std::string invalid_utf8 = "{\"version\": 1, \"cells\": [\xff]}";
  // The spaces on both sides let the expected lines be joined as level, target and message.
  const std::string target = " sim_shell::runtime::autosave ";

  // A file's content, or a directory in its place (readable metadata, unreadable text).
  struct File {
    std::optional<std::string> text;
    bool directory = false;
  };
  // With neither text nor the directory flag, nothing is created at the path.
  const File missing{};
  const File directory{std::nullopt, true};
  struct Case {
    const char* name;
    File primary;
    File backup;
    const char* expected_label;  // nullptr: nothing restored
    std::vector<std::string> expected_log;
  };
  // The cases pair the states of both files. A missing file adds no log line of its own, so two
  // missing files give an empty log, while a missing primary with a good backup logs only the
  // restore from the backup.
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
    auto place = [](const File& file, const fs::path& path) {
      if (file.text) write_file(path, *file.text);
      if (file.directory) fs::create_directory(path);
    };
    place(c.primary, primary);
    place(c.backup, platform::autosave_backup_path(primary));

    // Capturing starts after the files are placed, so the lines come from the restore alone.
    LogCapture log;
    const std::optional<Board> restored = restore_board_from_store(primary);
    // Has to stop the case on a mismatch: a board restored where none was expected would be
    // compared with a null label below.
    ASSERT_EQ(restored.has_value(), c.expected_label != nullptr);
    if (restored) {
      EXPECT_EQ(label_of(*restored), c.expected_label);
    }
    // The lines name the file; the scratch directory differs from run to run.
    std::vector<std::string> lines = log.lines;
    for (std::string& line : lines) {
      // Joining an empty name adds a trailing separator, so the whole directory part goes and
      // "/scratch/board-autosave.json: not a regular file" becomes "board-autosave.json: not a
      // regular file".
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
  // The first save finds no primary to keep. The second moves "first" into the backup, which the
  // damaged-primary half of the test relies on.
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
  // Losing the last character is enough to make the parse fail.
  write_file(primary, text.substr(0, text.size() - 1));
  LogCapture log;
  const std::optional<Board> restored = restore_board_from_store(primary);
  ASSERT_TRUE(restored);
  EXPECT_EQ(label_of(*restored), "first");
  // One line for the primary that failed to parse and one for the restore from the backup.
  EXPECT_EQ(log.lines.size(), 2u);
}

// A damaged primary with a good backup: the start restores from the backup, and from then
// on the backup stays that good file whatever the saves meet, a full disk included.
class DamagedPrimary : public ::testing::Test {
 protected:
  // Called by each test rather than from SetUp, because the full-disk test must mount its file
  // system first; files placed earlier would be hidden under the mount. Both files are written
  // directly, not through the store, like files left by an earlier run.
  void place_files(const fs::path& directory) {
    primary = directory / "board-autosave.json";
    good_backup = sim_core::board::to_json(board_labelled("backup"));
    write_file(platform::autosave_backup_path(primary), good_backup);
    write_file(primary, "{\"version\": 1, \"c");
  }
  std::string backup_text() const { return read_file(platform::autosave_backup_path(primary)).value_or(""); }
  // Runs a full restore, including its marking of a good primary as trusted, so a call can affect
  // what the next save does with the backup.
  std::string restored_label() const {
    const std::optional<Board> restored = restore_board_from_store(primary);
    return restored ? label_of(*restored) : "";
  }

  fs::path primary;
  // The exact text of the backup, so that later checks compare the whole file and not just the
  // label.
  std::string good_backup;
};

TEST_F(DamagedPrimary, NeverReachesTheBackup) {
  ScratchDir dir;
  place_files(dir.path());
  // The restore comes before the save, as at a program start. It must not mark the damaged
  // primary, or the save below would copy it over the backup.
  EXPECT_EQ(restored_label(), "backup");
  ASSERT_TRUE(platform::save_board_autosave(primary, sim_core::board::to_json(board_labelled("edit"))));
  EXPECT_EQ(backup_text(), good_backup);
  // The save has replaced the damaged primary, so the restore no longer needs the backup.
  EXPECT_EQ(restored_label(), "edit");
}

// Needs a file system of its own to fill: a small tmpfs, which only root may mount.
TEST_F(DamagedPrimary, AFullDiskLeavesBothFilesAsTheyWere) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  ScratchDir dir;
  if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
  }
  // Declared after the scratch directory and so destroyed before it: the mount is gone when the
  // directory is removed, also when an ASSERT ends the test early. MNT_DETACH lets the unmount
  // succeed even while something still uses the file system.
  struct Unmount {
    const fs::path& at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{dir.path()};
  place_files(dir.path());
  EXPECT_EQ(restored_label(), "backup");

  // Fill the disk to its last byte.
  const fs::path filler = dir / "filler";
  {
    std::FILE* file = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string block(4096, 'f');
    // Whole blocks go first and stop at the first short write, which can leave a little room.
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {}
    std::fclose(file);
    file = std::fopen(filler.c_str(), "ab");
    // The rest is filled byte by byte. Without a flush after each one, the stdio buffer would
    // accept bytes the disk has no room for and the loop would not notice the end.
    while (std::fputc('f', file) != EOF && std::fflush(file) == 0) {}
    std::fclose(file);
  }
  const std::string damaged = *read_file(primary);
  const std::string edit = sim_core::board::to_json(board_labelled("edit"));
  // Repeated because a failed save must not change how the next one treats the damaged primary: if
  // the first attempt marked it as good, a later one could copy it over the backup.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const platform::WriteResult saved = platform::save_board_autosave(primary, edit);
    ASSERT_FALSE(saved);
    // Only the system's message is checked, as the step that runs out of space is not fixed here.
    EXPECT_NE(saved.error().find("No space left on device"), std::string::npos) << saved.error();
    EXPECT_EQ(read_file(primary), damaged);
    EXPECT_EQ(backup_text(), good_backup);
  }
  // The next start still finds the good board.
  EXPECT_EQ(restored_label(), "backup");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  // Directory order is unspecified, so the names are sorted. The exact list shows that the failed
  // saves left no staging or temporary file, which would also take up scarce space.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"board-autosave.json", "board-autosave.json.bak", "filler"}));

  // Room again: the edit is written, and the backup is still the good file.
  fs::remove(filler);
  // The primary is still the damaged file when this save starts, so it is replaced without being
  // kept as the backup.
  ASSERT_TRUE(platform::save_board_autosave(primary, edit));
  EXPECT_EQ(restored_label(), "edit");
  EXPECT_EQ(backup_text(), good_backup);
}

}  // namespace
}  // namespace sim_shell::runtime
