/*
 * Runs the simulate command on small boards and compares its exit status, standard output,
 * standard error and waveform files with exact expected text. The fixture gives a test its own
 * directory, a NAND board file and a set of environment variables; run() puts these together with
 * the arguments into one captured command line. Small helpers build other boards and cut the
 * output into records, so that timing can be read off by record number. Most expectations count
 * ticks: record 0 is the state before the first step, and a toggle at T shows first in record T +
 * 1. The clicking rule and the waveform naming functions are also called directly, without a
 * command line.
 */
#include "sim_shell/cli/simulate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli_run.h"
#include "sim_shell/cli/cli.h"
#include "sim_shell/cli/vcd.h"
#include "sim_shell/runtime/default_board.h"

namespace {

using sim_core::board::Port;
using sim_core::board::PortKind;
using sim_shell::cli::clicked_port;
namespace fs = std::filesystem;

using sim_shell::testing::CliRun;

class SimulateTest : public ::testing::Test {
 protected:
  // The directory carries the running test's name, so tests with different names don't touch each
  // other's files even when run side by side. Clearing it first drops leftovers of a run that
  // ended before TearDown.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kelvari-simulate-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Must follow create_directories, because write() opens a file but doesn't make its directory.
    nand_ = write("nand.json", std::string(sim_shell::runtime::default_board_json()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns the full path, ready to be used as a command argument. The stream is a temporary that
  // closes at the end of its statement, so the text is on disk before the path is handed out.
  // Writing the same name again replaces the old content.
  std::string write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // A file that can't be opened reads as an empty string, so a missing file shows up as a failed
  // comparison in the calling test.
  std::string read(const std::string& name) const {
    std::ifstream file(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // The arguments are taken by value, so putting the subcommand in front leaves the caller's list
  // alone; the error test relies on this when it prints c.args afterwards. The environment is the
  // fixture's, so set env_ before calling.
  CliRun run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "simulate");
    return sim_shell::testing::run_cli_captured(args, input, &env_);
  }

  fs::path dir_;
  std::string nand_;
  // Kept from one run to the next within a test. GoogleTest builds a new fixture object for each
  // test, so it starts out empty.
  std::map<std::string, std::string> env_;
};

// The newline that ends the last record adds no empty line, so a run of N ticks gives N + 1 lines
// and back() is the record of the last tick.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// A board file holding the given cell objects.
std::string board_with_cells(const std::string& cells) { return R"({"version": 1, "cells": [)" + cells + "]}"; }

// The ports of the built-in NAND board in (y, x) order: the two VCC ports share a label
// and go by their coordinates.
TEST_F(SimulateTest, NandOutputFallsOnTheThirdTickAfterTheSecondInput) {
  // A is switched at 0 and shows in record 1; B is switched at 3 and shows in record 4. OUT falls
  // in record 6, three ticks after B's switch time.
  const CliRun r = run({nand_, "--ticks", "8", "--toggle", "0,2@0", "--toggle", "1,2@3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "tick 0  -2,0=1 3,0=1 OUT=1 A=0 B=0\n"
            "tick 1  -2,0=1 3,0=1 OUT=1 A=1 B=0\n"
            "tick 2  -2,0=1 3,0=1 OUT=1 A=1 B=0\n"
            "tick 3  -2,0=1 3,0=1 OUT=1 A=1 B=0\n"
            "tick 4  -2,0=1 3,0=1 OUT=1 A=1 B=1\n"
            "tick 5  -2,0=1 3,0=1 OUT=1 A=1 B=1\n"
            "tick 6  -2,0=1 3,0=1 OUT=0 A=1 B=1\n"
            "tick 7  -2,0=1 3,0=1 OUT=0 A=1 B=1\n"
            "tick 8  -2,0=1 3,0=1 OUT=0 A=1 B=1\n");

  // From standard input, with the default of 20 ticks and a toggle after the end.
  const CliRun piped = run({"-", "--toggle", "0,2@20"}, std::string(sim_shell::runtime::default_board_json()));
  EXPECT_EQ(piped.status, 0) << piped.err;
  const auto lines = lines_of(piped.out);
  // Records 0 to 20: the state before the first step plus one for each of the 20 default ticks.
  ASSERT_EQ(lines.size(), 21u);
  // A toggle at 20 would first show in record 21, which this run doesn't reach. It is accepted
  // without an error and A stays 0.
  EXPECT_EQ(lines.back(), "tick 20  -2,0=1 3,0=1 OUT=1 A=0 B=0");
}

TEST_F(SimulateTest, SwitchingAnInputTwiceAtOneTimeLeavesItAsItWas) {
  // The order is A, B, A, so the two clicks on A cancel although another toggle stands between
  // them. OUT is still 1 because a fall needs three ticks and the run has two.
  const CliRun r = run({nand_, "--ticks", "2", "--toggle", "0,2@0", "--toggle", "1,2@0", "--toggle", "0,2@0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).back(), "tick 2  -2,0=1 3,0=1 OUT=1 A=0 B=1");
}

TEST_F(SimulateTest, JsonRecordsCarryPortsAndProbes) {
  // Both inputs on before tick 1; probes on B's transistor and on an empty cell.
  const CliRun r = run({nand_, "--ticks", "3", "--format", "json", "--toggle", "0,2@0", "--toggle", "1,2@0", "--probe",
                        "1,0", "--probe", "-9,9"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u);
  // Compared as raw text, not as parsed JSON, so key order and spacing are part of what is
  // checked. Probes come in the order of the options, and a probe on an empty cell gives zeros
  // instead of an error.
  EXPECT_EQ(lines[0],
            R"({"tick": 0, "ports": [)"
            R"({"x": -2, "y": 0, "label": "VCC", "kind": "power_high", "level": 1}, )"
            R"({"x": 3, "y": 0, "label": "VCC", "kind": "power_high", "level": 1}, )"
            R"({"x": 7, "y": 0, "label": "OUT", "kind": "output", "level": 1}, )"
            R"({"x": 0, "y": 2, "label": "A", "kind": "input", "level": 0}, )"
            R"({"x": 1, "y": 2, "label": "B", "kind": "input", "level": 0}], )"
            R"("probes": [{"x": 1, "y": 0, "metal": 0, "metal_overlay": 0, "silicon": 0, "silicon_overlay": 0, )"
            R"("conducting": 0, "port": 0}, )"
            R"({"x": -9, "y": 9, "metal": 0, "metal_overlay": 0, "silicon": 0, "silicon_overlay": 0, )"
            R"("conducting": 0, "port": 0}]})");

  // Tick 1: the gate rises and the channel conducts; tick 2: the channel's sides rise;
  // tick 3: the output falls.
  const int expected_silicon[] = {0, 0, 1, 1};
  // Used for both silicon_overlay and conducting, which change in the same tick here.
  const int expected_gate[] = {0, 1, 1, 1};
  const int expected_out[] = {1, 1, 1, 0};
  for (size_t tick = 0; tick < lines.size(); ++tick) {
    const auto record = nlohmann::json::parse(lines[tick]);
    EXPECT_EQ(record["tick"], tick);
    ASSERT_EQ(record["probes"].size(), 2u);
    const auto& transistor = record["probes"][0];
    EXPECT_EQ(transistor["silicon"], expected_silicon[tick]) << tick;
    EXPECT_EQ(transistor["silicon_overlay"], expected_gate[tick]) << tick;
    EXPECT_EQ(transistor["conducting"], expected_gate[tick]) << tick;
    EXPECT_EQ(record["probes"][1], (nlohmann::json{{"x", -9},
                                                   {"y", 9},
                                                   {"metal", 0},
                                                   {"metal_overlay", 0},
                                                   {"silicon", 0},
                                                   {"silicon_overlay", 0},
                                                   {"conducting", 0},
                                                   {"port", 0}}));
    // Index 2 is OUT: ports are ordered by y and then x, and the two VCC ports at x = -2 and x = 3
    // come before it in row 0.
    EXPECT_EQ(record["ports"][2]["level"], expected_out[tick]) << tick;
  }

  // The same probe in the text form.
  const CliRun text = run({nand_, "--ticks", "2", "--toggle", "0,2@0", "--toggle", "1,2@0", "--probe", "1,0"});
  // The digits after s, g and c agree with index 2 of the arrays above: silicon 1, overlay 1,
  // conducting 1.
  EXPECT_EQ(lines_of(text.out).back(), "tick 2  -2,0=1 3,0=1 OUT=1 A=1 B=1 @1,0=m0b0s1g1c1p0");
}

// Levels of the first port in every text record, as a string of 0s and 1s.
std::string first_port_levels(const std::string& out) {
  std::string levels;
  // Takes the character after the first equals sign: "tick 5  CLK=1 Q=1" adds a 1. This needs the
  // port of interest to come first in (y, x) order and its printed name to hold no equals sign.
  for (const std::string& line : lines_of(out)) levels += line.at(line.find('=') + 1);
  return levels;
}

// A clock at (0, 0) joined by metal to an output at (1, 0). Both cells name the connection, one
// east and one west. The clock comes first in the records, as first_port_levels needs.
std::string clock_board(uint32_t period) {
  return board_with_cells(R"({"x": 0, "y": 0, "metal": {"connections": ["east"]},
                               "port": {"kind": "clock", "label": "CLK", "clock_period_ticks": )" +
                          std::to_string(period) + R"(}},
                              {"x": 1, "y": 0, "metal": {"connections": ["west"]},
                               "port": {"kind": "output", "label": "Q"}})");
}

// Record k is the state after k ticks; a step drives the clock by the tick count before
// it, so each phase shows one record late: period 4 is low in records 0-4, high in 5-8.
TEST_F(SimulateTest, ClockPhasesShowInThePortLevels) {
  const CliRun r = run({write("clock.json", clock_board(4)), "--ticks", "12"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The period is the length of one phase, not of a full cycle. Record 5 is driven by count 4, and
  // 4 / 4 = 1 is odd, so it is high; record 9 is driven by count 8, and 8 / 4 = 2 is even, so it
  // is low again.
  EXPECT_EQ(first_port_levels(r.out), "0000011110000");
  EXPECT_NE(r.out.find("tick 5  CLK=1 Q=1\n"), std::string::npos) << r.out;

  // Period 0 must not divide by zero or stall the clock. The levels are those of a phase of one
  // tick: high in records 2 and 4.
  const CliRun zero = run({write("zero.json", clock_board(0)), "--ticks", "5"});
  EXPECT_EQ(first_port_levels(zero.out), "001010");
}

TEST_F(SimulateTest, ClockClicksStepThePeriod) {
  struct Case {
    uint32_t period;
    int clicks;  // all before tick 1
    const char* levels;
  };
  const Case cases[] = {
      {16, 0, "00000000000000000111"},  // 16: first high record is 17
      {16, 1, "00000000011111111000"},  // 16 -> 8
      {16, 2, "00000111100001111000"},  // 16 -> 8 -> 4
      {16, 3, "00000000000000000111"},  // 16 -> 8 -> 4 -> 16
      {0, 1, "00000000011111111000"},   // 0 -> 8
  };
  for (const Case& c : cases) {
    // The same file is rewritten for each case. With 19 ticks there are 20 records, enough to see
    // the first high record of period 16, which is 17.
    std::vector<std::string> args = {write("clock.json", clock_board(c.period)), "--ticks", "19"};
    // Repeating the same cell and time is deliberate: each repeat counts as one more click, so
    // three of them take the period through three steps.
    for (int i = 0; i < c.clicks; ++i) {
      args.push_back("--toggle");
      args.push_back("0,0@0");
    }
    const CliRun r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(first_port_levels(r.out), c.levels) << c.period << " clicked " << c.clicks << " times";
  }
}

TEST(ClickedPort, InvertsInputsAndStepsClockPeriods) {
  // Pairs sit on both sides of the points where the result changes: 4 gives 16 but 5 gives 4, and
  // 8 gives 4 but 9 gives 8. Zero is a case of its own, giving 8 where 1 gives 16, and the largest
  // value still gives 8.
  const std::pair<uint32_t, uint32_t> steps[] = {{0, 8}, {1, 16}, {4, 16}, {5, 4},          {8, 4},
                                                 {9, 8}, {16, 8}, {32, 8}, {4294967295u, 8}};
  for (const auto& [before, after] : steps) {
    const auto clicked = clicked_port(Port{PortKind::Clock, "C", true, before});
    ASSERT_TRUE(clicked.has_value());
    // Compares the whole port, so a click on a clock must leave its kind, label and level alone.
    EXPECT_EQ(*clicked, (Port{PortKind::Clock, "C", true, after})) << before;
  }
  // For an input only the level flips; the period of 3 is carried along unchanged.
  EXPECT_EQ(clicked_port(Port{PortKind::Input, "A", false, 3}), (Port{PortKind::Input, "A", true, 3}));
  EXPECT_EQ(clicked_port(Port{PortKind::Input, "A", true, 3}), (Port{PortKind::Input, "A", false, 3}));
  // Ports that can't be clicked give an empty result, not an unchanged port, so a caller can tell
  // the two apart.
  EXPECT_FALSE(clicked_port(Port{PortKind::Output, "Q", false, 16}).has_value());
  EXPECT_FALSE(clicked_port(Port{PortKind::PowerHigh, "V", false, 16}).has_value());
}

TEST_F(SimulateTest, PortsGoByLabelOnlyWhenTheLabelNamesThemAlone) {
  // The cells have no connections, so each level is the port's own: the output labelled X stays 0
  // although the input labelled X is on. An input and an output sharing a label count as a clash
  // too. The label "12,0" spells its own place, so it prints the same whichever rule applies.
  const std::string board = board_with_cells(R"(
      {"x": 0, "y": 0, "metal": {"connections": []}, "port": {"kind": "input", "label": "", "initial_state": true}},
      {"x": 2, "y": 0, "metal": {"connections": []}, "port": {"kind": "input", "label": "X", "initial_state": true}},
      {"x": 4, "y": 0, "metal": {"connections": []}, "port": {"kind": "output", "label": "X"}},
      {"x": 6, "y": 0, "metal": {"connections": []}, "port": {"kind": "power_high", "label": "Y"}},
      {"x": 8, "y": 0, "metal": {"connections": []}, "port": {"kind": "input", "label": "0,0"}},
      {"x": 10, "y": 0, "metal": {"connections": []}, "port": {"kind": "input", "label": "my in"}},
      {"x": 12, "y": 0, "metal": {"connections": []}, "port": {"kind": "input", "label": "12,0"}},
      {"x": -5, "y": 1, "port": {"kind": "power_high", "label": "P"}})");
  const std::string path = write("names.json", board);
  const CliRun text = run({path, "--ticks", "0"});
  EXPECT_EQ(text.status, 0) << text.err;
  // Empty and shared labels, and a label spelling another port's place, give way to
  // x,y; a port without metal is always low, even a power port.
  EXPECT_EQ(text.out, "tick 0  0,0=1 2,0=1 4,0=0 Y=1 8,0=0 my_in=0 12,0=0 P=0\n");

  // JSON keeps labels as written, with the blank in "my in", since x and y already tell the ports
  // apart. In the text form a blank would split the field, so it becomes an underscore there.
  const CliRun json = run({path, "--ticks", "0", "--format", "json"});
  const auto record = nlohmann::json::parse(json.out);
  ASSERT_EQ(record["ports"].size(), 8u);
  EXPECT_EQ(record["ports"][0]["label"], "");
  EXPECT_EQ(record["ports"][5]["label"], "my in");
  EXPECT_EQ(record["ports"][7],
            (nlohmann::json{{"x", -5}, {"y", 1}, {"label", "P"}, {"kind", "power_high"}, {"level", 0}}));
  // Without any --probe the key is still there, holding an empty list.
  EXPECT_EQ(record["probes"], nlohmann::json::array());
}

TEST_F(SimulateTest, VcdHoldsTheChangesOfEveryPort) {
  // Fixes the $date section, which makes the whole file comparable byte for byte.
  env_["SOURCE_DATE_EPOCH"] = "0";
  const CliRun r =
      run({nand_, "--ticks", "8", "--toggle", "0,2@0", "--toggle", "1,2@3", "--vcd", (dir_ / "nand.vcd").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // Writing a waveform file doesn't replace the records on standard output.
  EXPECT_EQ(lines_of(r.out).size(), 9u);
  // One tick is 50 units of 1 ms: A changes in record 1 at #50, B in record 4 at #200 and OUT in
  // record 6 at #300. Ticks without a change write nothing, so the constant VCC ports appear only
  // in the initial dump. The bare #400 marks the end of tick 8, so the last levels keep their
  // length.
  EXPECT_EQ(read("nand.vcd"),
            "$date\n\t1970-01-01 00:00:00 UTC\n$end\n"
            "$version\n\tkelvari-cli simulate\n$end\n"
            "$timescale 1 ms $end\n"
            "$scope module kelvari $end\n"
            "$var wire 1 ! \\-2,0 $end\n"
            "$var wire 1 \" \\3,0 $end\n"
            "$var wire 1 # OUT $end\n"
            "$var wire 1 $ A $end\n"
            "$var wire 1 % B $end\n"
            "$upscope $end\n"
            "$enddefinitions $end\n"
            "#0\n$dumpvars\n1!\n1\"\n1#\n0$\n0%\n$end\n"
            "#50\n1$\n"
            "#200\n1%\n"
            "#300\n0#\n"
            "#400\n");

  // A run that ends on a change closes with that time stamp; one of no ticks ends with
  // the initial values.
  EXPECT_EQ(run({nand_, "--ticks", "6", "--toggle", "0,2@0", "--toggle", "1,2@3", "--vcd", (dir_ / "six.vcd").string()})
                .status,
            0);
  // OUT falls in tick 6, the last one, so #300 is already written and must not be followed by a
  // second stamp.
  const std::string six = read("six.vcd");
  EXPECT_TRUE(six.ends_with("$end\n#50\n1$\n#200\n1%\n#300\n0#\n")) << six;
  EXPECT_EQ(run({nand_, "--ticks", "0", "--vcd", (dir_ / "zero.vcd").string()}).status, 0);
  const std::string zero = read("zero.vcd");
  EXPECT_TRUE(zero.ends_with("$enddefinitions $end\n#0\n$dumpvars\n1!\n1\"\n1#\n0$\n0%\n$end\n")) << zero;

  // 1700000000 seconds are 19675 days and 80000 seconds, and 80000 seconds are 22:13:20.
  env_["SOURCE_DATE_EPOCH"] = "1700000000";
  EXPECT_EQ(run({nand_, "--ticks", "0", "--vcd", (dir_ / "dated.vcd").string()}).status, 0);
  EXPECT_TRUE(read("dated.vcd").starts_with("$date\n\t2023-11-14 22:13:20 UTC\n$end\n"));
}

TEST(Vcd, ReferencesAndCodes) {
  using sim_shell::cli::vcd_reference;
  EXPECT_EQ(vcd_reference("OUT"), "OUT");
  EXPECT_EQ(vcd_reference("_a$1"), "_a$1");
  // A name that isn't a plain identifier gets a leading backslash, the Verilog form of an escaped
  // identifier. The minus and the comma may stay in it.
  EXPECT_EQ(vcd_reference("-2,0"), "\\-2,0");
  EXPECT_EQ(vcd_reference("9lives"), "\\9lives");
  // Replacement goes byte by byte: the bracket, the colon, the tab and the two bytes of the
  // accented letter after the 1 give five underscores.
  EXPECT_EQ(vcd_reference("a b[1]:\t\xC3\xA9"), "\\a_b_1_____");

  using sim_shell::cli::vcd_identifier_code;
  EXPECT_EQ(vcd_identifier_code(0), "!");
  // Codes use the 94 printable characters from ! to ~, so 93 is the last with a single character.
  // For 94 the low digit comes first: 0 is ! and 1 is the quote.
  EXPECT_EQ(vcd_identifier_code(93), "~");
  EXPECT_EQ(vcd_identifier_code(94), "!\"");
  std::set<std::string> codes;
  // In base 94, 94 * 94 is the first number with three digits, so the range covers numbers of one,
  // two and three digits.
  for (size_t i = 0; i < 94 * 94 + 10; ++i) {
    const std::string code = vcd_identifier_code(i);
    for (char c : code) ASSERT_TRUE(c >= '!' && c <= '~') << i;
    codes.insert(code);
  }
  // The set drops duplicates, so a full count proves that no two indexes share a code. Two ports
  // with one code would be read as the same signal.
  EXPECT_EQ(codes.size(), 94u * 94u + 10u);
}

TEST_F(SimulateTest, ErrorsExitWithAMessage) {
  const std::string invalid = write("invalid.json", R"({"version": 2, "cells": []})");
  const std::string missing = (dir_ / "none.json").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // the start of standard error
    bool usage;           // followed by the usage text
  };
  const std::string toggle_form =
      "kelvari-cli: --toggle takes X,Y@T: whole numbers, X and Y from -2147483648 to "
      "2147483647, T from 0 to 2147483647, not ";
  const std::string probe_form = "kelvari-cli: --probe takes X,Y: whole numbers from -2147483648 to 2147483647, not ";
  const std::string ticks_form = "kelvari-cli: --ticks takes a whole number from 0 to 10000000, not ";
  // Status 2 with the usage text is for a malformed command line. Status 2 without it is for
  // well-formed arguments that don't fit the files or the board, and status 1 is for a board that
  // was read but refused. Several numbers lie one past a limit, such as 10000001 ticks or
  // coordinate 2147483648; the twenty nines exceed 64 bits and must be refused, not wrapped.
  const std::vector<Case> cases = {
      {{}, 2, "kelvari-cli: simulate needs a BOARD\n", true},
      {{nand_, nand_}, 2, "kelvari-cli: simulate takes one BOARD, got \"" + nand_ + "\" and \"" + nand_ + "\"\n", true},
      {{nand_, "--frobnicate"}, 2, "kelvari-cli: unknown option \"--frobnicate\" for simulate\n", true},
      {{nand_, "--ticks"}, 2, "kelvari-cli: --ticks needs a value\n", true},
      {{nand_, "--ticks", "-1"}, 2, ticks_form + "\"-1\"\n", true},
      {{nand_, "--ticks", "ten"}, 2, ticks_form + "\"ten\"\n", true},
      {{nand_, "--ticks", "1.5"}, 2, ticks_form + "\"1.5\"\n", true},
      {{nand_, "--ticks", "10000001"}, 2, ticks_form + "\"10000001\"\n", true},
      {{nand_, "--ticks", "99999999999999999999"}, 2, ticks_form + "\"99999999999999999999\"\n", true},
      {{nand_, "--ticks", "1", "--ticks", "2"}, 2, "kelvari-cli: --ticks given twice\n", true},
      {{nand_, "--toggle", "0,2"}, 2, toggle_form + "\"0,2\"\n", true},
      {{nand_, "--toggle", "0,2@"}, 2, toggle_form + "\"0,2@\"\n", true},
      {{nand_, "--toggle", "0;2@1"}, 2, toggle_form + "\"0;2@1\"\n", true},
      {{nand_, "--toggle", "0,2@-1"}, 2, toggle_form + "\"0,2@-1\"\n", true},
      {{nand_, "--toggle", "2147483648,0@0"}, 2, toggle_form + "\"2147483648,0@0\"\n", true},
      {{nand_, "--toggle", "0,2@2147483648"}, 2, toggle_form + "\"0,2@2147483648\"\n", true},
      {{nand_, "--toggle", "0,2,1@1"}, 2, toggle_form + "\"0,2,1@1\"\n", true},
      {{nand_, "--probe", "1"}, 2, probe_form + "\"1\"\n", true},
      {{nand_, "--probe", "1, 2"}, 2, probe_form + "\"1, 2\"\n", true},
      {{nand_, "--probe", "-2147483649,0"}, 2, probe_form + "\"-2147483649,0\"\n", true},
      {{nand_, "--format", "xml"}, 2, "kelvari-cli: --format takes text or json, not \"xml\"\n", true},
      {{nand_, "--format", "json", "--format", "text"}, 2, "kelvari-cli: --format given twice\n", true},
      {{nand_, "--vcd", "-"}, 2, "kelvari-cli: --vcd needs a file name, not \"-\"\n", true},
      {{nand_, "--vcd", "a.vcd", "--vcd", "b.vcd"}, 2, "kelvari-cli: --vcd given twice\n", true},
      {{missing}, 2, "cannot read " + missing + ": No such file or directory\n", false},
      {{invalid}, 1, "unsupported board json version: 2\n", false},
      {{nand_, "--toggle", "0,2@0", "--toggle", "7,0@5"},
       2,
       "--toggle 7,0@5: the cell at (7, 0) has no input or clock port\n",
       false},
      {{nand_, "--toggle", "-2,0@0"}, 2, "--toggle -2,0@0: the cell at (-2, 0) has no input or clock port\n", false},
      {{nand_, "--toggle", "50,-50@0"},
       2,
       "--toggle 50,-50@0: the cell at (50, -50) has no input or clock port\n",
       false},
      {{nand_, "--vcd", (dir_ / "no-such-dir" / "x.vcd").string()},
       2,
       "cannot write " + (dir_ / "no-such-dir" / "x.vcd").string() + ": No such file or directory\n",
       false},
  };
  for (const Case& c : cases) {
    const CliRun r = run(c.args);
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    EXPECT_EQ(r.status, c.status) << shown;
    // Nothing may be printed before an error. This matters for the toggle at time 5 on a cell
    // without an input: it has to be found before record 0 is written, not when tick 5 comes.
    EXPECT_EQ(r.out, "") << shown;
    // The start is compared by itself first, so a wrong message shows up without the long usage
    // text around it.
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << shown;
    if (c.usage) {
      EXPECT_EQ(r.err, c.message + std::string(sim_shell::cli::usage_text())) << shown;
    } else {
      EXPECT_EQ(r.err, c.message) << shown;
    }
  }

  // A dump date from the environment must be a whole number; nothing runs without it.
  env_["SOURCE_DATE_EPOCH"] = "yesterday";
  const std::string dated = (dir_ / "dated.vcd").string();
  const CliRun r = run({nand_, "--vcd", dated});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "SOURCE_DATE_EPOCH must be a whole number of seconds, not \"yesterday\"\n");
  // The date has to be checked before the output file is opened, or a failed run would leave a
  // file behind.
  EXPECT_FALSE(fs::exists(dated));
}

}  // namespace
