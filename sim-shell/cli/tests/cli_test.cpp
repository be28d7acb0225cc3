/*
 * Tests the command line tool by running whole commands inside the test process and comparing exit
 * status, standard output and standard error. Inputs reach the tool as files in a scratch
 * directory or as standard input, often both ways in one test. The expected statuses are 0 for
 * success, 1 for a board or edit that is refused, and 2 for bad usage, unreadable files or
 * malformed edits. One test calls apply_edit_batch directly, to look at the error value and
 * revision that the printed output does not show.
 */
#include "sim_shell/cli/cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_run.h"
#include "scratch_dir.h"
#include "sim_core/board/generate.h"
#include "sim_core/board/json.h"
#include "sim_shell/cli/apply_batch.h"
#include "sim_shell/runtime/default_board.h"

namespace {

using namespace sim_core::board;
using namespace sim_core::cell;
namespace fs = std::filesystem;

using sim_shell::testing::CliRun;

// Passes no environment map, so the tool reads the environment of the test process.
CliRun run(const std::vector<std::string>& args, const std::string& input = "") {
  return sim_shell::testing::run_cli_captured(args, input);
}

class CliTest : public ::testing::Test {
 protected:
  // Returns the path as a string, ready to be used as a command line word.
  std::string write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    sim_shell::testing::write_file(path, text);
    return path.string();
  }

  // Must stay above dir_: members are initialized in the order of their declaration, and dir_
  // takes its value from scratch_. Each test gets a fixture of its own, and so its own directory
  // object.
  sim_shell::testing::ScratchDir scratch_;
  const fs::path dir_ = scratch_.path();
};

// Unsorted cells, a repeated direction and a default clock period spelled out: all
// things the writer puts into one canonical form.
constexpr const char* kUnsortedBoard =
    R"({"version": 1, "cells": [
         {"x": 1, "y": 0, "metal": {"connections": ["west"]}},
         {"x": 0, "y": 0, "metal": {"connections": ["west", "east", "east"]},
          "port": {"kind": "clock", "label": "C", "clock_period_ticks": 16}}]})";

// Cell (0, 0) now comes first, the doubled "east" appears once and the period of 16 is gone, being
// the default. The newline before the closing delimiter is part of the expected output.
constexpr const char* kNormalizedBoard = R"({
  "version": 1,
  "cells": [
    {
      "x": 0,
      "y": 0,
      "metal": {
        "connections": [
          "east",
          "west"
        ]
      },
      "port": {
        "kind": "clock",
        "label": "C"
      }
    },
    {
      "x": 1,
      "y": 0,
      "metal": {
        "connections": [
          "west"
        ]
      }
    }
  ]
}
)";

