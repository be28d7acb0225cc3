/*
 * Runs the layout and synth commands through the command line and checks exit status, streams and
 * files. layout reads a netlist and writes a board as JSON; synth first has Yosys turn a Verilog
 * design into a netlist and then lays that out. A small shell script plays the part of Yosys, so
 * the tests control its output, errors and delays. In the expected results, status 2 goes with bad
 * arguments, unreadable or unwritable files and a missing tool, and status 1 with a design or a
 * Yosys run that fails.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "cli_run.h"
#include "scratch_dir.h"
#include "sim_core/board/json.h"
#include "sim_shell/cli/cli.h"

namespace {

namespace fs = std::filesystem;

using sim_shell::testing::CliRun;

class LayoutCliTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    sim_shell::testing::write_file(path, text);
    return path.string();
  }
  // Passes env_ by address, so a test can change a variable between two runs and the next run sees
  // it.
  CliRun run(const std::vector<std::string>& args) { return sim_shell::testing::run_cli_captured(args, "", &env_); }

  sim_shell::testing::ScratchDir scratch_;
  // The members depend on their order: dir_ is taken from scratch_, and env_ below is built from
  // dir_.
  const fs::path dir_ = scratch_.path();
  std::map<std::string, std::string> env_{{"PATH", ""}, {"TMPDIR", dir_.string()}};
};

// A single two-input gate, which the summary line counts as 1 gate and 2 transistors.
constexpr const char* kNand = "INPUT(a)\nINPUT(b)\nOUTPUT(y)\ny = NAND(a, b)\n";

// The summary and the check report go to standard error, so standard output holds nothing but the
// board and can be parsed whole. With -o the board goes to the file and standard output stays
// empty. The first run works out the format from the .bench name, the second is told.
TEST_F(LayoutCliTest, WritesABoardAndOneSummaryLine) {
  const std::string netlist = write("nand.bench", kNand);
  const CliRun r = run({"layout", netlist, "--check", "8"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.rfind("layout: 1 gates, 0 flip-flops, 2 transistors, ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("check: 8 vectors"), std::string::npos) << r.err;
  auto board = sim_core::board::from_json(r.out);
  ASSERT_TRUE(board) << board.error().message();
  const std::string path = (dir_ / "out.json").string();
  const CliRun to_file = run({"layout", netlist, "--format", "bench", "-o", path});
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_TRUE(to_file.out.empty());
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(LayoutCliTest, RefusesWithTheReasonAndItsExitStatus) {
  const std::string good = write("nand.bench", kNand);
  const std::string bad = write("bad.bench", "INPUT(a)\nOUTPUT(y)\ny = MAJ(a, a, a)\n");
  // Same content as the good netlist; only the file name keeps the format from being recognised.
  const std::string unknown = write("design.net", kNand);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // a line on standard error starts with it
  };
  // "a:0" has the right shape but a period of zero, which is refused like a missing one. "clk:4"
  // is well formed and fails only once the design's inputs are known, hence status 1. /dev/zero
  // never ends, so it has to be turned down for not being a regular file instead of being read.
  // The unsupported MAJ gate stands on the third line of its file, which gives the ":3:".
  const std::vector<Case> cases = {
      {{"layout"}, 2, "kelvari-cli: layout needs NETLIST"},
      {{"layout", good, good}, 2, "kelvari-cli: layout takes one NETLIST"},
      {{"layout", good, "--format", "edif"}, 2, "kelvari-cli: --format takes yosys-json, blif, bench, not \"edif\""},
      {{"layout", good, "--clock", "a"}, 2, "kelvari-cli: --clock takes PORT:PERIOD"},
      {{"layout", good, "--clock", "a:0"}, 2, "kelvari-cli: --clock takes PORT:PERIOD"},
      {{"layout", good, "--check", "many"}, 2, "kelvari-cli: --check takes a number of vectors"},
      {{"layout", good, "--bogus"}, 2, "kelvari-cli: unexpected option \"--bogus\" for layout"},
      {{"layout", unknown}, 2, unknown + ": cannot tell the netlist format from the name"},
      {{"layout", (dir_ / "missing.bench").string()}, 2, "cannot read " + (dir_ / "missing.bench").string()},
      {{"layout", "/dev/zero", "--format", "bench"}, 2, "cannot read /dev/zero: not a regular file"},
      {{"layout", bad}, 1, bad + ":3: unsupported gate types: MAJ"},
      {{"layout", good, "--clock", "clk:4"}, 1, "--clock clk: the design has no input of that name"},
      {{"layout", good, "-o", (dir_ / "no" / "such" / "dir.json").string()}, 2, "cannot write "},
  };
  for (const Case& c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
    // Other output may come first, so the message may start the text or any later line, but not
    // the middle of one.
    EXPECT_TRUE(r.err.rfind(c.message, 0) == 0 || r.err.find("\n" + c.message) != std::string::npos) << r.err;
  }
}

// A stand-in for Yosys: a script that behaves as told by the design's file name.
std::string fake_yosys(const fs::path& dir) {
  const fs::path path = dir / "fake-yosys";
  // The "for last" loop does nothing but leave the final argument in $last, which is expected to
  // be the design file. In the normal case the script writes design.json into its current
  // directory, holding one inverter from port a to port y. A broken design prints progress on
  // standard output, the error on standard error, and exits with 1.
  sim_shell::testing::write_file(path, R"(#!/bin/sh
for last; do :; done
case "$last" in
  *slow.v) sleep 30 ;;
  *broken.v) echo "1. Executing Verilog-2005 frontend"; echo "broken.v:2: ERROR: syntax error, unexpected '+'" >&2; exit 1 ;;
  *) echo '{"modules": {"m": {"attributes": {"top": 1}, "ports": {"a": {"direction": "input", "bits": [2]},
        "y": {"direction": "output", "bits": [3]}}, "cells": {"g": {"type": "$_NOT_",
        "connections": {"A": [2], "Y": [3]}}}}}}' > design.json ;;
esac
)");
  ::chmod(path.c_str(), 0755);
  return path.string();
}

// The script never looks at the Verilog text, so the 1 gate and 1 transistor come from the $_NOT_
// cell in its design.json. That shows the layout is made from what the tool wrote.
TEST_F(LayoutCliTest, SynthRunsYosysAndLaysOutWhatItWrites) {
  env_["KELVARI_YOSYS"] = fake_yosys(dir_);
  const std::string design = write("inv.v", "module m(input a, output y); assign y = !a; endmodule\n");
  const CliRun r = run({"synth", design, "--check", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.rfind("layout: 1 gates, 0 flip-flops, 1 transistors, ", 0), 0u) << r.err;
  // The private directory is gone afterwards.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().rfind("kelvari-synth-", 0), std::string::npos) << entry.path();
  }
}

TEST_F(LayoutCliTest, SynthRefusalsSayWhy) {
  const std::string design = write("inv.v", "module m(input a, output y); assign y = !a; endmodule\n");
  // Has to run before KELVARI_YOSYS is set below, since it expects no Yosys to be found.
  const CliRun none = run({"synth", design});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "yosys not found: install the yosys package, or set KELVARI_YOSYS\n");

  env_["KELVARI_YOSYS"] = fake_yosys(dir_);
  const CliRun broken = run({"synth", write("broken.v", "module m(\n+\n")});
  EXPECT_EQ(broken.status, 1);
  // Compared in full: the progress line the script printed on standard output must not reach the
  // user.
  EXPECT_EQ(broken.err, "broken.v:2: ERROR: syntax error, unexpected '+'\n");

  // The script would sleep for 30 seconds, so with a limit of 1 the command has to stop it rather
  // than wait for it.
  const CliRun slow = run({"synth", write("slow.v", ""), "--timeout", "1"});
  EXPECT_EQ(slow.status, 1);
  EXPECT_EQ(slow.err, "yosys took longer than 1 s and was stopped (--timeout S allows more)\n");

  const CliRun missing = run({"synth", (dir_ / "absent.v").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.rfind("cannot read " + (dir_ / "absent.v").string(), 0), 0u) << missing.err;

  // The design is the one that worked in the test above, so it is the --top value alone that is
  // refused, as a usage error with status 2.
  const CliRun injected = run({"synth", design, "--top", "m; shell rm -rf /"});
  EXPECT_EQ(injected.status, 2);
  EXPECT_EQ(injected.err, "--top must be a plain module name, not \"m; shell rm -rf /\"\n");

  const CliRun usage = run({"synth"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err.rfind("kelvari-cli: synth needs DESIGN.v", 0), 0u);
}

}  // namespace
