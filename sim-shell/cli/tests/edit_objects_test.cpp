/*
 * Checks how parse_edit_objects turns the text of a JSON array into a batch of board edits, and
 * what it reports when it cannot. One test compares a whole batch value by value, one covers the
 * empty array, and the others pin the error text that leads a user to the faulty element and key.
 * The parser takes text alone, so no board has to exist to apply the edits to. The tests share no
 * state and can run in any order.
 */
#include "sim_shell/cli/edit_objects.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace sim_core::board;
using namespace sim_core::cell;
using sim_shell::cli::parse_edit_objects;

// The comparison at the end runs index by index, so the batch has to keep the order of the input.
// The inputs also cover lenient spots: a direction given twice, directions and keys in another
// order, coordinates at both ends of the signed 32-bit range, and an empty cell list.
TEST(EditObjects, ReadsEveryOpInOrder) {
  // A connections list acts as a set. ["west", "west", "north"] must give the mask kWest | kNorth,
  // with the repeat changing nothing, and ["south", "north"] the same mask as north followed by
  // south. The bridge step puts "connections" before "y" and "x" to show that key order does not
  // matter either.
  const auto batch = parse_edit_objects(R"([
    {"op": "paint_metal", "steps": [{"x": 0, "y": 0, "connections": ["east"]},
                                    {"x": 1, "y": 0, "connections": ["west", "west", "north"]}]},
    {"op": "paint_metal_bridge", "steps": [{"connections": [], "y": 0, "x": 1}]},
    {"op": "paint_silicon", "kind": "p", "steps": [{"x": 2, "y": -3, "connections": ["south", "north"]}]},
    {"op": "place_via", "x": -2147483648, "y": 2147483647},
    {"op": "set_port", "x": 1, "y": 2, "port": {"kind": "input", "label": "A"}},
    {"op": "set_port", "x": 1, "y": 3,
     "port": {"kind": "clock", "label": "", "initial_state": true, "clock_period_ticks": 4294967295}},
    {"op": "remove_port", "x": 4, "y": 5},
    {"op": "erase_layer", "x": 0, "y": 1, "target": "silicon", "kind": "p"},
    {"op": "erase_layer", "x": 0, "y": 1, "target": "port", "kind": "power_high"},
    {"op": "erase_layer", "x": 0, "y": 1, "target": "metal_bridge"},
    {"op": "erase_layer", "x": 0, "y": 1, "target": "via"},
    {"op": "move_cells", "cells": [[0, 0], [1, 0]], "dx": 0, "dy": 1},
    {"op": "duplicate_cells", "cells": [[-5, 7]], "dx": -3, "dy": 0},
    {"op": "delete_cells", "cells": []},
    {"op": "rotate_cells", "cells": [[0, 0], [1, 0]], "turn": "clockwise"},
    {"op": "rotate_cells", "cells": [[2, 2]], "turn": "anticlockwise"},
    {"op": "mirror_cells", "cells": [[3, 3]]},
    {"op": "paste_board", "board": {"version": 1, "cells": [{"x": 0, "y": 0, "metal": {"connections": ["east"]}}]},
     "dx": -4, "dy": 9}
  ])");
  // Fatal on purpose: the checks below dereference the batch, which is only valid when it holds a
  // value.
  ASSERT_TRUE(batch.has_value()) << batch.error();

  // The expected paste board is painted by hand instead of being read from JSON. The parsed edit
  // owns a different Board object, so the == below has to compare what the boards hold, not the
  // pointers.
  auto pasted_metal = std::make_shared<Board>();
  ASSERT_TRUE(pasted_metal->paint_metal_trace({{0, 0}, kEast}).has_value());
  // The first port gives neither "initial_state" nor "clock_period_ticks", so it pins their
  // defaults, false and 16. The clock port takes the largest unsigned 32-bit period, 4294967295.
  // The last field of EraseLayer is the kind as a byte, read as a silicon kind or a port kind
  // depending on the target, and 0 for targets that take no kind. The lowest coordinate is written
  // as -2147483647 - 1 because 2147483648 does not fit in a 32-bit int.
  const std::vector<BoardEdit> expected = {
      edits::PaintMetalTrace{{{{0, 0}, kEast}, {{1, 0}, kWest | kNorth}}},
      edits::PaintMetalBridgeTrace{{{{1, 0}, 0}}},
      edits::PaintSiliconTrace{SiliconKind::P, {{{2, -3}, kNorth | kSouth}}},
      edits::PlaceVia{{-2147483647 - 1, 2147483647}},
      edits::SetPort{{1, 2}, Port{PortKind::Input, "A", false, 16}},
      edits::SetPort{{1, 3}, Port{PortKind::Clock, "", true, 4294967295u}},
      edits::RemovePort{{4, 5}},
      edits::EraseLayer{{0, 1}, EraseTarget::Silicon, static_cast<uint8_t>(SiliconKind::P)},
      edits::EraseLayer{{0, 1}, EraseTarget::Port, static_cast<uint8_t>(PortKind::PowerHigh)},
      edits::EraseLayer{{0, 1}, EraseTarget::MetalBridge, 0},
      edits::EraseLayer{{0, 1}, EraseTarget::Via, 0},
      edits::MoveCells{{{0, 0}, {1, 0}}, 0, 1},
      edits::DuplicateCells{{{-5, 7}}, -3, 0},
      edits::DeleteCells{{}},
      edits::RotateCells{{{0, 0}, {1, 0}}, Turn::Clockwise},
      edits::RotateCells{{{2, 2}}, Turn::Anticlockwise},
      edits::MirrorCells{{{3, 3}}},
      edits::PasteBoard{pasted_metal, -4, 9},
  };
  // The size check must come first and be fatal: the loop indexes the batch up to expected.size(),
  // so a shorter batch would be read past its end, and extra edits in a longer one would go
  // unnoticed.
  ASSERT_EQ(batch->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE((*batch)[i] == expected[i]) << "edit " << i;
}

