#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "board_test_util.h"
#include "sim_core/board/generate.h"
#include "sim_core/board/json.h"

namespace sim_core::board::testing {
namespace {

using ErrorKind = BoardJsonError::Kind;
using EditKind = BoardEditError::Kind;

// The error's message() puts this in front of parse_description, so the tests can compare the bare
// description and the full message separately.
constexpr std::string_view kParsePrefix = "failed to parse board json: ";

// Reads text that must be accepted. The streamed error() is evaluated only when the expectation
// fails, so it is not touched on a successful result. On failure the test is marked failed and an
// empty board is returned, which lets the caller carry on.
Board read_ok(std::string_view text) {
  Expected<Board, BoardJsonError> result = from_json(text);
  EXPECT_TRUE(result.has_value()) << result.error().message() << "\nin: " << text;
  return result.has_value() ? std::move(result).value() : Board{};
}

// Counterpart of read_ok for text that must be refused. If the text is accepted after all, the
// failure is recorded here and a default error is returned, so error() is not called on a result
// that holds a board.
BoardJsonError read_error(std::string_view text) {
  Expected<Board, BoardJsonError> result = from_json(text);
  EXPECT_FALSE(result.has_value()) << "accepted: " << text;
  return result.has_value() ? BoardJsonError{} : result.error();
}

// Equal sizes plus a one-way lookup of the expected cells are enough: a surplus cell in actual
// shows up as a size difference or leaves an expected one missing. Revisions are not compared, so
// tests that care check them separately.
void expect_same_cells(const Board& actual, const Board& expected) {
  EXPECT_EQ(actual.size(), expected.size());
  for (const auto& entry : expected.cells()) {
    const BoardCell* found = actual.get(entry.cell);
    // A fatal assertion in a helper leaves only the helper, which protects the dereference below;
    // the calling test still runs on.
    ASSERT_NE(found, nullptr) << "missing (" << entry.cell.x << ", " << entry.cell.y << ")";
    EXPECT_TRUE(*found == entry.value) << "differs at (" << entry.cell.x << ", " << entry.cell.y << ")";
  }
}

// Wraps cell records into a version 1 document.
std::string document(std::string_view cells) {
  // The argument is pasted in unchanged, so several records need their own commas. The first
  // record is cells[0] in error paths.
  return std::string(R"({"version": 1, "cells": [)") + std::string(cells) + "]}";
}

// Mixes the characters that need a JSON escape (quote, backslash, control bytes below 0x20) with
// some that must be written raw: the slash, 0x7f and a two-byte UTF-8 character.
constexpr char kEscapedLabel[] = "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\xc3\xa9";

// One cell of every kind: a port on metal, a metal crossing, a via, a transistor, a
// clock with period 0, ports with default fields and a one-cell silicon dot.
Board every_layer_board() {
  Board b;
  // An empty label is still written out as "label": "", since the label is a required key when the
  // board is read.
  port(b, -1, -1, PortKind::Output, "");
  port(b, 5, -1, PortKind::PowerHigh, "VDD");
  metal(b, 0, 0, kEast);
  // Differs from the defaults in initial_state but not in the period, where 16 is the default. The
  // expected text therefore has "initial_state": true and no "clock_period_ticks".
  EXPECT_TRUE(b.set_port({0, 0}, Port{PortKind::Input, kEscapedLabel, true, 16}).has_value());
  metal(b, 1, 0, EW);
  bridge(b, 1, 0, NS);
  metal(b, 2, 0, kWest);
  silicon(b, SiliconKind::N, 2, 0, kEast);
  // The via comes after both the metal and the silicon of this cell, since a via on a cell that
  // lacks silicon is refused as InvalidVia.
  via(b, 2, 0);
  // Painting order decides the layers: the N trace laid first becomes silicon_primary, and the P
  // trace crossing it becomes silicon_overlay in the expected text.
  silicon(b, SiliconKind::N, 3, 0, EW);
  silicon(b, SiliconKind::P, 3, 0, NS);
  EXPECT_TRUE(b.set_port({0, 1}, Port{PortKind::Clock, "clk", false, 0}).has_value());
  silicon(b, SiliconKind::P, 4, 2, 0);
  return b;
}

// The exact output for every_layer_board, so indentation, key order and left-out members all
// count. Cells are sorted by y and then x, which puts the port at (5, -1) ahead of the metal at
// (0, 0). The raw literal is interrupted in the first metal cell because raw strings do not
// process \x escapes, and the bytes 0x7f, 0xc3 and 0xa9 must appear as themselves.
const std::string kEveryLayerText = std::string(R"({
  "version": 1,
  "cells": [
    {
      "x": -1,
      "y": -1,
      "port": {
        "kind": "output",
        "label": ""
      }
    },
    {
      "x": 5,
      "y": -1,
      "port": {
        "kind": "power_high",
        "label": "VDD"
      }
    },
    {
      "x": 0,
      "y": 0,
      "metal": {
        "connections": [
          "east"
        ]
      },
      "port": {
        "kind": "input",
        "label": "q\"b\\s/\b\f\n\r\t\u0001\u001f)") +
                                    "\x7f\xc3\xa9" + R"(",
        "initial_state": true
      }
    },
    {
      "x": 1,
      "y": 0,
      "metal": {
        "connections": [
          "east",
          "west"
        ]
      },
      "metal_overlay": {
        "connections": [
          "north",
          "south"
        ]
      }
    },
    {
      "x": 2,
      "y": 0,
      "metal": {
        "connections": [
          "west"
        ]
      },
      "silicon_primary": {
        "kind": "n",
        "connections": [
          "east"
        ]
      },
      "via": true
    },
    {
      "x": 3,
      "y": 0,
      "silicon_primary": {
        "kind": "n",
        "connections": [
          "east",
          "west"
        ]
      },
      "silicon_overlay": {
        "kind": "p",
        "connections": [
          "north",
          "south"
        ]
      }
    },
    {
      "x": 0,
      "y": 1,
      "port": {
        "kind": "clock",
        "label": "clk",
        "clock_period_ticks": 0
      }
    },
    {
      "x": 4,
      "y": 2,
      "silicon_primary": {
        "kind": "p",
        "connections": []
      }
    }
  ]
})";

