#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_document.h"
#include "board_test_util.h"
#include "sim_core/board/generate.h"
#include "sim_core/board/json.h"

namespace sim_core::board::testing {
namespace {

::testing::AssertionResult same_documents(const BoardDocument& a, const BoardDocument& b) {
  if (a.version != b.version) return ::testing::AssertionFailure() << "versions differ";
  if (a.records.size() != b.records.size()) return ::testing::AssertionFailure() << "record counts differ";
  for (size_t i = 0; i < a.records.size(); ++i) {
    if (!(a.records[i].cell == b.records[i].cell) || !(a.records[i].contents == b.records[i].contents)) {
      return ::testing::AssertionFailure() << "record " << i << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

// The fast reader either leaves the text to the general reader or reads exactly the
// document the general reader reads; from_json's verdict is the general reader's.
::testing::AssertionResult agrees_with_the_general_reader(std::string_view text) {
  const std::optional<BoardDocument> fast = read_board_document_fast(text);
  const Expected<BoardDocument, BoardJsonError> general = read_board_document(text);
  if (fast && !general) {
    return ::testing::AssertionFailure() << "fast reader accepted what the general one refuses: "
                                         << general.error().message();
  }
  if (fast) return same_documents(*fast, *general);
  const Expected<Board, BoardJsonError> board = from_json(text);
  if (!general && (board || board.error().message() != general.error().message())) {
    return ::testing::AssertionFailure() << "from_json's error is not the general reader's";
  }
  return ::testing::AssertionSuccess();
}

std::string small_board_text() {
  Board b;
  metal(b, 0, 0, kEast);
  metal(b, 1, 0, EW);
  bridge(b, 1, 0, NS);
  metal(b, 2, 0, kWest);
  silicon(b, SiliconKind::N, 3, 0, EW);
  silicon(b, SiliconKind::P, 3, 0, NS);
  port(b, -5, -7, PortKind::Clock, "CLK");
  EXPECT_TRUE(b.set_port({0, 0}, Port{PortKind::Input, "A", true, 16}).has_value());
  return to_json(b);
}

// What the board writer produces takes the fast way, with the same result.
TEST(BoardJsonFastReadTest, ReadsWhatTheWriterWrites) {
  for (const std::string& text : {small_board_text(), to_json(Board{}), to_json(generate_board({2'000, true})),
                                  to_json(generate_board({500, false}))}) {
    ASSERT_TRUE(read_board_document_fast(text).has_value()) << text.substr(0, 200);
    EXPECT_TRUE(agrees_with_the_general_reader(text));
  }
}

// Text of the common form, and text just outside it, valid or not: the fast reader takes
// only what it reads exactly as the general reader does.
TEST(BoardJsonFastReadTest, NearMissesAgreeWithTheGeneralReader) {
  struct Case {
    std::string text;
    bool fast;  // whether the fast reader takes it
  };
  const std::string cell = R"({"x": 0, "y": 0, "metal": {"connections": ["east"]}})";
  auto doc = [](std::string_view cells) {
    return std::string(R"({"version": 1, "cells": [)") + std::string(cells) + "]}";
  };
  const Case cases[] = {
      {doc(cell), true},
      {" \t\r\n" + doc(cell) + " \n", true},
      {R"({"cells": [], "version": 1})", true},
      {R"({"version": 2, "cells": []})", true},  // read; the version is refused afterwards
      {doc(R"({"y": -2147483648, "x": 2147483647})"), true},
      {doc(R"({"x": 0, "y": 0, "metal": null, "via": false, "port": null})"), true},
      {doc(R"({"x": 0, "y": 0, "port": {"label": "", "kind": "clock", "clock_period_ticks": 4294967295}})"), true},
      {doc(R"({"x": 0, "y": 0, "silicon_primary": {"connections": [], "kind": "p"}})"), true},
      {doc(R"({"x": 0, "y": 0, "metal": {"connections": ["east", "east", "north"]}})"), true},
      // Left to the general reader.
      {doc(R"({"x": -0, "y": 0})"), false},
      {doc(R"({"x": 01, "y": 0})"), false},
      {doc(R"({"x": 1.5, "y": 0})"), false},
      {doc(R"({"x": 1e2, "y": 0})"), false},
      {doc(R"({"x": - 1, "y": 0})"), false},
      {doc(R"({"x": 2147483648, "y": 0})"), false},
      {doc(R"({"x": -2147483649, "y": 0})"), false},
      {doc(R"({"x": 99999999999999999999999, "y": 0})"), false},
      {R"({"version": 4294967296, "cells": []})", false},
      {R"({"version": -1, "cells": []})", false},
      {doc(R"({"x": 0, "x": 0, "y": 0})"), false},
      {doc(R"({"x": 0, "y": 0, "z": 0})"), false},
      {R"({"version": 1, "cells": [], "note": "x"})", false},
      {doc(R"({"x": 0})"), false},
      {doc(R"([0, 0])"), false},
      {R"([1, []])", false},
      {doc(R"({"x": 0, "y": 0, "port": {"kind": "input", "label": "a\"b"}})"), false},
      {doc(R"({"x": 0, "y": 0, "port": {"kind": "input", "label": "\u0041"}})"), false},
      {doc("{\"x\": 0, \"y\": 0, \"port\": {\"kind\": \"input\", \"label\": \"\xc3\xa9\"}}"), false},
      {doc("{\"x\": 0, \"y\": 0, \"port\": {\"kind\": \"input\", \"label\": \"\xff\"}}"), false},
      {doc("{\"x\": 0, \"y\": 0, \"port\": {\"kind\": \"input\", \"label\": \"a\tb\"}}"), false},
      {doc(R"({"x": 0, "y": 0, "port": {"kind": "input"}})"), false},
      {doc(R"({"x": 0, "y": 0, "metal": {"connections": ["up"]}})"), false},
      {doc(R"({"x": 0, "y": 0, "via": 1})"), false},
      {doc(R"({"x": 0, "y": 0, "metal": {}})"), false},
      {doc(cell + ","), false},
      {R"({"version": 1, "cells": [],})", false},
      {doc(cell) + "x", false},
      {doc(cell) + std::string(1, '\0'), false},
      {"\xef\xbb\xbf" + doc(cell), false},
      {"", false},
      {"{", false},
      {doc(cell).substr(0, 30), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_board_document_fast(c.text).has_value(), c.fast) << c.text;
    EXPECT_TRUE(agrees_with_the_general_reader(c.text)) << c.text;
  }
}

// Random byte edits of a written board (KELVARI_JSON_DIFF_ROUNDS=N for a longer run).
TEST(BoardJsonFastReadTest, MutatedBoardsAgreeWithTheGeneralReader) {
  const char* value = std::getenv("KELVARI_JSON_DIFF_ROUNDS");
  const int rounds = value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 3000;
  const std::string original = small_board_text();
  const std::string alphabet = "{}[],:\" \n-0123456789.eE\\tfnul";
  std::mt19937 random(7);
  for (int round = 0; round < rounds; ++round) {
    std::string text = original;
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        case 1: text.erase(at, 1 + random() % 4); break;
        default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
      }
      if (text.empty()) text = "{";
    }
    ASSERT_TRUE(agrees_with_the_general_reader(text)) << "round " << round << ": " << text;
  }
}

}  // namespace
}  // namespace sim_core::board::testing