TEST_F(CliTest, HelpListsCommandsAndEditOps) {
  for (const char* spelling : {"--help", "help", "-h"}) {
    const CliRun r = run({spelling});
    EXPECT_EQ(r.status, 0) << spelling;
    EXPECT_EQ(r.out, sim_shell::cli::help_text()) << spelling;
    EXPECT_EQ(r.err, "") << spelling;
  }
  const std::string help(sim_shell::cli::help_text());
  // The comparison above would hold for any help text, even an empty one, so these words check the
  // text itself.
  for (const char* word :
       {"default-board", "normalize FILE", "apply BOARD EDITS", "generate --cells N [--oscillators]", "simulate BOARD",
        "--toggle X,Y@T", "--vcd FILE", "\"paint_metal\"", "\"paint_metal_bridge\"", "\"paint_silicon\"",
        "\"place_via\"", "\"set_port\"", "\"remove_port\"", "\"erase_layer\"", "\"move_cells\"", "\"duplicate_cells\"",
        "\"delete_cells\"", "\"clock_period_ticks\"", "Exit status"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

TEST_F(CliTest, UsageErrorsPrintTheUsageAndExitTwo) {
  // The named files do not exist and need not, because the words are refused before a file is
  // opened. Among the cases are a missing value, a negative number, trailing letters, a count one
  // above a round hundred million, a repeated option and standard input asked for twice.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"help", "apply"},
      {"default-board", "extra"},
      {"normalize"},
      {"normalize", "a.json", "b.json"},
      {"apply", "board.json"},
      {"apply", "-", "-"},
      {"generate"},
      {"generate", "--cells"},
      {"generate", "--cells", "-3"},
      {"generate", "--cells", "12x"},
      {"generate", "--cells", "100000001"},
      {"generate", "--cells", "5", "--cells", "6"},
      {"generate", "--cells", "5", "--bogus"},
      {"generate", "--oscillators"},
  };
  for (const auto& args : cases) {
    const CliRun r = run(args, "[]");
    // Joins the words so that a failure shows which case it belongs to.
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(r.err.rfind("kelvari-cli: ", 0), 0u) << shown << r.err;
    EXPECT_NE(r.err.find(sim_shell::cli::usage_text()), std::string::npos) << shown;
  }
}

TEST_F(CliTest, DefaultBoardPrintsTheStoredText) {
  const CliRun r = run({"default-board"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(sim_shell::runtime::default_board_json()) + "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, NormalizeWritesTheCanonicalFormFromFileOrStdin) {
  const std::string path = write("board.json", kUnsortedBoard);
  // The same board goes in once as a file and once as standard input, and both must give identical
  // text.
  for (const CliRun& r : {run({"normalize", path}), run({"normalize", "-"}, kUnsortedBoard)}) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kNormalizedBoard);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CliTest, NormalizeReportsAnInvalidBoardOnOneLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The first board is refused for its version. The second has a known version, but its cell has a
  // via with metal and no silicon, and the message must name that cell.
  const Case cases[] = {
      {R"({"version": 2, "cells": []})", "unsupported board json version: 2\n"},
      {R"({"version": 1, "cells": [{"x": 3, "y": -2, "metal": {"connections": []}, "via": true}]})",
       "invalid board cell at (3, -2): InvalidVia { cell: Cell { x: 3, y: -2 } }\n"},
  };
  for (const Case& c : cases) {
    const CliRun r = run({"normalize", "-"}, c.text);
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
  }

  const CliRun r = run({"normalize", "-"}, "{\n\"version\": 1,\n\"cells\": [\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("failed to parse board json: ", 0), 0u) << r.err;
  // The first newline must also be the last character. The input breaks off after several lines,
  // so a message that carried its line breaks along would fail here.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST_F(CliTest, UnreadableFilesExitTwoAndSayWhy) {
  const std::string missing = (dir_ / "missing.json").string();
  const std::string directory = dir_.string();
  const std::string edits = write("edits.json", "[]");

  const CliRun no_file = run({"normalize", missing});
  EXPECT_EQ(no_file.status, 2);
  EXPECT_EQ(no_file.err, "cannot read " + missing + ": No such file or directory\n");

  const CliRun is_directory = run({"normalize", directory});
  EXPECT_EQ(is_directory.status, 2);
  EXPECT_EQ(is_directory.err, "cannot read " + directory + ": not a regular file\n");

  const CliRun missing_board = run({"apply", missing, edits});
  EXPECT_EQ(missing_board.status, 2);
  EXPECT_EQ(missing_board.err, "cannot read " + missing + ": No such file or directory\n");

  // The board arrives through standard input without trouble, so the error comes from the edits
  // file, and nothing may have been printed by then.
  const CliRun missing_edits = run({"apply", "-", missing}, std::string(sim_shell::runtime::default_board_json()));
  EXPECT_EQ(missing_edits.status, 2);
  EXPECT_EQ(missing_edits.err, "cannot read " + missing + ": No such file or directory\n");
  EXPECT_EQ(missing_edits.out, "");

  // A pipe nobody writes to and an endless device are refused at once, not read.
  const std::string fifo = (dir_ / "fifo").string();
  // Opening a pipe for reading normally blocks until a writer comes, so a tool that simply opened
  // it would hang the test. Mode 0600 lets the owner read it, so permissions are not the reason
  // for the refusal.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& special : {fifo, std::string("/dev/zero")}) {
    const CliRun r = run({"normalize", special});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot read " + special + ": not a regular file\n");
  }
}

// Paints a wire of three cells from (0, 5) over (1, 5) down to (1, 4), puts an input port on its
// start and then moves its last cell one step east, which breaks the joint.
constexpr const char* kEnableWire = R"([
  {"op": "paint_metal", "steps": [{"x": 0, "y": 5, "connections": ["east"]},
                                  {"x": 1, "y": 5, "connections": ["west", "south"]},
                                  {"x": 1, "y": 4, "connections": ["north"]}]},
  {"op": "set_port", "x": 0, "y": 5, "port": {"kind": "input", "label": "EN", "initial_state": true}},
  {"op": "move_cells", "cells": [[1, 4]], "dx": 1, "dy": 0}
])";

TEST_F(CliTest, ApplyPrintsTheEditedBoard) {
  const std::string board_path = write("board.json", std::string(sim_shell::runtime::default_board_json()));
  const std::string edits_path = write("edits.json", kEnableWire);
  // Each run takes one of its two texts from a file and the other from standard input, so both
  // positions of "-" are covered.
  for (const CliRun& r : {run({"apply", board_path, "-"}, kEnableWire),
                          run({"apply", "-", edits_path}, std::string(sim_shell::runtime::default_board_json()))}) {
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.back(), '\n');
    const auto edited = from_json(r.out.substr(0, r.out.size() - 1));
    ASSERT_TRUE(edited.has_value()) << edited.error().message();
    // Reading the output and writing it again must give the same text, which shows that apply
    // prints the canonical form.
    EXPECT_EQ(r.out, to_json(*edited) + "\n");

    // The built-in board has 18 cells and the wire adds 3; the move changes a position but not the
    // count.
    EXPECT_EQ(edited->size(), 21u);
    ASSERT_NE(edited->get({0, 5}), nullptr);
    EXPECT_EQ(*edited->get({0, 5}),
              (BoardCell{Trace{kEast}, {}, {}, {}, false, Port{PortKind::Input, "EN", true, 16}}));
    // The moved cell lost its bit toward (1, 5), which in turn lost its bit back.
    EXPECT_EQ(*edited->get({2, 4}), (BoardCell{Trace{0}, {}, {}, {}, false, {}}));
    EXPECT_EQ(*edited->get({1, 5}), (BoardCell{Trace{kWest}, {}, {}, {}, false, {}}));
    EXPECT_EQ(edited->get({1, 4}), nullptr);
  }
}

