/*
 * Checks the shelf through its public functions against files in scratch folders, and once against
 * the blocks that ship with the course. Files come from save_block where saving is under test,
 * while the write helper plants them directly, so that damaged contents and names save_block would
 * not produce can be set up. The name and ordering cases are tables that touch no disk.
 */
#include "sim_shell/blocks/shelf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace sim_shell::blocks {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWire = R"({"version": 1, "cells": [{"x": 0, "y": 0, "metal": {"connections": []}}]})";

// Creates the parent folder first, since an ofstream does not, and writes in binary so the bytes
// land unchanged.
void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(BlockNameTest, KeepsWhatAFileNameMayHoldAndBoundsIt) {
  struct Case {
    std::string typed;
    std::optional<std::string> expected;
  };
  // Each dot in "../../etc/passwd" turns into an underscore and the slashes vanish, giving four
  // underscores and then the letters. The accented letter arrives as two bytes, neither of them a
  // kept character, so only the "t" remains.
  const Case cases[] = {
      {"nand", "nand"},
      {"Half adder 2", "Half_adder_2"},
      {"../../etc/passwd", "____etcpasswd"},
      {"a/b\\c:d", "abcd"},
      {".hidden", "_hidden"},
      {"", std::nullopt},
      {"..", std::nullopt},
      {"   ", std::nullopt},
      {"\xC3\xA9t\xC3\xA9", "t"},
      {std::string(100, 'x'), std::string(kMaxBlockNameBytes, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitized_block_name(c.typed), c.expected) << c.typed;
}

TEST(ShelfTest, SavesAtomicallyAndAsksBeforeReplacing) {
  sim_shell::testing::ScratchDir scratch;
  const fs::path user = user_blocks_directory(scratch.path());
  const SaveResult first = save_block(user, "my gate", kWire, false);
  ASSERT_EQ(first.outcome, SaveOutcome::Saved) << first.error;
  EXPECT_EQ(first.path, user / "my_gate.json");
  // The refusal comes before any write, so the "{}" text never reaches the file.
  EXPECT_EQ(save_block(user, "my gate", "{}", false).outcome, SaveOutcome::Exists);
  EXPECT_EQ(save_block(user, "my gate", kWire, true).outcome, SaveOutcome::Saved);
  // The slashes are all dropped, which leaves an empty name and no file.
  EXPECT_EQ(save_block(user, "///", kWire, false).outcome, SaveOutcome::Failed);
  // Only the block file is left: no temporary beside it.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(user)) ++files;
  EXPECT_EQ(files, 1u);
}

TEST(ShelfTest, SuggestsTheFirstFreeNumberedName) {
  sim_shell::testing::ScratchDir scratch;
  const fs::path user = user_blocks_directory(scratch.path());
  EXPECT_EQ(suggested_block_name(user), "block 1") << "no folder yet";
  ASSERT_EQ(save_block(user, suggested_block_name(user), kWire, false).outcome, SaveOutcome::Saved);
  EXPECT_EQ(suggested_block_name(user), "block 2");
  // A gap is filled first; other names and the course's blocks do not count.
  write(user / "block_3.json", kWire);
  // The space makes this a different file from block_2.json, so number 2 still counts as free.
  write(user / "block 2.json", kWire);
  write(user / "nand.json", kWire);
  EXPECT_EQ(suggested_block_name(user), "block 2");
  ASSERT_EQ(save_block(user, suggested_block_name(user), kWire, false).outcome, SaveOutcome::Saved);
  EXPECT_EQ(suggested_block_name(user), "block 4");
}

TEST(BlockOrderTest, ListsNamesAsAPersonReadsThem) {
  // clang-format off
  const std::vector<std::string> sorted = {
      "block_1", "block_2", "block_10", "gate_2", "gate_007", "gate_7", "gate_10", "Gate_10b", "Row", "row2", "xor",
  };
  // clang-format on
  for (size_t i = 0; i < sorted.size(); ++i) {
    // Both directions and each name against itself are compared, which checks the strict ordering
    // std::sort requires: a name is never before itself.
    for (size_t j = 0; j < sorted.size(); ++j) {
      EXPECT_EQ(listed_before(sorted[i], sorted[j]), i < j) << sorted[i] << " / " << sorted[j];
    }
  }
}

TEST(ShelfTest, ListsBothFoldersAndSkipsDamagedFilesWithOneWarningEach) {
  sim_shell::testing::ScratchDir scratch;
  const fs::path user = scratch.path() / "user";
  const fs::path shipped = scratch.path() / "shipped";
  write(user / "b_wire.json", kWire);
  write(user / "a_wire.json", kWire);
  write(user / "broken.json", "{\"version\": 1, \"cells\": [");
  write(user / "empty.json", R"({"version": 1, "cells": []})");
  // Passed over by its extension, so it adds no warning; folder.json has the right extension and
  // fails only when read.
  write(user / "notes.txt", "not a block");
  fs::create_directories(user / "folder.json");
  write(shipped / "nand.json", kWire);

  const Shelf shelf = read_shelf(user, shipped);
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(shelf.blocks.size(), 3u);
  EXPECT_EQ(shelf.blocks[0].name, "a_wire");
  EXPECT_EQ(shelf.blocks[1].name, "b_wire");
  EXPECT_FALSE(shelf.blocks[1].read_only);
  EXPECT_EQ(shelf.blocks[2].name, "nand");
  EXPECT_TRUE(shelf.blocks[2].read_only);
  EXPECT_EQ(shelf.blocks[2].board.size(), 1u);
  // broken.json, empty.json and the folder named like a block.
  ASSERT_EQ(shelf.warnings.size(), 3u);
  EXPECT_NE(shelf.warnings[0].find("broken.json"), std::string::npos) << shelf.warnings[0];
  EXPECT_NE(shelf.warnings[1].find("empty.json"), std::string::npos) << shelf.warnings[1];

  const Shelf nothing = read_shelf(scratch.path() / "missing", std::nullopt);
  EXPECT_TRUE(nothing.blocks.empty());
  EXPECT_TRUE(nothing.warnings.empty());
}

TEST(ShelfTest, TheCourseBlocksAllLoad) {
  const Shelf shelf = read_shelf(fs::path("/nonexistent"), fs::path(KELVARI_SHIPPED_BLOCKS));
  // front() runs only when the expectation fails, that is, when there is a warning to show.
  EXPECT_TRUE(shelf.warnings.empty()) << shelf.warnings.front();
  std::vector<std::string> names;
  for (const ShelfBlock& block : shelf.blocks) {
    EXPECT_TRUE(block.read_only) << block.name;
    names.push_back(block.name);
  }
  // The names stand in listed_before order, so a block added to the course needs its name here in
  // that position.
  EXPECT_EQ(names, (std::vector<std::string>{"flip_flop", "inverter", "latch", "nand", "nor", "xor"}));
}

}  // namespace
}  // namespace sim_shell::blocks
