/*
 * Checks the probes file from path to disk: where it sits, its exact text, the reason given for
 * each kind of damage, and what restoring and saving do with real files in a scratch directory.
 * Log lines are compared as well, since restoring returns the same empty list for a missing file,
 * a damaged one and one without probes.
 */
#include "sim_shell/probes/probe_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_dir.h"

namespace sim_shell::probes {
namespace {

using sim_core::cell::Cell;
using testing::LogCapture;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

TEST(ProbeStore, TheFileSitsBesideTheAutosave) {
  EXPECT_EQ(probes_path("/data/kelvari/board-autosave.json"), std::filesystem::path("/data/kelvari/probes.json"));
  // Without a directory in the autosave path, the probes path stays relative too.
  EXPECT_EQ(probes_path("board-autosave.json"), std::filesystem::path("probes.json"));
}

TEST(ProbeStore, CellsRoundTripInOrder) {
  // The last cell holds the lowest and highest 32-bit values, the ends of the range that reading
  // accepts.
  const std::vector<Cell> cells = {{7, 0}, {0, 2}, {-2147483648, 2147483647}};
  const std::string text = probes_to_json(cells);
  // The whole text is compared, so spacing, key order and the final line break count as part of
  // the format.
  EXPECT_EQ(text,
            "{\"version\": 1, \"probes\": [{\"x\": 7, \"y\": 0}, {\"x\": 0, \"y\": 2}, "
            "{\"x\": -2147483648, \"y\": 2147483647}]}\n");
  const auto read = probes_from_json(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, cells);
  // No probes is a valid document, and reading it gives an empty list, not an error.
  const auto empty = probes_from_json(probes_to_json({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(ProbeStore, DamagedFilesSayWhatIsWrong) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The two coordinates just outside the range take different branches: 2147483648 is read as
  // unsigned, -2147483649 as signed. The 100000 brackets have an array as root, yet the reason is
  // the nesting, because depth is tested before the root's type.
  const Case cases[] = {
      {"", "not JSON"},
      {"{\"version\": 1, \"probes\": [", "not JSON"},
      {"[]", "not a JSON object"},
      {"{\"probes\": []}", "\"version\" is not 1"},
      {"{\"version\": 2, \"probes\": []}", "\"version\" is not 1"},
      {"{\"version\": \"1\", \"probes\": []}", "\"version\" is not 1"},
      {"{\"version\": 1}", "\"probes\" is not an array"},
      {"{\"version\": 1, \"probes\": {}}", "\"probes\" is not an array"},
      {"{\"version\": 1, \"probes\": [[1, 2]]}", "probes[0] is not an object of x and y"},
      {"{\"version\": 1, \"probes\": [{\"x\": 1, \"y\": 2}, {\"x\": 1}]}", "probes[1] is not an object of x and y"},
      {"{\"version\": 1, \"probes\": [{\"x\": 1, \"y\": 2, \"z\": 3}]}", "probes[0] is not an object of x and y"},
      {"{\"version\": 1, \"probes\": [{\"x\": 1.5, \"y\": 2}]}",
       "probes[0] has a coordinate that is not a 32-bit whole number"},
      {"{\"version\": 1, \"probes\": [{\"x\": 1, \"y\": 2147483648}]}",
       "probes[0] has a coordinate that is not a 32-bit whole number"},
      {"{\"version\": 1, \"probes\": [{\"x\": -2147483649, \"y\": 0}]}",
       "probes[0] has a coordinate that is not a 32-bit whole number"},
      {"{\"version\": 1, \"probes\": [[[[[]]]]]}", "nested deeper than a probes file"},
      {std::string(100000, '[') + std::string(100000, ']'), "nested deeper than a probes file"},
  };
  for (const Case& c : cases) {
    const auto read = probes_from_json(c.text);
    // An assertion, because error() below needs a failed result. The text is cut to 80 characters
    // so that the bracket case does not flood the output.
    ASSERT_FALSE(read) << c.text.substr(0, 80);
    EXPECT_EQ(read.error(), c.error) << c.text.substr(0, 80);
  }
}

TEST(ProbeStore, RestoreIsSilentWithoutAFileAndWarnsOnceForADamagedOne) {
  ScratchDir dir;
  const std::filesystem::path path = dir / "probes.json";
  {
    // This capture ends with its block, so it holds only what restoring a missing file logs.
    LogCapture log;
    EXPECT_TRUE(restore_probe_cells(path).empty());
    EXPECT_TRUE(log.lines.empty());
  }
  write_file(path, "{\"version\": 1, \"probes\": [{\"x\": 3, \"y\": 4}]}");
  EXPECT_EQ(restore_probe_cells(path), (std::vector<Cell>{{3, 4}}));

  struct Case {
    std::string text;
    std::string reason;
  };
  // Cut at its NUL byte, the second text would be a valid empty list, so only the log line shows
  // that it was refused. The last is one byte over the limit and is refused for its size before
  // any parsing; as text, the spaces would be "not JSON".
  const Case damaged[] = {
      {"{\"version\": 1, \"probes\": [{\"x\": 3", "not JSON"},
      {std::string("{\"version\": 1, \"probes\": []}") + '\0' + "junk", "not JSON"},
      {std::string(kMaxProbesFileBytes + 1, ' '), "too large (65537 bytes, at most 65536 bytes)"},
  };
  for (const Case& c : damaged) {
    write_file(path, c.text);
    LogCapture log;
    EXPECT_TRUE(restore_probe_cells(path).empty());
    // Comparing the whole list also proves that there was exactly one warning.
    EXPECT_EQ(log.lines, std::vector<std::string>{
                             "WARN sim_shell::probes::store probes file ignored: " + path.string() + ": " + c.reason});
  }
  // A directory where the file should be cannot be read either.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  LogCapture log;
  EXPECT_TRUE(restore_probe_cells(path).empty());
  ASSERT_EQ(log.lines.size(), 1u);
  // Finding the prefix at position 0 means the line starts with it. The reason after it is left
  // open.
  EXPECT_EQ(log.lines[0].rfind("WARN sim_shell::probes::store probes file ignored: " + path.string() + ": ", 0), 0u);
}

TEST(ProbeStore, SaveCreatesTheDirectoryAndReplacesTheFile) {
  ScratchDir dir;
  const std::filesystem::path path = dir / "kelvari" / "probes.json";
  ASSERT_TRUE(save_probes(path, probes_to_json(std::vector<Cell>{{1, 2}})));
  EXPECT_EQ(read_file(path), probes_to_json(std::vector<Cell>{{1, 2}}));
  // The second text is shorter than the first, so leftover bytes of the old file would show in the
  // comparison.
  ASSERT_TRUE(save_probes(path, probes_to_json({})));
  EXPECT_EQ(read_file(path), probes_to_json({}));
  EXPECT_FALSE(std::filesystem::exists(dir / "kelvari" / "probes.json.tmp"));

  // A file where the directory should be: the error comes back as a value.
  write_file(dir / "blocker", "");
  // The directory cannot be created over a regular file, so save_probes returns before it writes
  // anything.
  const platform::WriteResult blocked = save_probes(dir / "blocker" / "probes.json", "{}");
  EXPECT_FALSE(blocked);
}

}  // namespace
}  // namespace sim_shell::probes
