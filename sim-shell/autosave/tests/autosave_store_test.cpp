#include "sim_shell/platform/autosave_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "scratch_dir.h"

namespace sim_shell::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

std::string os_text(int error) { return std::system_category().message(error); }

TEST(AutosavePaths, BackupAndStagingSitBesideThePrimary) {
  struct Case {
    const char* primary;
    const char* backup;
    const char* staging;
  };
  const Case cases[] = {
      {"/d/kelvari/board-autosave.json", "/d/kelvari/board-autosave.json.bak", "/d/kelvari/board-autosave.json.tmp"},
      {"board-autosave.json", "board-autosave.json.bak", "board-autosave.json.tmp"},
      {"/d/other.json", "/d/other.json.bak", "/d/other.json.tmp"},
      // No file name: the default name inside the path.
      {"/d/..", "/d/../board-autosave.json.bak", "/d/../board-autosave.json.tmp"},
      {"", "board-autosave.json.bak", "board-autosave.json.tmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(autosave_backup_path(c.primary), fs::path(c.backup)) << c.primary;
    EXPECT_EQ(autosave_staging_path(c.primary), fs::path(c.staging)) << c.primary;
  }
}

TEST(SaveBoardAutosave, KeepsThePreviousPrimaryAsBackup) {
  ScratchDir dir;
  // Missing directories are created on the way.
  const fs::path primary = dir / "data/kelvari/board-autosave.json";
  const fs::path backup = autosave_backup_path(primary);

  // First save: nothing to copy, so no backup.
  ASSERT_TRUE(save_board_autosave(primary, "first"));
  EXPECT_EQ(read_file(primary), "first");
  EXPECT_FALSE(fs::exists(backup));

  ASSERT_TRUE(save_board_autosave(primary, "second"));
  EXPECT_EQ(read_file(primary), "second");
  EXPECT_EQ(read_file(backup), "first");

  // A primary changed behind the store's back (damaged, or written by someone else) is
  // replaced but never becomes the backup, which keeps the last good file.
  write_file(primary, "{\"version\": 1, \"cel");
  ASSERT_TRUE(save_board_autosave(primary, "third"));
  EXPECT_EQ(read_file(primary), "third");
  EXPECT_EQ(read_file(backup), "first");
  // The file the store wrote is good again: the next save keeps it.
  ASSERT_TRUE(save_board_autosave(primary, "fourth"));
  EXPECT_EQ(read_file(backup), "third");

  // Only the two files remain: no staging file, no write temporary.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(primary.parent_path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"board-autosave.json", "board-autosave.json.bak"}));
}

// Every step of the save failing in turn, forced through the file system. The primary
// is never changed by a failed save, and no staging file is left behind.
TEST(SaveBoardAutosave, EveryFailingStepHasItsOwnErrorText) {
  struct Paths {
    fs::path primary;
    fs::path backup;
    fs::path staging;
    fs::path temporary;
  };
  struct Case {
    const char* name;
    const char* primary;  // relative to the scratch directory
    std::function<void(const Paths&)> setup;
    std::function<std::string(const Paths&)> expected;
  };
  const std::string old_board = "old board";
  // Saved through the store, so the next save would keep it as the backup.
  auto with_old_primary = [&](std::function<void(const Paths&)> more) {
    return [=](const Paths& p) {
      ASSERT_TRUE(save_board_autosave(p.primary, old_board));
      more(p);
      if (!fs::exists(p.backup)) write_file(p.backup, "old backup");
    };
  };
  const Case cases[] = {
      {"directory cannot be created", "plain-file/kelvari/board-autosave.json",
       [](const Paths& p) { write_file(p.primary.parent_path().parent_path(), "not a directory"); },
       [](const Paths&) { return os_text(ENOTDIR); }},
      {"primary is a directory: never the backup, and cannot be replaced", "board-autosave.json",
       [](const Paths& p) { fs::create_directories(p.primary / "child"); },
       [](const Paths& p) {
         return "autosave atomic replace failed (" + p.staging.string() + " -> " + p.primary.string() +
                "): " + os_text(EISDIR);
       }},
      {"backup cannot be replaced", "board-autosave.json",
       with_old_primary([](const Paths& p) { fs::create_directories(p.backup / "child"); }),
       [](const Paths& p) {
         return "autosave backup copy failed (" + p.primary.string() + " -> " + p.backup.string() +
                "): " + os_text(EISDIR);
       }},
      {"write temporary cannot be opened", "board-autosave.json",
       with_old_primary([](const Paths& p) { fs::create_directory(p.temporary); }),
       [](const Paths& p) { return "autosave temp open failed (" + p.temporary.string() + "): " + os_text(EISDIR); }},
      {"write temporary cannot be written", "board-autosave.json",
       with_old_primary([](const Paths& p) { fs::create_symlink("/dev/full", p.temporary); }),
       [](const Paths& p) { return "autosave temp write failed (" + p.temporary.string() + "): " + os_text(ENOSPC); }},
      {"write temporary cannot be synced", "board-autosave.json",
       with_old_primary([](const Paths& p) { fs::create_symlink("/dev/null", p.temporary); }),
       [](const Paths& p) { return "autosave temp sync failed (" + p.temporary.string() + "): " + os_text(EINVAL); }},
      {"staging file cannot be written", "board-autosave.json",
       with_old_primary([](const Paths& p) { fs::create_directories(p.staging / "child"); }),
       [](const Paths& p) {
         return "autosave atomic replace failed (" + p.temporary.string() + " -> " + p.staging.string() +
                "): " + os_text(EISDIR);
       }},
      // A trailing separator names the primary "board-autosave.json" for the sibling
      // files, but rename(2) refuses to put a plain file at a path ending in "/".
      {"staging file cannot be renamed", "board-autosave.json/", [](const Paths&) {},
       [](const Paths& p) {
         return "autosave atomic replace failed (" + p.staging.string() + " -> " + p.primary.string() +
                "): " + os_text(ENOTDIR);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    Paths paths{dir / c.primary, {}, {}, {}};
    paths.backup = autosave_backup_path(paths.primary);
    paths.staging = autosave_staging_path(paths.primary);
    paths.temporary = fs::path(paths.staging.string() + ".tmp");
    c.setup(paths);
    const std::optional<std::string> primary_before = read_file(paths.primary);
    const std::optional<std::string> backup_before = read_file(paths.backup);

    const WriteResult result = save_board_autosave(paths.primary, "new board");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.expected(paths));
    EXPECT_EQ(read_file(paths.primary), primary_before);
    EXPECT_EQ(read_file(paths.backup), backup_before);
    EXPECT_FALSE(fs::is_regular_file(paths.staging));
    EXPECT_FALSE(fs::is_regular_file(paths.temporary));
    EXPECT_FALSE(fs::is_regular_file(fs::path(paths.backup.string() + ".tmp")));
  }
}

// The lock makes concurrent saves take turns: without it they would rename each
// other's temporaries away.
TEST(SaveBoardAutosave, ConcurrentSavesTakeTurns) {
  ScratchDir dir;
  const fs::path primary = dir / "board-autosave.json";
  constexpr int kSavesPerThread = 25;
  std::vector<std::string> failures[2];
  auto saver = [&](int id) {
    for (int i = 0; i < kSavesPerThread; ++i) {
      const std::string text = "thread " + std::to_string(id) + " save " + std::to_string(i);
      if (WriteResult result = save_board_autosave(primary, text); !result) failures[id].push_back(result.error());
    }
  };
  std::thread first(saver, 0);
  std::thread second(saver, 1);
  first.join();
  second.join();
  EXPECT_EQ(failures[0], std::vector<std::string>{});
  EXPECT_EQ(failures[1], std::vector<std::string>{});
  const std::optional<std::string> last = read_file(primary);
  ASSERT_TRUE(last);
  EXPECT_TRUE(*last == "thread 0 save 24" || *last == "thread 1 save 24") << *last;
  EXPECT_FALSE(fs::exists(autosave_staging_path(primary)));
}

}  // namespace
}  // namespace sim_shell::platform