// A change of format that still round-trips will fail here, so this test guards the written form
// itself and not just its meaning.
TEST(BoardJsonWriteTest, EveryLayerKindExactText) { EXPECT_EQ(to_json(every_layer_board()), kEveryLayerText); }

// A general JSON pretty-printer that keeps key order must reproduce the text unchanged.
TEST(BoardJsonWriteTest, MatchesAGeneralPrettyPrinter) {
  const std::string text = to_json(every_layer_board());
  // ordered_json is needed because the plain json type sorts object keys by name, which would move
  // "cells" ahead of "version". The argument 2 is the indent width.
  EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(2), text);
}

TEST(BoardJsonWriteTest, EmptyBoard) {
  // An empty list stays on one line as [], with no line break between the brackets.
  EXPECT_EQ(to_json(Board{}), "{\n  \"version\": 1,\n  \"cells\": []\n}");
  const Board read = read_ok(to_json(Board{}));
  EXPECT_EQ(read.size(), 0u);
  EXPECT_EQ(read.revision(), 0u);
}

// The pieces join to the very text to_json makes, none much longer than asked, and a sink
// that refuses one gets no more.
TEST(BoardJsonWriteTest, PiecesJoinToTheWholeText) {
  const Board large = sim_core::board::generate_board({3'000, true});
  for (const Board* board : {&large, static_cast<const Board*>(nullptr)}) {
    const Board empty;
    const Board& b = board ? *board : empty;
    std::string joined;
    size_t pieces = 0;
    size_t longest = 0;
    to_json_pieces(b, 4096, [&](std::string_view piece) {
      joined += piece;
      ++pieces;
      longest = std::max(longest, piece.size());
      return true;
    });
    EXPECT_EQ(joined, to_json(b));
    EXPECT_LT(longest, 4096u + 1024u);
    if (board) EXPECT_GT(pieces, 1u);
  }
  size_t calls = 0;
  to_json_pieces(large, 4096, [&](std::string_view) { return ++calls < 2; });
  EXPECT_EQ(calls, 2u);
}

TEST(BoardJsonWriteTest, CellsInRowMajorOrder) {
  Board b;
  // Inserted out of order on purpose: the output must run (-2, 0), (3, 0), (5, 1), (0, 2), by y
  // first and by x within a row. Sorting by x first would put (0, 2) second.
  for (Cell c : {at(5, 1), at(-2, 0), at(0, 2), at(3, 0)}) metal(b, c.x, c.y, 0);
  const std::string text = to_json(b);
  size_t last = 0;
  // Each pattern spans the line break between x and y, so a match proves that both values belong
  // to the same record.
  for (std::string_view cell : {"\"x\": -2,\n      \"y\": 0", "\"x\": 3,\n      \"y\": 0", "\"x\": 5,\n      \"y\": 1",
                                "\"x\": 0,\n      \"y\": 2"}) {
    const size_t position = text.find(cell);
    ASSERT_NE(position, std::string::npos) << cell;
    EXPECT_GT(position, last) << cell;
    last = position;
  }
}

// Comparing coordinates as unsigned numbers would place negative values after positive ones. Here
// the lowest y must come first even though its x is 0, and within the shared highest y the lowest
// x must precede the highest.
TEST(BoardJsonWriteTest, ExtremeCoordinatesSortAsSignedValues) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  Board b;
  metal(b, kMax, kMax, 0);
  metal(b, kMin, kMax, 0);
  metal(b, 0, kMin, 0);
  const std::string text = to_json(b);
  const size_t first = text.find("\"x\": 0,\n      \"y\": -2147483648");
  const size_t second = text.find("\"x\": -2147483648,\n      \"y\": 2147483647");
  const size_t third = text.find("\"x\": 2147483647,\n      \"y\": 2147483647");
  // Only the third position needs a check of its own. npos is the largest size_t, so if the first
  // or second pattern were missing, one of the two comparisons below would fail.
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  expect_same_cells(read_ok(text), b);
}

// Reads the fixed text instead of fresh writer output, so a matching mistake in writer and reader
// cannot cancel out. A loaded board starts at revision 0, however many cells were replayed to
// build it.
TEST(BoardJsonReadTest, ReadsTheWrittenBoardBackExactly) {
  const Board original = every_layer_board();
  const Board read = read_ok(kEveryLayerText);
  expect_same_cells(read, original);
  EXPECT_EQ(read.revision(), 0u);
  EXPECT_EQ(read.get({0, 0})->port->label, kEscapedLabel);
  EXPECT_EQ(to_json(read), kEveryLayerText);
}

TEST(BoardJsonReadTest, RoundTripsLabelsWithNulAndUnicodeEscapes) {
  Board b;
  // The length is given explicitly because the constructor without it would stop at the NUL after
  // "a". The literal spells out 12 bytes and the count of 13 takes in its terminator, so the label
  // also ends in a NUL, which must survive as well.
  const std::string label("a\0b \xe2\x82\xac \xf0\x9f\x98\x80", 13);
  port(b, 0, 0, PortKind::Input, label);
  const std::string text = to_json(b);
  EXPECT_NE(text.find(R"("a\u0000b )"), std::string::npos);
  EXPECT_EQ(read_ok(text).get({0, 0})->port->label, label);
  // \u escapes, surrogate pairs included, decode to UTF-8.
  const Board escaped =
      read_ok(document(R"({"x": 0, "y": 0, "port": {"kind": "input", "label": "\u20ac\ud83d\ude00\/"}})"));
  // The pair d83d de00 combines to 0x10000 + 0x3d * 0x400 + 0x200 = 0x1f600, which takes four
  // bytes in UTF-8. The escaped slash comes back as a plain one.
  EXPECT_EQ(escaped.get({0, 0})->port->label, "\xe2\x82\xac\xf0\x9f\x98\x80/");
}

// Members equal to their defaults (initial_state false, period 16) are left out on writing and
// filled in again on reading. Changing a default would therefore change the meaning of text
// already written.
TEST(BoardJsonReadTest, PortDefaults) {
  Board b;
  port(b, 0, 0, PortKind::Clock, "c");
  const std::string text = to_json(b);
  EXPECT_EQ(text.find("initial_state"), std::string::npos);
  EXPECT_EQ(text.find("clock_period_ticks"), std::string::npos);
  // The board is kept in a variable because the reference on the next line points into it; a
  // temporary would be gone by the end of that statement.
  const Board board = read_ok(text);
  const Port& read = *board.get({0, 0})->port;
  EXPECT_EQ(read.kind, PortKind::Clock);
  EXPECT_EQ(read.clock_period_ticks, 16u);
  EXPECT_FALSE(read.initial_state);

  // Spelling out a default is allowed, and an input port may carry a clock period: the fields are
  // not tied to the port kind. 4294967295 is the largest accepted period.
  const Board explicit_fields = read_ok(document(
      R"({"x": 0, "y": 0, "port": {"kind": "input", "label": "", "initial_state": false, "clock_period_ticks": 4294967295}})"));
  EXPECT_EQ(explicit_fields.get({0, 0})->port->clock_period_ticks, 4294967295u);
  EXPECT_NE(to_json(explicit_fields).find("\"clock_period_ticks\": 4294967295"), std::string::npos);
}

TEST(BoardJsonReadTest, ConnectionsFoldByOrAndAreWrittenInIndexOrder) {
  // The names are combined as bits, so neither their order nor a repeat matters: west, east, east
  // gives EW. The input order is lost, and the writer lists east before west.
  const Board b = read_ok(document(R"({"x": 0, "y": 0, "metal": {"connections": ["west", "east", "east"]}})"));
  EXPECT_EQ(metal_of(b, 0, 0), EW);
  EXPECT_NE(to_json(b).find("\"connections\": [\n          \"east\",\n          \"west\"\n        ]"),
            std::string::npos);
}

// For layers and the port, null means the same as leaving the key out. The via is a plain boolean
// with no null form, hence false here.
TEST(BoardJsonReadTest, NullLayersAndPortAreAbsent) {
  const Board b = read_ok(document(
      R"({"x": 0, "y": 0, "metal": {"connections": ["east"]}, "metal_overlay": null,
          "silicon_primary": null, "silicon_overlay": null, "via": false, "port": null})"));
  const BoardCell& cell = *b.get({0, 0});
  EXPECT_EQ(cell.metal->connections, kEast);
  EXPECT_FALSE(cell.metal_overlay || cell.silicon_primary || cell.silicon_overlay || cell.via || cell.port);
}

// Skipped values hold familiar key names with wrong contents, such as "version": 2 inside the
// comment and "connections": 5 inside "more". None of them may leak into the real fields or be
// type-checked, and "kind2" must not be taken for "kind".
TEST(BoardJsonReadTest, UnknownKeysAreSkippedAtEveryLevel) {
  const Board b = read_ok(R"({
    "comment": {"version": 2, "cells": [{"x": "no"}], "deep": [[[{"a": [null, 1.5, true]}]]]},
    "version": 1,
    "cells": [
      {"x": 1, "name": "n1", "y": 2, "color": [1, 2, {"x": 7}],
       "metal": {"width": 3, "connections": ["east"], "more": {"connections": 5}},
       "silicon_primary": {"tag": null, "kind": "p", "connections": [], "kind2": "z"}},
      {"x": 2, "y": 2, "port": {"kind": "output", "hint": [], "label": "o", "style": {"label": 1}}}
    ],
    "trailer": "x"
  })");
  ASSERT_EQ(b.size(), 2u);
  const BoardCell& cell = *b.get({1, 2});
  EXPECT_EQ(cell.metal->connections, kEast);
  EXPECT_EQ(*cell.silicon_primary, (SiliconTrace{SiliconKind::P, 0}));
  EXPECT_EQ(b.get({2, 2})->port->label, "o");
}

TEST(BoardJsonReadTest, DeepNestingUnderAnUnknownKeyIsSkipped) {
  // Deep enough that skipping with one stack frame per level would be likely to overflow the
  // stack. The brackets balance, so the text is valid JSON and must be accepted.
  constexpr size_t kDepth = 200000;
  std::string text = R"({"version": 1, "junk": )";
  text.append(kDepth, '[');
  text += R"({"k": 1})";
  text.append(kDepth, ']');
  text += R"(, "cells": []})";
  EXPECT_EQ(read_ok(text).size(), 0u);
}

TEST(BoardJsonReadTest, LongDirectionListsFold) {
  std::string directions;
  // Adds 200000 names, each followed by a comma; the closing "north" in the document keeps the
  // list valid. However long the list, the result is still just the two bits of NS.
  for (int i = 0; i < 100000; ++i) directions += R"("north", "south", )";
  const Board b = read_ok(document(R"({"x": 0, "y": 0, "metal": {"connections": [)" + directions + R"("north"]}})"));
  EXPECT_EQ(metal_of(b, 0, 0), NS);
}

// In array form the position replaces the key. A cell is x, y, metal, metal_overlay,
// silicon_primary, silicon_overlay, via, port, and null fills a layer that is skipped. A trace is
// an array whose one value is the connection list, hence the double brackets in [["east"]]. The
// record [4, 4] has no layers, so four cells are expected from five records.
TEST(BoardJsonReadTest, RecordsMayBeWrittenAsArrays) {
  // Root, cells, traces, silicon and ports in array form, trailing values left out.
  const Board read = read_ok(R"([1, [
    [0, 0, [["east"]], null, null, null, false, ["input", "A", true, 5]],
    [1, 0, [["west", "east"]], [["north", "south"]]],
    [2, 0, [["west"]], null, ["n", ["east"]], null, true],
    [3, 0, null, null, ["n", ["east", "west"]], ["p", ["north", "south"]]],
    [4, 4]
  ]])");
  Board expected;
  metal(expected, 0, 0, kEast);
  ASSERT_TRUE(expected.set_port({0, 0}, Port{PortKind::Input, "A", true, 5}).has_value());
  metal(expected, 1, 0, EW);
  bridge(expected, 1, 0, NS);
  metal(expected, 2, 0, kWest);
  silicon(expected, SiliconKind::N, 2, 0, kEast);
  via(expected, 2, 0);
  silicon(expected, SiliconKind::N, 3, 0, EW);
  silicon(expected, SiliconKind::P, 3, 0, NS);
  expect_same_cells(read, expected);
}

