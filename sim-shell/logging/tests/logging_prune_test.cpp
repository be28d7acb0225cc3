#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "logging_test_support.h"
#include "sim_shell/runtime/logging.h"

namespace {

using namespace sim_shell::runtime::logging;
namespace fs = std::filesystem;

class PruneLogFiles : public logging_test::TempDirTest {
 protected:
  fs::path make_file(const std::string& name, std::size_t size) {
    const fs::path path = dir_ / name;
    logging_test::write_text(path, std::string(size, 'x'));
    return path;
  }

  std::set<std::string> names() const {
    std::set<std::string> result;
    for (const auto& entry : fs::directory_iterator(dir_)) result.insert(entry.path().filename().string());
    return result;
  }
};

TEST_F(PruneLogFiles, EightOldFilesThenTheNewFileCountedFirst) {
  std::set<std::string> old_names;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "sim-shell-0x18c000000" + std::to_string(i) + ".log";
    make_file(name, 100);
    old_names.insert(name);
  }
  const LogConfig config{dir_, std::string(kDefaultFilterDirectives), kDefaultMaxFiles, kDefaultMaxTotalBytes};

  // Opening prunes first (nothing to do with 8 files and a limit of 8), then creates the file.
  const auto now = std::chrono::system_clock::time_point{std::chrono::milliseconds{0x18d00000000}};
  const std::optional<OpenedLogFile> opened = open_log_file(config, now);
  ASSERT_TRUE(opened.has_value());
  ::close(opened->fd);
  EXPECT_EQ(opened->path, dir_ / "sim-shell-0x18d00000000.log");
  std::set<std::string> expected = old_names;
  expected.insert("sim-shell-0x18d00000000.log");
  EXPECT_EQ(names(), expected);

  ASSERT_TRUE(prune_log_files(dir_, config.max_files, config.max_total_bytes, opened->path).has_value());
  expected.erase("sim-shell-0x18c0000000.log");
  EXPECT_EQ(names(), expected);
}

TEST_F(PruneLogFiles, OversizedNewerFileGoesWhileSmallerOlderOneStays) {
  make_file("sim-shell-0x3.log", 100);
  make_file("sim-shell-0x2.log", 950);
  make_file("sim-shell-0x1.log", 200);
  make_file("sim-shell-0x0.log", 800);
  ASSERT_TRUE(prune_log_files(dir_, 8, 1000, std::nullopt).has_value());
  EXPECT_EQ(names(), (std::set<std::string>{"sim-shell-0x3.log", "sim-shell-0x1.log"}));
}

TEST_F(PruneLogFiles, KeepFileIsCountedFirstAndNeverDeleted) {
  make_file("sim-shell-0x3.log", 10);
  make_file("sim-shell-0x2.log", 10);
  const fs::path keep = make_file("sim-shell-0x1.log", 500);
  // The oldest file, but it takes the first slot and its bytes count first.
  ASSERT_TRUE(prune_log_files(dir_, 2, 1000, keep).has_value());
  EXPECT_EQ(names(), (std::set<std::string>{"sim-shell-0x3.log", "sim-shell-0x1.log"}));

  // Alone over the byte limit, it still stays; nothing else fits beside it.
  make_file("sim-shell-0x1.log", 5000);
  ASSERT_TRUE(prune_log_files(dir_, 8, 1000, keep).has_value());
  EXPECT_EQ(names(), (std::set<std::string>{"sim-shell-0x1.log"}));

  // A keep file that is not in the directory gives no head start.
  make_file("sim-shell-0x7.log", 10);
  ASSERT_TRUE(prune_log_files(dir_, 1, 1000000, dir_ / "sim-shell-0xff.log").has_value());
  EXPECT_EQ(names(), (std::set<std::string>{"sim-shell-0x7.log"}));
}

