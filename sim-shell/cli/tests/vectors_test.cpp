/*
 * Checks the `test` command, which sets a board's inputs row by row from a table and compares its
 * outputs at given ticks. The fixture stores the built-in NAND board in a scratch directory, and
 * its helpers write a table, run the command line on both and capture status, output and errors.
 * Status 0 means the rows hold, 1 that a level differed, and 2 that the arguments, the files or
 * the table were refused. Expected ticks rest on the board's delay: OUT follows an input change
 * three ticks later. One test calls the table parser directly, without a board.
 */
#include "sim_shell/cli/vectors.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "cli_run.h"
#include "scratch_dir.h"
#include "sim_shell/cli/cli.h"
#include "sim_shell/runtime/default_board.h"

namespace {

namespace fs = std::filesystem;
using sim_shell::cli::ExpectedLevel;
using sim_shell::testing::read_file;
using sim_shell::testing::ScratchDir;
using sim_shell::testing::write_file;

using sim_shell::testing::CliRun;

class VectorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The board goes through a real file, so the runs cover reading and parsing it as well.
    nand_ = (dir_ / "nand.json").string();
    write_file(nand_, sim_shell::runtime::default_board_json());
    // SOURCE_DATE_EPOCH is the usual way to fix timestamps in generated output. Two dumps are
    // compared byte for byte below, so the time of day must not make them differ.
    env_["SOURCE_DATE_EPOCH"] = "0";
  }

  std::string write(const std::string& name, const std::string& text) {
    write_file(dir_ / name, text);
    return (dir_ / name).string();
  }

  CliRun run(const std::vector<std::string>& args, const std::string& input = "") {
    return sim_shell::testing::run_cli_captured(args, input, &env_);
  }

  // Runs `test` on the NAND board with `vectors` as the table and `extra` appended after the two
  // file arguments. The table goes to the same name, table.vec, on each call, so a test that calls
  // this twice replaces its first table.
  CliRun test(const std::string& vectors, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"test", nand_, write("table.vec", vectors)};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  }

  ScratchDir dir_;
  std::string nand_;
  std::map<std::string, std::string> env_;
};

// The NAND rows of the help text and a don't-care at tick 12: B switched on after tick 10
// pulls OUT low on tick 13.
constexpr const char* kNandRows =
    "# tick  A B | OUT\n"
    "0       1 0 | 1\n"
    "10      1 1 | 1\n"
    "12      1 1 | X\n"
    "13      1 1 | 0\n";

// B goes on at tick 10, so OUT is still 1 on tick 12 and 0 on tick 13. The X row at tick 12 counts
// among the 4 rows of the summary although it checks no level.
TEST_F(VectorsTest, NandRowsHoldWithOneSummaryLine) {
  const CliRun r = test(kNandRows);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ok: 4 rows hold, ticks 0 to 13\n");
  EXPECT_EQ(r.err, "");

  // OUT is still high on tick 12: a row that wants it low there fails, naming it.
  const CliRun early = test(
      "# tick  A B | OUT\n"
      "0       1 0 | 1\n"
      "10      1 1 | 1\n"
      "12      1 1 | 0\n");
  EXPECT_EQ(early.status, 1);
  EXPECT_EQ(early.out, "tick 12: OUT expected 0, got 1 (vectors line 4)\n");
  EXPECT_EQ(early.err, "");
}