// Duplicates are recognised by the coordinates met in the text, not by what the board holds. The
// first record for (1, 1) leaves the board empty, yet the second one is refused.
TEST(BoardJsonReadTest, RecordWithoutLayersStoresNothingButStillCountsAsSeen) {
  EXPECT_EQ(read_ok(document(R"({"x": 1, "y": 1})")).size(), 0u);
  const BoardJsonError error =
      read_error(document(R"({"x": 1, "y": 1}, {"x": 1, "y": 1, "metal": {"connections": []}})"));
  EXPECT_EQ(error.message(), "duplicate board cell at (1, 1)");
}

TEST(BoardJsonReadTest, AcceptsWhiteSpaceAroundTheDocument) {
  EXPECT_EQ(read_ok(" \n\t\r{\"version\": 1, \"cells\": []} \r\n\t ").size(), 0u);
}

TEST(BoardJsonReadTest, IntegerLimits) {
  // Both ends of the signed 32-bit range are included, and -0 counts as the integer 0. One step
  // beyond either end is among the refused inputs in ParseErrors.
  const Board b = read_ok(document(R"({"x": -2147483648, "y": 2147483647, "metal": {"connections": []}},
                                      {"x": -0, "y": 0, "metal": {"connections": []}})"));
  EXPECT_NE(b.get({std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}), nullptr);
  EXPECT_NE(b.get({0, 0}), nullptr);
}

// Structural problems name the offending place; syntax errors pass the JSON reader's
// own description through.
TEST(BoardJsonReadTest, ParseErrors) {
  // description is the expected wording without the common prefix; the loop below adds the prefix
  // when it checks the full message.
  struct Case {
    std::string text;
    std::string description;
  };
  // Opens a record at (0, 0) and leaves it unfinished, so each use has to add its last member and
  // the closing brace.
  const std::string root_x = R"({"x": 0, "y": 0, )";
  // Numbers are quoted as they were spelled, so 1.0 is not reported as 1, and long strings are cut
  // to 40 characters plus "...". Version 4294967297 is 2^32 + 1, which would pass as version 1 if
  // it were truncated to 32 bits. A repeated key is refused even when its first value was null. In
  // the last case the valid document is 27 bytes long, so the NUL sits at offset 27; it is
  // appended as a char because a literal would end there.
  const Case cases[] = {
      // Repeated keys.
      {R"({"version": 1, "version": 1, "cells": []})", R"(root: duplicate key "version")"},
      {document(R"({"x": 0, "x": 1, "y": 0})"), R"(cells[0]: duplicate key "x")"},
      {document(R"({"x": 0, "y": 0, "metal": null, "metal": {"connections": []}})"),
       R"(cells[0]: duplicate key "metal")"},
      {document(root_x + R"("metal": {"connections": [], "connections": []}})"),
       R"(cells[0].metal: duplicate key "connections")"},
      {document(root_x + R"("silicon_primary": {"kind": "n", "kind": "p", "connections": []}})"),
       R"(cells[0].silicon_primary: duplicate key "kind")"},
      {document(root_x + R"("port": {"kind": "input", "label": "a", "label": "b"}})"),
       R"(cells[0].port: duplicate key "label")"},
      // Null outside layers and the port.
      {R"(null)", "root: expected an object or an array, found null"},
      {R"({"version": null, "cells": []})", "version: expected an unsigned 32-bit integer, found null"},
      {R"({"version": 1, "cells": null})", "cells: expected an array of cells, found null"},
      {document("null"), "cells[0]: expected an object or an array, found null"},
      {document(R"({"x": null, "y": 0})"), "cells[0].x: expected a signed 32-bit integer, found null"},
      {document(root_x + R"("via": null})"), "cells[0].via: expected a boolean, found null"},
      {document(root_x + R"("metal": {"connections": null}})"),
       "cells[0].metal.connections: expected an array of direction strings, found null"},
      {document(root_x + R"("metal": {"connections": [null]}})"),
       R"(cells[0].metal.connections[0]: expected "east", "north", "west" or "south", found null)"},
      {document(root_x + R"("port": {"kind": "input", "label": null}})"),
       "cells[0].port.label: expected a string, found null"},
      {document(root_x + R"("port": {"kind": "input", "label": "", "initial_state": null}})"),
       "cells[0].port.initial_state: expected a boolean, found null"},
      // Numbers with a fraction or exponent, and integers out of range.
      {document(R"({"x": 1.0, "y": 0})"), "cells[0].x: expected a signed 32-bit integer, found 1.0"},
      {document(R"({"x": 0, "y": 1e0})"), "cells[0].y: expected a signed 32-bit integer, found 1e0"},
      {R"({"version": 1.0, "cells": []})", "version: expected an unsigned 32-bit integer, found 1.0"},
      {document(root_x + R"("port": {"kind": "clock", "label": "", "clock_period_ticks": 16.0}})"),
       "cells[0].port.clock_period_ticks: expected an unsigned 32-bit integer, found 16.0"},
      {document(R"({"x": 2147483648, "y": 0})"), "cells[0].x: expected a signed 32-bit integer, found 2147483648"},
      {document(R"({"x": 0, "y": -2147483649})"), "cells[0].y: expected a signed 32-bit integer, found -2147483649"},
      {document(R"({"x": 99999999999999999999, "y": 0})"),
       "cells[0].x: expected a signed 32-bit integer, found 99999999999999999999"},
      {R"({"version": 4294967297, "cells": []})", "version: expected an unsigned 32-bit integer, found 4294967297"},
      {R"({"version": -1, "cells": []})", "version: expected an unsigned 32-bit integer, found -1"},
      {document(root_x + R"("port": {"kind": "clock", "label": "", "clock_period_ticks": -1}})"),
       "cells[0].port.clock_period_ticks: expected an unsigned 32-bit integer, found -1"},
      {document(root_x + R"("port": {"kind": "clock", "label": "", "clock_period_ticks": 4294967296}})"),
       "cells[0].port.clock_period_ticks: expected an unsigned 32-bit integer, found 4294967296"},
      // Names that are not listed, and wrong JSON types.
      {document(root_x + R"("metal": {"connections": ["east", "up"]}})"),
       R"(cells[0].metal.connections[1]: expected "east", "north", "west" or "south", found "up")"},
      {document(root_x + R"("metal": {"connections": ["East"]}})"),
       R"(cells[0].metal.connections[0]: expected "east", "north", "west" or "south", found "East")"},
      {document(root_x + R"("silicon_overlay": {"kind": "N", "connections": []}})"),
       R"(cells[0].silicon_overlay.kind: expected "n" or "p", found "N")"},
      {document(root_x + R"("port": {"kind": "power", "label": ""}})"),
       R"(cells[0].port.kind: expected "input", "output", "clock" or "power_high", found "power")"},
      {document(root_x + R"("via": 1})"), "cells[0].via: expected a boolean, found 1"},
      {document(root_x + R"("via": "true"})"), R"(cells[0].via: expected a boolean, found "true")"},
      {R"({"version": 1, "cells": {}})", "cells: expected an array of cells, found an object"},
      {document(R"("cell")"), R"(cells[0]: expected an object or an array, found "cell")"},
      {document(root_x + R"("metal": "east"})"),
       R"(cells[0].metal: expected an object, an array or null, found "east")"},
      {document(root_x + R"("metal": {"connections": "east"}})"),
       R"(cells[0].metal.connections: expected an array of direction strings, found "east")"},
      {document(root_x + R"("metal": {"connections": [["east"]]}})"),
       R"(cells[0].metal.connections[0]: expected "east", "north", "west" or "south", found an array)"},
      {document(R"({"x": [], "y": 0})"), "cells[0].x: expected a signed 32-bit integer, found an array"},
      {document(root_x + R"("port": {"kind": "input", "label": {}}})"),
       "cells[0].port.label: expected a string, found an object"},
      // Long input is quoted only in part.
      {document(root_x + R"("port": {"kind": ")" + std::string(100, 'k') + R"(", "label": ""}})"),
       R"(cells[0].port.kind: expected "input", "output", "clock" or "power_high", found ")" + std::string(40, 'k') +
           R"(...")"},
      // Missing required keys.
      {R"({"cells": []})", R"(root: missing key "version")"},
      {R"({"version": 1})", R"(root: missing key "cells")"},
      {document(R"({"y": 0})"), R"(cells[0]: missing key "x")"},
      {document(R"({"x": 0, "y": 0}, {"x": 0})"), R"(cells[1]: missing key "y")"},
      {document(root_x + R"("metal": {}})"), R"(cells[0].metal: missing key "connections")"},
      {document(root_x + R"("silicon_primary": {"connections": []}})"),
       R"(cells[0].silicon_primary: missing key "kind")"},
      {document(root_x + R"("silicon_primary": {"kind": "n"}})"),
       R"(cells[0].silicon_primary: missing key "connections")"},
      {document(root_x + R"("port": {"label": ""}})"), R"(cells[0].port: missing key "kind")"},
      {document(root_x + R"("port": {"kind": "input"}})"), R"(cells[0].port: missing key "label")"},
      // Array form: missing and extra values.
      {R"([1])", R"(root: missing value for "cells")"},
      {R"([1, [], 0])", "root: too many values, expected at most 2"},
      {document("[0]"), R"(cells[0]: missing value for "y")"},
      {document(R"([0, 0, null, null, null, null, false, null, 0])"), "cells[0]: too many values, expected at most 8"},
      {document(R"([0, 0, [[], []]])"), "cells[0].metal: too many values, expected at most 1"},
      {document(R"([0, 0, null, null, ["n"]])"), R"(cells[0].silicon_primary: missing value for "connections")"},
      {document(R"([0, 0, null, null, null, null, false, ["input", "", false, 16, {}]])"),
       "cells[0].port: too many values, expected at most 4"},
      {document(R"([0, 0, null, null, null, null, null])"), "cells[0].via: expected a boolean, found null"},
      // Text after the root value.
      {std::string(R"({"version": 1, "cells": []})") + '\0' + "junk",
       "unexpected NUL byte after the root value at byte 27"},
  };
  for (const Case& c : cases) {
    const BoardJsonError error = read_error(c.text);
    EXPECT_EQ(error.kind, ErrorKind::Parse) << c.text;
    // Compares the whole text, so the path, the list of allowed values and the quoted input are
    // all part of what callers can rely on.
    EXPECT_EQ(error.parse_description, c.description) << c.text;
    EXPECT_EQ(error.message(), std::string(kParsePrefix) + c.description);
  }
}

