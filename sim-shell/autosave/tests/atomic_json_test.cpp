/*
 * Tests the path helpers and the atomic JSON write against real files in scratch directories. The
 * write is expected to go to a sibling named with .tmp and then be renamed over the target.
 * Success must leave the new text and no temporary; failures are provoked by what is placed at the
 * temporary or target path beforehand, and are checked by their exact error text.
 */
#include "sim_shell/platform/atomic_json.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "scratch_dir.h"

namespace sim_shell::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// Takes the wording from the system, so the expected texts do not depend on how one C library
// phrases an error.
std::string os_text(int error) { return std::system_category().message(error); }

// The second argument is used only when the path has no file name of its own, as with an empty
// path, the root, "." or "..".
TEST(SiblingWithSuffix, NamesTheSiblingOrFallsBackInsideANamelessPath) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"a/b.json", "a/b.json.tmp"}, {"b.json", "b.json.tmp"}, {"/abs/b.json", "/abs/b.json.tmp"},
      {"a/b/", "a/b.tmp"},  // a trailing separator still names b
      {"", "data.json.tmp"},        {"/", "/data.json.tmp"},  {"a/..", "a/../data.json.tmp"},
      {".", "./data.json.tmp"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sibling_with_suffix(c.path, "data.json", ".tmp"), fs::path(c.expected)) << c.path;
}

// An empty result means there is no directory to create, which callers have to check before
// creating one.
TEST(ParentDirectory, IgnoresTrailingSeparatorsAndHasNoneForABareName) {
  EXPECT_EQ(parent_directory("a/b/c.json"), fs::path("a/b"));
  EXPECT_EQ(parent_directory("a/b/"), fs::path("a"));
  EXPECT_EQ(parent_directory("/c.json"), fs::path("/"));
  EXPECT_EQ(parent_directory("c.json"), fs::path());
  EXPECT_EQ(parent_directory("/"), fs::path());
  EXPECT_EQ(parent_directory(""), fs::path());
}

TEST(WriteJsonAtomically, ReplacesTheFileAndLeavesNoTemporary) {
  ScratchDir dir;
  const fs::path path = dir / "data.json";
  const fs::path temp = dir / "data.json.tmp";
  write_file(path, "old contents, longer than the new ones");
  // A temporary left by an earlier cut-off write is truncated, not appended to.
  write_file(temp, "stale temporary that is much longer than the text written now");

  const WriteResult result = write_json_atomically(path, "{\"v\": 1}", "board");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file(path), "{\"v\": 1}");
  EXPECT_FALSE(fs::exists(temp));
}

// The text is 3 MiB of x with a letter set every 4099 bytes: a at 0, r at 4099, i at 8198. As 4099
// is odd, the marks shift against power-of-two block sizes, so a lost or repeated block would
// show.
TEST(WriteJsonAtomically, WritesLargeTextsWhole) {
  ScratchDir dir;
  std::string text(3 << 20, 'x');
  for (size_t i = 0; i < text.size(); i += 4099) text[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(write_json_atomically(dir / "big.json", text, "big"));
  EXPECT_EQ(read_file(dir / "big.json"), text);
}

// Each failing step, forced through the file system: its error text, whether the
// temporary is left behind, and no file written at the target.
TEST(WriteJsonAtomically, EveryFailingStepHasItsOwnErrorText) {
  // Returns a function because the temporary's path is known only once the case has its scratch
  // directory.
  auto step_failure = [](const char* step, int error) {
    return [=](const fs::path& temporary, const fs::path&) {
      return "label temp " + std::string(step) + " failed (" + temporary.string() + "): " + os_text(error);
    };
  };
  struct Case {
    const char* name;
    std::function<void(const ScratchDir&)> setup;
    const char* target;  // relative to the scratch directory
    std::function<std::string(const fs::path& temporary, const fs::path& target)> expected;
    // True only where the test itself put a directory at the temporary's path: the write never
    // opened it, so it must not remove it.
    bool temporary_left;
  };
  // The links lead the temporary to a device: /dev/full refuses the write with ENOSPC, while
  // /dev/null accepts it and then fails the sync with EINVAL.
  const Case cases[] = {
      {"open: directory missing", [](const ScratchDir&) {}, "missing/out.json", step_failure("open", ENOENT), false},
      {"open: temporary is a directory", [](const ScratchDir& d) { fs::create_directory(d / "out.json.tmp"); },
       "out.json", step_failure("open", EISDIR), true},
      {"write: device full", [](const ScratchDir& d) { fs::create_symlink("/dev/full", d / "out.json.tmp"); },
       "out.json", step_failure("write", ENOSPC), false},
      {"sync: device cannot sync", [](const ScratchDir& d) { fs::create_symlink("/dev/null", d / "out.json.tmp"); },
       "out.json", step_failure("sync", EINVAL), false},
      {"rename: target is a non-empty directory",
       [](const ScratchDir& d) { fs::create_directories(d / "out.json" / "child"); }, "out.json",
       [](const fs::path& temporary, const fs::path& target) {
         return "label atomic replace failed (" + temporary.string() + " -> " + target.string() +
                "): " + os_text(EISDIR);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    c.setup(dir);
    const fs::path target = dir / c.target;
    const fs::path temporary = fs::path(target.string() + ".tmp");
    const WriteResult result = write_json_atomically(target, "{}", "label");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.expected(temporary, target));
    // symlink_status looks at the entry itself, so a link left behind counts whatever it points
    // to.
    EXPECT_EQ(fs::exists(fs::symlink_status(temporary)), c.temporary_left);
    // Not a plain existence check, since in the rename case a directory stands at the target.
    EXPECT_FALSE(fs::is_regular_file(target));
  }
}

}  // namespace
}  // namespace sim_shell::platform