TEST_F(PruneLogFiles, OnlyRegularSimShellDotLogFilesAreCandidates) {
  make_file("sim-shell.log", 10);
  make_file("sim-shell-notes.log", 10);
  make_file("sim-shell-0x5.log", 10);
  const std::set<std::string> untouched = {
      "other-0x9.log",      "sim-shell-0x9.txt", "sim-shell-0x9.log.gz", "sim-shell-0x9.LOG",
      "xsim-shell-0x9.log", "sim-shell-0x9",     "target.txt",
  };
  for (const std::string& name : untouched) make_file(name, 10);
  fs::create_directory(dir_ / "sim-shell-dir.log");
  make_file("sim-shell-dir.log/inner.txt", 10);
  fs::create_symlink(dir_ / "target.txt", dir_ / "sim-shell-link.log");
  fs::create_symlink(dir_ / "sim-shell-0x5.log", dir_ / "sim-shell-zlink.log");

  ASSERT_TRUE(prune_log_files(dir_, 1, kDefaultMaxTotalBytes, std::nullopt).has_value());

  // Descending path order: "sim-shell.log" ('.') sorts after every "sim-shell-..." ('-').
  std::set<std::string> expected = untouched;
  expected.insert({"sim-shell.log", "sim-shell-dir.log", "sim-shell-link.log", "sim-shell-zlink.log"});
  EXPECT_EQ(names(), expected);
  EXPECT_TRUE(fs::exists(dir_ / "sim-shell-dir.log/inner.txt"));
}

// Removes `name` in `parent_fd` and everything below it without ever forming its full
// path, which may be longer than the system accepts.
void remove_tree_at(int parent_fd, const char* name) {
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ::unlinkat(parent_fd, name, 0);
    return;
  }
  DIR* dir = ::fdopendir(fd);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string child = entry->d_name;
    if (child != "." && child != "..") remove_tree_at(::dirfd(dir), child.c_str());
  }
  ::closedir(dir);
  ::unlinkat(parent_fd, name, AT_REMOVEDIR);
}

// A log file the directory lists but that cannot be looked at is passed over, and the
// limits still hold for the files listed around it. The fault must hold for root too: in
// a directory whose own path is just short of the system's path limit, a file with a long
// name is listed, yet every stat of it fails (ENAMETOOLONG).
TEST_F(PruneLogFiles, EntriesThatCannotBeReadAreSkippedAndTheRestStillPruned) {
  const std::string segment(200, 'd');
  const int top_fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(top_fd, 0);
  struct Cleanup {
    int fd;
    std::string name;
    ~Cleanup() {
      remove_tree_at(fd, name.c_str());
      ::close(fd);
    }
  } cleanup{top_fd, segment};

  fs::path deep = dir_;
  int deep_fd = ::dup(top_fd);
  while (deep.string().size() < PATH_MAX - 240) {
    ASSERT_EQ(::mkdirat(deep_fd, segment.c_str(), 0700), 0);
    const int next = ::openat(deep_fd, segment.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(deep_fd);
    ASSERT_GE(next, 0);
    deep_fd = next;
    deep /= segment;
  }
  const auto create = [&](const std::string& name) {
    const int fd = ::openat(deep_fd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    ::close(fd);
  };
  // Several of them, so that wherever the listing puts them, some come before the files.
  std::vector<std::string> unreadable;
  for (char digit = '1'; digit <= '6'; ++digit) {
    unreadable.push_back("sim-shell-0x" + std::string(1, digit) + std::string(230, '0') + ".log");
  }
  for (const char* name : {"sim-shell-0x1.log", "sim-shell-0x2.log", "sim-shell-0x3.log", "sim-shell-0x4.log"}) {
    create(name);
  }
  for (const std::string& name : unreadable) create(name);
  ::close(deep_fd);
  std::error_code stat_error;
  (void)fs::symlink_status(deep / unreadable.front(), stat_error);
  ASSERT_TRUE(stat_error == std::errc::filename_too_long) << stat_error.message();

  ASSERT_TRUE(prune_log_files(deep, 3, kDefaultMaxTotalBytes, std::nullopt).has_value());
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(deep)) left.insert(entry.path().filename().string());
  std::set<std::string> expected(unreadable.begin(), unreadable.end());
  expected.insert({"sim-shell-0x4.log", "sim-shell-0x3.log", "sim-shell-0x2.log"});
  EXPECT_EQ(left, expected);
}

TEST_F(PruneLogFiles, DirectoryThatCannotBeListedIsAnError) {
  EXPECT_FALSE(prune_log_files("", 8, 1000, std::nullopt).has_value());
  EXPECT_FALSE(prune_log_files(dir_ / "missing", 8, 1000, std::nullopt).has_value());
}

TEST_F(PruneLogFiles, OpenLogFileFailsWhenTheDirectoryCannotBeCreated) {
  make_file("plain-file", 1);
  const LogConfig config{dir_ / "plain-file" / "logs", "", kDefaultMaxFiles, kDefaultMaxTotalBytes};
  EXPECT_FALSE(open_log_file(config, std::chrono::system_clock::now()).has_value());
}

}  // namespace