// Only the start of the description is compared, since the rest is the JSON library's own wording.
// Bad values under unknown keys are refused too: skipping a key does not excuse a raw control
// byte, invalid UTF-8 or a number too large for a double, such as 1e999.
TEST(BoardJsonReadTest, SyntaxErrorsKeepTheJsonReadersDescription) {
  const std::string cases[] = {
      "",
      "   ",
      "{",
      R"({"version": 1, "cells": []} x)",
      R"({"version": 1, "cells": []}{})",
      R"({"version": 1, "cells": [],})",
      R"({"version": 1, "cells": ["unterminated]})",
      "{\"version\": 1, \"cells\": [], \"k\": \"\x01\"}",
      "{\"version\": 1, \"cells\": [], \"k\": \"\xff\"}",
      R"({"version": 1, "cells": [], "k": 1e999})",
      R"({"version": 01, "cells": []})",
      R"({'version': 1, "cells": []})",
  };
  for (const std::string& text : cases) {
    const BoardJsonError error = read_error(text);
    EXPECT_EQ(error.kind, ErrorKind::Parse) << text;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(error.parse_description.rfind("[json.exception.", 0), 0u) << error.parse_description;
    EXPECT_EQ(error.message().rfind(kParsePrefix, 0), 0u);
  }
}