TEST_F(CliTest, ApplyIsAllOrNothing) {
  // The first edit is fine on its own; the second is refused, so nothing is printed.
  const char* edits = R"([
    {"op": "paint_metal", "steps": [{"x": 9, "y": 9, "connections": []}]},
    {"op": "place_via", "x": 9, "y": 9},
    {"op": "place_via", "x": 20, "y": 20}
  ])";
  const std::string board_path = write("board.json", std::string(sim_shell::runtime::default_board_json()));
  const CliRun r = run({"apply", board_path, "-"}, edits);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The message names (9, 9) and not (20, 20), so the batch ended at its first refusal. That cell
  // has metal from the edit before, but no silicon for a via.
  EXPECT_EQ(r.err, "InvalidVia { cell: Cell { x: 9, y: 9 } }\n");
}

TEST_F(CliTest, ApplyPastesTurnsAndMirrorsWithTheWindowsRules) {
  const std::string board_path = write("board.json", std::string(sim_shell::runtime::default_board_json()));
  const std::string nand = std::string(sim_shell::runtime::default_board_json());
  // The built-in board pasted beside itself and mirrored twice is the built-in board
  // twice; its labels were taken, so the copy's ports are renumbered.
  const Board original = sim_shell::runtime::default_board();
  // Starting both at 0 gives the true extent because the board has cells on either side of it,
  // such as (-2, 0) and (2, 1).
  int32_t min_x = 0, max_x = 0;
  for (const auto& entry : original.cells())
    min_x = std::min(min_x, entry.cell.x), max_x = std::max(max_x, entry.cell.x);
  // The pasted cells, and where the first mirror takes them.
  std::string pasted, mirrored;
  for (const auto& entry : original.cells()) {
    const auto pair = [](int32_t x, int32_t y) { return "[" + std::to_string(x) + ", " + std::to_string(y) + "]"; };
    pasted += (pasted.empty() ? "" : ", ") + pair(entry.cell.x + 40, entry.cell.y);
    // A mirror keeps the box of the selected cells in place, so x becomes min_x + max_x - x. With
    // an extent of -3 to 5, the cell at 4 is pasted at 44 and mirrored to -3 + 5 - 4 + 40 = 38.
    mirrored += (mirrored.empty() ? "" : ", ") + pair(min_x + max_x - entry.cell.x + 40, entry.cell.y);
  }
  std::string batch = R"([{"op": "paste_board", "board": )" + nand + R"(, "dx": 40, "dy": 0})";
  batch += R"(, {"op": "mirror_cells", "cells": [)" + pasted + "]}";
  // The second mirror has to name the cells where the first one left them, because the edits of a
  // batch build on each other.
  batch += R"(, {"op": "mirror_cells", "cells": [)" + mirrored + "]}]";
  const CliRun r = run({"apply", board_path, "-"}, batch);
  ASSERT_EQ(r.status, 0) << r.err;
  auto result = sim_core::board::from_json(r.out);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(result->size(), 2 * original.size());
  size_t renamed = 0;
  for (const auto& entry : original.cells()) {
    // Two mirrors cancel out, so each copied cell is expected exactly 40 to the right of its
    // original.
    const auto* copy = result->get({entry.cell.x + 40, entry.cell.y});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->metal, entry.value.metal);
    EXPECT_EQ(copy->silicon_overlay, entry.value.silicon_overlay);
    if (entry.value.port && !entry.value.port->label.empty()) {
      EXPECT_NE(copy->port->label, entry.value.port->label);
      ++renamed;
    }
  }
  // Without this the label check would pass unnoticed if the built-in board had no labelled ports.
  EXPECT_GT(renamed, 0u);

  // A wire along the bottom row stands up after a clockwise turn.
  const std::string empty_path = write("empty.json", R"({"version": 1, "cells": []})");
  const CliRun turned = run({"apply", empty_path, "-"}, R"([
    {"op": "paint_metal", "steps": [{"x": 0, "y": 0, "connections": ["east"]}, {"x": 1, "y": 0, "connections": ["west"]}]},
    {"op": "rotate_cells", "cells": [[0, 0], [1, 0]], "turn": "clockwise"}])");
  ASSERT_EQ(turned.status, 0) << turned.err;
  auto standing = sim_core::board::from_json(turned.out);
  ASSERT_TRUE(standing.has_value());
  ASSERT_NE(standing->get({0, 1}), nullptr);
  // East becomes south in a clockwise turn. The cell now at (0, 1) is therefore the old left end,
  // still joined to its neighbour, which lies below it at (0, 0).
  EXPECT_EQ(standing->get({0, 1})->metal->connections, sim_core::cell::kSouth);

  const CliRun onto_itself =
      run({"apply", board_path, "-"}, R"([{"op": "paste_board", "board": )" + nand + R"(, "dx": 0, "dy": 0}])");
  EXPECT_EQ(onto_itself.status, 1);
  // Only the start of the message is compared, so the test does not depend on which of the
  // colliding cells is reported.
  EXPECT_EQ(onto_itself.err.rfind("MoveConflict { cell: Cell {", 0), 0u) << onto_itself.err;
  EXPECT_EQ(onto_itself.out, "");
}