// B goes on at tick 5 and OUT is low by 5 + 3 = 8; both inputs go off at tick 8 and OUT is high
// again by 8 + 3 = 11. A stands on both sides of the |, which is allowed: as an input it is set,
// as an output it is compared. At tick 8 it is set to 0 but still reads 1.
TEST_F(VectorsTest, InputsAreClickedOnlyWhenTheirLevelMustChange) {
  // A row repeating A = 1 leaves A on; a click on every row would switch it off again
  // and OUT would stay high. A is also checked: its level follows one tick after it is set.
  const CliRun r = test(
      "tick A B | OUT A\n"
      "0    1 0 | 1   0\n"
      "1    1 0 | 1   1\n"
      "5    1 1 | 1   1\n"
      "8    0 0 | 0   1\n"
      "9    0 0 | 0   0\n"
      "11   0 0 | 1   0\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "ok: 6 rows hold, ticks 0 to 11\n");
}

TEST_F(VectorsTest, TheDumpOfAFailedRunIsSimulatesDumpUpToTheFailingTick) {
  const std::string table =
      "tick A B | OUT\n"
      "0    1 0 | 1\n"
      "3    1 1 | 1\n"
      "6    1 1 | 1\n";
  const CliRun r = test(table, {"--vcd", (dir_ / "test.vcd").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "tick 6: OUT expected 1, got 0 (vectors line 4)\n");
  // The same run spelled out as clicks: port A is at cell (0, 2) and port B at (1, 2), switched at
  // ticks 0 and 3, the ticks at which the table changes them. Moving these ports on the built-in
  // board breaks this line.
  const CliRun simulated = run({"simulate", nand_, "--ticks", "6", "--toggle", "0,2@0", "--toggle", "1,2@3", "--vcd",
                                (dir_ / "simulate.vcd").string()});
  ASSERT_EQ(simulated.status, 0) << simulated.err;

  const std::optional<std::string> dumped = read_file(dir_ / "test.vcd");
  std::optional<std::string> expected = read_file(dir_ / "simulate.vcd");
  ASSERT_TRUE(dumped && expected);
  // The same dump but for the command named in its header.
  const std::string simulate_version = "kelvari-cli simulate";
  // If the header does not hold this text, find gives npos and replace throws, so the test fails
  // rather than comparing unadjusted dumps.
  expected->replace(expected->find(simulate_version), simulate_version.size(), "kelvari-cli test");
  EXPECT_EQ(*dumped, *expected);
  // A tick is 50 time units in the dump, so tick 6 is #300, and the last change is OUT falling
  // there.
  EXPECT_TRUE(dumped->ends_with("#300\n0#\n")) << *dumped;

  // A run where every row holds is dumped to its last row.
  EXPECT_EQ(test(kNandRows, {"--vcd", (dir_ / "whole.vcd").string()}).status, 0);
  const std::optional<std::string> whole = read_file(dir_ / "whole.vcd");
  ASSERT_TRUE(whole);
  // Tick 13 is 13 * 50 = 650, the row where OUT has to be low.
  EXPECT_TRUE(whole->ends_with("#550\n1%\n#650\n0#\n")) << *whole;
}

TEST_F(VectorsTest, MalformedTablesNameTheirLine) {
  struct Case {
    std::string table;
    std::string message;
  };
  const Case cases[] = {
      {"", "vectors line 1: no header: tick, inputs, | and outputs\n"},
      {"# only a comment\n\n", "vectors line 2: no header: tick, inputs, | and outputs\n"},
      {"# truth table\n0 1 0 | 1\n",
       "vectors line 2: expected the header first: tick, the input labels, | and the output labels\n"},
      {"tick A B OUT\n0 1 0 1\n", "vectors line 1: the header needs a | between the inputs and the outputs\n"},
      {"tick A | B | OUT\n", "vectors line 1: the header has more than one |\n"},
      {"tick A A | OUT\n", "vectors line 1: column \"A\" is named twice\n"},
      {"tick A | OUT OUT\n", "vectors line 1: column \"OUT\" is named twice\n"},
      {"tick A B | OUT\n", "vectors line 1: the table has no rows\n"},
      {"tick A B | OUT\n0 1 | 1\n", "vectors line 2: expected a tick, 2 input levels, | and 1 output levels\n"},
      {"tick A B | OUT\n0 1 0 1 | \n", "vectors line 2: expected a tick, 2 input levels, | and 1 output levels\n"},
      {"tick A B | OUT\n0 1 0 | 1 1\n", "vectors line 2: expected a tick, 2 input levels, | and 1 output levels\n"},
      {"tick A B | OUT\n-1 1 0 | 1\n",
       "vectors line 2: the tick must be a whole number from 0 to 10000000, not \"-1\"\n"},
      {"tick A B | OUT\n\n10000001 1 0 | 1\n",
       "vectors line 3: the tick must be a whole number from 0 to 10000000, not \"10000001\"\n"},
      {"tick A B | OUT\n0 1 2 | 1\n", "vectors line 2: input B takes 0 or 1, not \"2\"\n"},
      {"tick A B | OUT\n0 X 0 | 1\n", "vectors line 2: input A takes 0 or 1, not \"X\"\n"},
      {"tick A B | OUT\n0 1 0 | H\n", "vectors line 2: output OUT takes 0, 1 or X, not \"H\"\n"},
      {"tick A B | OUT\n5 1 0 | 1\n# later\n5 1 1 | 1\n", "vectors line 4: tick 5 does not come after tick 5\n"},
      {"tick A B | OUT\n5 1 0 | 1\n4 1 1 | 1\n", "vectors line 3: tick 4 does not come after tick 5\n"},
      // Labels are checked against the board once the table reads well.
      {"tick A C | OUT\n0 1 0 | 1\n", "vectors line 1: \"C\" names no port of the board\n"},
      {"tick A | VCC\n0 1 | 1\n", "vectors line 1: \"VCC\" names 2 ports of the board\n"},
      {"tick OUT | A\n0 1 | 0\n", "vectors line 1: \"OUT\" is not an input port, so no row can set it\n"},
  };
  for (const Case& c : cases) {
    const CliRun r = test(c.table);
    EXPECT_EQ(r.status, 2) << c.table;
    EXPECT_EQ(r.out, "") << c.table;
    EXPECT_EQ(r.err, c.message) << c.table;
  }
}

TEST_F(VectorsTest, TablesReadCommentsSeparatorsAndDontCares) {
  const auto table = sim_shell::cli::parse_vectors(
      "# NAND\r\n"
      "\r\n"
      "#tick A B|OUT Q\r\n"
      "  # B on\n"
      "0 0 1|x X  # both don't care\n"
      "\t7\t1 1 | 0 1\n");
  ASSERT_TRUE(table) << table.error().message;
  EXPECT_EQ(table->header_line, 3u);
  EXPECT_EQ(table->inputs, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(table->outputs, (std::vector<std::string>{"OUT", "Q"}));
  ASSERT_EQ(table->rows.size(), 2u);
  EXPECT_EQ(table->rows[0].line, 5u);
  EXPECT_EQ(table->rows[0].tick, 0u);
  EXPECT_EQ(table->rows[0].inputs, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(table->rows[0].outputs, (std::vector<ExpectedLevel>{ExpectedLevel::DontCare, ExpectedLevel::DontCare}));
  EXPECT_EQ(table->rows[1].tick, 7u);
  EXPECT_EQ(table->rows[1].outputs, (std::vector<ExpectedLevel>{ExpectedLevel::Low, ExpectedLevel::High}));
}

// `usage` marks mistakes in the arguments themselves, after which the usage text follows the
// message. Files that cannot be read, parsed or written give the message alone. An unwritable dump
// also leaves standard output empty, even though the rows of this table hold.
TEST_F(VectorsTest, UsageAndInputErrors) {
  const std::string vectors = write("nand.vec", kNandRows);
  struct Case {
    std::vector<std::string> args;
    std::string message;
    bool usage;
  };
  const Case cases[] = {
      {{"test", nand_}, "kelvari-cli: test takes BOARD and VECTORS\n", true},
      {{"test", nand_, vectors, vectors}, "kelvari-cli: test takes BOARD and VECTORS\n", true},
      {{"test", "-", "-"}, "kelvari-cli: BOARD and VECTORS cannot both be standard input\n", true},
      {{"test", nand_, vectors, "--ticks", "3"}, "kelvari-cli: unknown option \"--ticks\" for test\n", true},
      {{"test", nand_, vectors, "--vcd"}, "kelvari-cli: --vcd needs a value\n", true},
      {{"test", nand_, vectors, "--vcd", "-"}, "kelvari-cli: --vcd needs a file name, not \"-\"\n", true},
      {{"test", nand_, vectors, "--vcd", "a", "--vcd", "b"}, "kelvari-cli: --vcd given twice\n", true},
      {{"test", (dir_ / "none.json").string(), vectors},
       "cannot read " + (dir_ / "none.json").string() + ": No such file or directory\n",
       false},
      {{"test", write("v2.json", R"({"version": 2, "cells": []})"), vectors},
       "unsupported board json version: 2\n",
       false},
      {{"test", nand_, vectors, "--vcd", (dir_ / "no-dir" / "x.vcd").string()},
       "cannot write " + (dir_ / "no-dir" / "x.vcd").string() + ": No such file or directory\n",
       false},
  };
  for (const Case& c : cases) {
    const CliRun r = run(c.args);
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(r.err, c.usage ? c.message + std::string(sim_shell::cli::usage_text()) : c.message) << shown;
  }

  // The table may come from standard input, and may not be larger than the limit.
  const CliRun piped = run({"test", nand_, "-"}, kNandRows);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "ok: 4 rows hold, ticks 0 to 13\n");
  std::string huge = kNandRows;
  // kNandRows ends with a line break, so the added # characters form one long comment. The table
  // would still be well formed, and its size alone is what gets it refused.
  huge += std::string(sim_shell::cli::kMaxVectorsBytes, '#');
  const CliRun too_large = run({"test", nand_, "-"}, huge);
  EXPECT_EQ(too_large.status, 2);
  EXPECT_EQ(too_large.out, "");
  EXPECT_EQ(too_large.err, "-: a vectors table may hold at most 4194304 bytes\n");
}

// Needs no board, hence no fixture. It looks for fragments, so the surrounding help text can
// change freely.
TEST(VectorsHelp, HelpAndUsageNameTheCommand) {
  const std::string help(sim_shell::cli::help_text());
  EXPECT_NE(help.find("kelvari-cli test BOARD VECTORS [--vcd FILE]"), std::string::npos);
  EXPECT_NE(help.find("tick 13: OUT expected 0, got 1 (vectors line 4)"), std::string::npos);
  EXPECT_NE(std::string(sim_shell::cli::usage_text()).find("kelvari-cli test BOARD VECTORS"), std::string::npos);
}

}  // namespace