TEST(BoardJsonReadTest, UnsupportedVersion) {
  // The same version is found before the cells, after them and in array form, so key order has no
  // influence on the outcome.
  for (const char* text : {R"({"version": 2, "cells": []})", R"({"cells": [], "version": 2})", R"([2, []])"}) {
    const BoardJsonError error = read_error(text);
    EXPECT_EQ(error.kind, ErrorKind::UnsupportedVersion) << text;
    EXPECT_EQ(error.version, 2u);
    EXPECT_EQ(error.message(), "unsupported board json version: 2");
  }
  // 0 and 4294967295 both fit the unsigned type, so they get past parsing and are refused as
  // versions, not as malformed numbers.
  EXPECT_EQ(read_error(R"({"version": 0, "cells": []})").message(), "unsupported board json version: 0");
  EXPECT_EQ(read_error(R"({"version": 4294967295, "cells": []})").message(),
            "unsupported board json version: 4294967295");
}

// The whole document is parsed before the version is checked, and the version before
// any cell is replayed; among the cells, the first problem in file order wins.
TEST(BoardJsonReadTest, OrderOfChecks) {
  // Well-formed JSON with correct types, but the via has neither metal nor silicon, so the fault
  // appears only when the cell is put on the board.
  const std::string invalid_cell = R"({"x": 0, "y": 0, "via": true})";
  const std::string duplicate = R"({"x": 1, "y": 1}, {"x": 1, "y": 1})";
  // The array left open at the very end, under an unknown key, outranks the invalid cell long
  // before it. On the next line a missing "y" in the second record does the same, so structural
  // errors count as parsing too.
  EXPECT_EQ(read_error(R"({"cells": [)" + invalid_cell + R"(], "version": 1, "x": [})").kind, ErrorKind::Parse);
  EXPECT_EQ(read_error(R"({"cells": [)" + invalid_cell + R"(, {"x": 0}], "version": 1})").kind, ErrorKind::Parse);
  EXPECT_EQ(read_error(R"({"cells": [)" + invalid_cell + R"(], "version": 3})").kind, ErrorKind::UnsupportedVersion);
  // The same records in both orders: whichever fault comes first is reported, so cells are handled
  // one by one and not checked for duplicates in a separate pass.
  EXPECT_EQ(read_error(document(invalid_cell + ", " + duplicate)).kind, ErrorKind::InvalidCell);
  EXPECT_EQ(read_error(document(duplicate + ", " + invalid_cell)).kind, ErrorKind::DuplicateCell);
}