TEST_F(CliTest, ApplyReportsMalformedEditsBeforeTheBoard) {
  const std::string bad_board = write("bad.json", R"({"version": 3, "cells": []})");
  // Both inputs are bad here. Status 2 and the message about the missing key show that the edits
  // are parsed before the board.
  const CliRun malformed = run({"apply", bad_board, "-"}, R"([{"op": "place_via", "x": 1}])");
  EXPECT_EQ(malformed.status, 2);
  EXPECT_EQ(malformed.err, "invalid edit objects: edits[0]: missing key \"y\"\n");
  EXPECT_EQ(malformed.out, "");

  // An empty list of edits is valid, so this time the fault of the board comes through, with
  // status 1.
  const CliRun bad = run({"apply", bad_board, "-"}, "[]");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "unsupported board json version: 3\n");
}

TEST(ApplyEditBatch, ReturnsTheFirstRefusalOrTheEditedCopy) {
  const Board original = sim_shell::runtime::default_board();

  const auto refused = sim_shell::cli::apply_edit_batch(
      original, {edits::PlaceVia{{20, 20}}, edits::SetPort{{0, 0}, Port{PortKind::Input, "X"}}});
  ASSERT_FALSE(refused.has_value());
  // The error belongs to the via at the empty cell (20, 20), the first edit of the batch.
  EXPECT_EQ(refused.error(), (BoardEditError{BoardEditError::Kind::InvalidVia, {20, 20}}));

  // Two edits that change the board and one that repaints an existing trace exactly.
  const auto edited = sim_shell::cli::apply_edit_batch(
      original, {edits::PaintMetalTrace{{{{9, 9}, kEast}}}, edits::PaintMetalTrace{{{{2, 1}, kEast}}},
                 edits::DeleteCells{{{-2, 0}}}});
  ASSERT_TRUE(edited.has_value()) << edited.error().debug_string();
  // Three edits but two revisions: painting (2, 1) as it already is changes nothing and must not
  // count. The size stays at 18 because one cell is added at (9, 9) and one is deleted at (-2, 0).
  EXPECT_EQ(edited->revision(), 2u);
  EXPECT_EQ(edited->size(), 18u);
  // The caller's board must be untouched: its size is the same and the cell deleted in the copy is
  // still there.
  EXPECT_EQ(original.size(), 18u);
  EXPECT_NE(original.get({-2, 0}), nullptr);
}

TEST_F(CliTest, GeneratePrintsAGeneratedBoard) {
  // Zero is a valid count and gives an empty board, unlike a missing --cells, which is a usage
  // error.
  const CliRun empty = run({"generate", "--cells", "0"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "{\n  \"version\": 1,\n  \"cells\": []\n}\n");

  for (bool oscillators : {false, true}) {
    // The run with oscillators puts that option first, which also checks that the order of the
    // options does not matter.
    const CliRun r =
        oscillators ? run({"generate", "--oscillators", "--cells", "600"}) : run({"generate", "--cells", "600"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Board expected = generate_board({600, oscillators});
    EXPECT_EQ(r.out, to_json(expected) + "\n");
    // The count asked for is a lower bound, so the generator may return more cells than 600.
    EXPECT_GE(expected.size(), 600u);
  }
}

}  // namespace