// No edits is a success with an empty batch, not an error. The spaces and the newline show that
// whitespace inside and around the array is accepted.
TEST(EditObjects, EmptyArrayIsAnEmptyBatch) {
  const auto batch = parse_edit_objects(" [ ] \n");
  ASSERT_TRUE(batch.has_value()) << batch.error();
  EXPECT_TRUE(batch->empty());
}

// Messages are compared in full, so rewording one in the parser means changing it here too. Each
// message starts with a path built from array indexes and keys: in [[0, 0], [1, true]] the bad
// value is the second number of the second cell, hence edits[0].cells[1][1].
TEST(EditObjects, MalformedInputNamesTheElementAndKey) {
  struct Case {
    const char* text;
    const char* message;  // after "invalid edit objects: "
  };
  // Numbers are neither rounded, wrapped nor converted: 1.5, 3000000000, -2147483649 (one below
  // the minimum) and the string "3" are all refused. A repeated key is an error instead of the
  // last value winning. For erase_layer the target decides about "kind": silicon needs "n" or "p",
  // port accepts only port kinds, and via refuses the key. In the last case the first edit is
  // valid, yet the call still yields an error and no partial batch.
  const Case cases[] = {
      {R"({"op": "place_via"})", "edits: expected an array of edit objects, got an object"},
      {R"([1])", "edits[0]: expected an edit object, got 1"},
      {R"([{"steps": []}])", R"(edits[0]: missing key "op")"},
      {R"([{"op": 7}])", "edits[0].op: expected a string, got 7"},
      {R"([{"op": "place_via", "x": 1, "y": 2, "z": 3}])",
       R"(edits[0]: unknown key "z" (op "place_via" takes "op", "x", "y"))"},
      {R"([{"op": "place_via", "x": 1}])", R"(edits[0]: missing key "y")"},
      {R"([{"op": "move_cells", "cells": [], "dx": 3000000000, "dy": 0}])",
       "edits[0].dx: expected a signed 32-bit integer, got 3000000000"},
      {R"([{"op": "move_cells", "cells": [], "dx": 0, "dy": -2147483649}])",
       "edits[0].dy: expected a signed 32-bit integer, got -2147483649"},
      {R"([{"op": "duplicate_cells", "cells": [], "dx": 1.5, "dy": 0}])",
       "edits[0].dx: expected a signed 32-bit integer, got 1.5"},
      {R"([{"op": "remove_port", "x": "3", "y": 0}])",
       R"(edits[0].x: expected a signed 32-bit integer, got string "3")"},
      {R"([{"op": "delete_cells", "cells": [[0, 0], [1]]}])",
       "edits[0].cells[1]: expected an [x, y] pair, got an array"},
      {R"([{"op": "delete_cells", "cells": [[0, 0], [1, true]]}])",
       "edits[0].cells[1][1]: expected a signed 32-bit integer, got true"},
      {R"([{"op": "paint_metal", "steps": [{"x": 0, "y": 0, "connections": ["up"]}]}])",
       R"(edits[0].steps[0].connections[0]: expected a direction "east", "north", "west" or "south", got string "up")"},
      {R"([{"op": "paint_metal", "steps": [{"x": 0, "y": 0}]}])", R"(edits[0].steps[0]: missing key "connections")"},
      {R"([{"op": "paint_metal", "steps": {"x": 0}}])", "edits[0].steps: expected an array of steps, got an object"},
      {R"([{"op": "paint_silicon", "kind": "q", "steps": []}])",
       R"(edits[0].kind: expected a silicon kind "n" or "p", got string "q")"},
      {R"([{"op": "paint_silicon", "steps": []}])", R"(edits[0]: missing key "kind")"},
      {R"([{"op": "set_port", "x": 0, "y": 0, "port": {"kind": "input"}}])", R"(edits[0].port: missing key "label")"},
      {R"([{"op": "set_port", "x": 0, "y": 0, "port": {"kind": "input", "label": "A", "clock_period_ticks": -1}}])",
       "edits[0].port.clock_period_ticks: expected an unsigned 32-bit integer, got -1"},
      {R"([{"op": "set_port", "x": 0, "y": 0, "port": {"kind": "input", "label": "A", "initial_state": 1}}])",
       "edits[0].port.initial_state: expected true or false, got 1"},
      {R"([{"op": "set_port", "x": 0, "y": 0, "port": {"kind": "input", "label": "A", "colour": "red"}}])",
       R"(edits[0].port: unknown key "colour" (a port takes "kind", "label", "initial_state", "clock_period_ticks"))"},
      {R"([{"op": "erase_layer", "x": 0, "y": 0, "target": "silicon"}])",
       R"(edits[0]: missing key "kind" (target "silicon" needs "n" or "p"))"},
      {R"([{"op": "erase_layer", "x": 0, "y": 0, "target": "via", "kind": "n"}])",
       R"(edits[0].kind: not used with target "via")"},
      {R"([{"op": "erase_layer", "x": 0, "y": 0, "target": "port", "kind": "n"}])",
       R"(edits[0].kind: expected a port kind "input", "output", "clock" or "power_high", got string "n")"},
      {R"([{"op": "erase_layer", "x": 0, "y": 0, "target": "wire"}])",
       R"(edits[0].target: expected an erase target "metal", "metal_bridge", "silicon", "via" or "port", got string "wire")"},
      {R"([{"op": "place_via", "x": 1, "x": 2, "y": 0}])", R"(edits[0]: repeated key "x")"},
      {R"([{"op": "rotate_cells", "cells": [], "turn": "left"}])",
       R"(edits[0].turn: expected a turn "clockwise" or "anticlockwise", got string "left")"},
      {R"([{"op": "rotate_cells", "cells": []}])", R"(edits[0]: missing key "turn")"},
      {R"([{"op": "mirror_cells", "cells": [], "axis": "x"}])",
       R"(edits[0]: unknown key "axis" (op "mirror_cells" takes "op", "cells"))"},
      {R"([{"op": "paste_board", "board": "board.json", "dx": 0, "dy": 0}])",
       R"(edits[0].board: expected a board object {"version": 1, "cells": [...]}, got string "board.json")"},
      {R"([{"op": "paste_board", "board": {"version": 2, "cells": []}, "dx": 0, "dy": 0}])",
       "edits[0].board: unsupported board json version: 2"},
      {R"([{"op": "paste_board", "board": {"version": 1, "cells": [{"x": 0, "y": 0, "via": true}]}, "dx": 0, "dy": 0}])",
       "edits[0].board: invalid board cell at (0, 0): InvalidVia { cell: Cell { x: 0, y: 0 } }"},
      {R"([{"op": "place_via", "x": 0, "y": 0},
           {"op": "paint_metal", "steps": [{"x": 0, "y": 0, "connections": []}, {"x": 0, "y": 0, "connections": [], "y": 1}]}])",
       R"(edits[1].steps[1]: repeated key "y")"},
  };
  // An input that is wrongly accepted ends the test, as there is no error to read then. A wrong
  // message does not, so one run can list several mismatches.
  for (const Case& c : cases) {
    const auto batch = parse_edit_objects(c.text);
    ASSERT_FALSE(batch.has_value()) << c.text;
    // The std::string is needed for the join, because two C strings cannot be added with +.
    EXPECT_EQ(batch.error(), std::string("invalid edit objects: ") + c.message) << c.text;
  }
}

// rfind(text, 0) == 0 is a "starts with" test. Only the first known op is pinned, so the rest of
// the list can grow without touching this test. The bad op comes second, so the path must say
// edits[1].
TEST(EditObjects, UnknownOpListsTheKnownOnes) {
  const auto batch = parse_edit_objects(R"([{"op": "place_via", "x": 0, "y": 0}, {"op": "paint_gold"}])");
  ASSERT_FALSE(batch.has_value());
  EXPECT_EQ(
      batch.error().rfind(R"(invalid edit objects: edits[1].op: unknown op "paint_gold" (expected "paint_metal", )", 0),
      0u)
      << batch.error();
}

// The input breaks off inside an object, so no element can be named and the path is just "edits".
// Beyond that prefix only the words "parse error" are required, which leaves the details of the
// syntax message free to change.
TEST(EditObjects, BadJsonSyntaxIsReportedAsOneMessage) {
  const auto batch = parse_edit_objects(R"([{"op": "place_via",)");
  ASSERT_FALSE(batch.has_value());
  EXPECT_EQ(batch.error().rfind("invalid edit objects: edits: ", 0), 0u) << batch.error();
  EXPECT_NE(batch.error().find("parse error"), std::string::npos) << batch.error();
}

}  // namespace