// These records parse correctly but describe cells that the board's own edit rules refuse. The
// underlying edit error is kept in reason, so a caller can tell a bad via from a bad crossing.
TEST(BoardJsonReadTest, InvalidCells) {
  struct Case {
    std::string record;
    EditKind reason;
    std::string message;
  };
  // An overlay needs a straight trace beneath it to cross: alone, over a single-ended trace or
  // over the bend east plus north it is refused. Silicon must also cross the other kind. A via is
  // refused on metal without silicon, and on a metal crossing even when silicon is present.
  const Case cases[] = {
      {R"({"x": 0, "y": 0, "metal_overlay": {"connections": ["north"]}})", EditKind::InvalidMetalOverlay,
       "invalid board cell at (0, 0): InvalidMetalOverlay { cell: Cell { x: 0, y: 0 } }"},
      {R"({"x": 4, "y": 5, "silicon_overlay": {"kind": "p", "connections": ["north"]}})",
       EditKind::InvalidSiliconOverlay,
       "invalid board cell at (4, 5): InvalidSiliconOverlay { cell: Cell { x: 4, y: 5 } }"},
      // Same kind cannot cross.
      {R"({"x": 1, "y": 2, "silicon_primary": {"kind": "n", "connections": ["east", "west"]},
           "silicon_overlay": {"kind": "n", "connections": ["north", "south"]}})",
       EditKind::InvalidSiliconOverlay,
       "invalid board cell at (1, 2): InvalidSiliconOverlay { cell: Cell { x: 1, y: 2 } }"},
      // Replaying this one would silently merge the overlay into a branching primary.
      {R"({"x": 1, "y": 2, "silicon_primary": {"kind": "p", "connections": ["north", "south"]},
           "silicon_overlay": {"kind": "p", "connections": ["east"]}})",
       EditKind::InvalidSiliconOverlay,
       "invalid board cell at (1, 2): InvalidSiliconOverlay { cell: Cell { x: 1, y: 2 } }"},
      // The silicon is replayed before the port.
      {R"({"x": -1, "y": 0, "silicon_primary": {"kind": "n", "connections": []}, "port": {"kind": "input", "label": ""}})",
       EditKind::InvalidPortPlacement,
       "invalid board cell at (-1, 0): InvalidPortPlacement { cell: Cell { x: -1, y: 0 } }"},
      {R"({"x": 3, "y": -2, "metal": {"connections": ["east"]}, "via": true})", EditKind::InvalidVia,
       "invalid board cell at (3, -2): InvalidVia { cell: Cell { x: 3, y: -2 } }"},
      {R"({"x": 0, "y": 0, "metal": {"connections": ["east"]}, "metal_overlay": {"connections": ["west"]}})",
       EditKind::InvalidMetalOverlay,
       "invalid board cell at (0, 0): InvalidMetalOverlay { cell: Cell { x: 0, y: 0 } }"},
      {R"({"x": 0, "y": 0, "metal": {"connections": ["east", "west"]}, "metal_overlay": {"connections": ["north"]},
           "silicon_primary": {"kind": "n", "connections": ["east"]}, "via": true})",
       EditKind::InvalidVia, "invalid board cell at (0, 0): InvalidVia { cell: Cell { x: 0, y: 0 } }"},
      {R"({"x": 0, "y": 0, "silicon_primary": {"kind": "n", "connections": ["east", "north"]},
           "silicon_overlay": {"kind": "p", "connections": ["north"]}})",
       EditKind::InvalidSiliconOverlay,
       "invalid board cell at (0, 0): InvalidSiliconOverlay { cell: Cell { x: 0, y: 0 } }"},
  };
  for (const Case& c : cases) {
    // A valid cell at (9, 9) goes first, so the reported coordinates must come from the record
    // that failed and not simply from the first one.
    const BoardJsonError error = read_error(document(R"({"x": 9, "y": 9, "metal": {"connections": []}}, )" + c.record));
    EXPECT_EQ(error.kind, ErrorKind::InvalidCell) << c.record;
    EXPECT_EQ(error.reason.kind, c.reason) << c.record;
    // The cell is stored both in the error and in its reason, and the two must agree because the
    // message shows both.
    EXPECT_EQ(error.cell, error.reason.cell);
    EXPECT_EQ(error.message(), c.message);
  }
}

// Records for the same cell are refused, not merged: combining east and west here would quietly
// give EW. The third record lists y before x and follows an unrelated cell, so neither key order
// nor distance hides the repeat.
TEST(BoardJsonReadTest, DuplicateCell) {
  const BoardJsonError error = read_error(document(
      R"({"x": 1, "y": 1, "metal": {"connections": ["east"]}}, {"x": 2, "y": 1},
         {"y": 1, "x": 1, "metal": {"connections": ["west"]}})"));
  EXPECT_EQ(error.kind, ErrorKind::DuplicateCell);
  EXPECT_EQ(error.cell, at(1, 1));
  EXPECT_EQ(error.message(), "duplicate board cell at (1, 1)");
}

// Fills in the error by hand, which allows a reason such as MoveConflict without needing a
// document that causes it.
TEST(BoardJsonErrorTest, MessagesUseAsciiMinus) {
  BoardJsonError error;
  error.kind = ErrorKind::DuplicateCell;
  error.cell = at(-7, -2147483648);
  EXPECT_EQ(error.message(), "duplicate board cell at (-7, -2147483648)");
  error.kind = ErrorKind::InvalidCell;
  // error.cell still holds the value set above, so both halves of the message show the same
  // coordinates.
  error.reason = {EditKind::MoveConflict, at(-7, -2147483648)};
  EXPECT_EQ(error.message(),
            "invalid board cell at (-7, -2147483648): MoveConflict { cell: Cell { x: -7, y: -2147483648 } }");
}

TEST(BoardJsonReadTest, RoundTripOfAPaintedCircuit) {
  // A row of inverters: power and output ports, metal runs with crossings, vias and
  // transistors, built through the editor's own batches.
  Board b;
  for (int32_t i = 0; i < 4; ++i) {
    // Each group covers columns x to x + 3, so a step of 6 leaves two empty columns between
    // neighbours: the group for i = 1 uses columns 6 to 9 and the next starts at 12.
    const int32_t x = i * 6;
    ASSERT_TRUE(b.apply_edit(edits::PaintMetalTrace{{{at(x, 0), kEast}, {at(x + 1, 0), EW}, {at(x + 2, 0), kWest}}}));
    // Crosses the middle cell of the metal run just painted, whose EW trace stays the primary
    // layer.
    ASSERT_TRUE(b.apply_edit(edits::PaintMetalBridgeTrace{{{at(x + 1, 0), NS}}}));
    // A vertical N strip in column x + 2 over rows 0 to 2. Its first cell connects north to row 1,
    // so north means increasing y.
    ASSERT_TRUE(b.apply_edit(edits::PaintSiliconTrace{
        SiliconKind::N, {{at(x + 2, 0), kNorth}, {at(x + 2, 1), NS}, {at(x + 2, 2), kSouth}}}));
    // The P strip crosses the N strip at (x + 2, 1), where EW over NS forms the transistor. It has
    // to come second for N to remain the primary layer there.
    ASSERT_TRUE(b.apply_edit(
        edits::PaintSiliconTrace{SiliconKind::P, {{at(x + 1, 1), kEast}, {at(x + 2, 1), EW}, {at(x + 3, 1), kWest}}}));
    // Row 0 of column x + 2 is where the end of the metal run and the start of the N strip share a
    // cell; the metal crossing is one column to the left.
    ASSERT_TRUE(b.apply_edit(edits::PlaceVia{at(x + 2, 0)}));
    // The port fields vary with i: initial_state is true for even i, and the periods 0 to 3 all
    // differ from the default 16, so they are written out for all four ports.
    ASSERT_TRUE(b.apply_edit(edits::SetPort{
        at(x, 0), Port{PortKind::PowerHigh, "vdd " + std::to_string(i), i % 2 == 0, static_cast<uint32_t>(i)}}));
  }
  const std::string text = to_json(b);
  const Board read = read_ok(text);
  expect_same_cells(read, b);
  EXPECT_EQ(read.revision(), 0u);
  // Writing the board that was read must give identical text, which would expose any dependence on
  // the order in which cells were inserted.
  EXPECT_EQ(to_json(read), text);
  EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(2), text);
}

}  // namespace
}  // namespace sim_core::board::testing
