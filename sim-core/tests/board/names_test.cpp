/*
 * Checks the conversions between board enum values and their text names, in both directions, and
 * the name lists put into messages. Each pair in a table is run from value to name and back again,
 * so the two lookups cannot drift apart unnoticed. Lookups by name return an optional, and text
 * that matches no name must give nullopt rather than a nearest match.
 */
#include "sim_core/board/names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace sim_core::board {
namespace {

TEST(BoardNamesTest, EveryValueHasOneNameThatReadsBack) {
  const std::pair<Direction, std::string_view> directions[] = {
      {Direction::East, "east"}, {Direction::North, "north"}, {Direction::West, "west"}, {Direction::South, "south"}};
  for (const auto& [direction, name] : directions) {
    EXPECT_EQ(direction_name(direction), name);
    EXPECT_EQ(direction_named(name), direction) << name;
  }
  const std::pair<SiliconKind, std::string_view> silicon_kinds[] = {{SiliconKind::N, "n"}, {SiliconKind::P, "p"}};
  for (const auto& [kind, name] : silicon_kinds) {
    EXPECT_EQ(silicon_kind_name(kind), name);
    EXPECT_EQ(silicon_kind_named(name), kind) << name;
  }
  const std::pair<PortKind, std::string_view> port_kinds[] = {{PortKind::Input, "input"},
                                                              {PortKind::Output, "output"},
                                                              {PortKind::Clock, "clock"},
                                                              {PortKind::PowerHigh, "power_high"}};
  for (const auto& [kind, name] : port_kinds) {
    EXPECT_EQ(port_kind_name(kind), name);
    EXPECT_EQ(port_kind_named(name), kind) << name;
  }
}

TEST(BoardNamesTest, OnlyTheExactSpellingNamesAValue) {
  // Covers wrong case, stray spaces on either side, a mere prefix, empty text and an unknown word;
  // a lookup that trimmed or folded case would fail here.
  for (const std::string_view text : {"East", "EAST", " east", "east ", "e", "", "up"}) {
    EXPECT_EQ(direction_named(text), std::nullopt) << text;
  }
  for (const std::string_view text : {"N", "P", "nmos", ""}) EXPECT_EQ(silicon_kind_named(text), std::nullopt) << text;
  for (const std::string_view text : {"Input", "power-high", "powerhigh", "vcc"}) {
    EXPECT_EQ(port_kind_named(text), std::nullopt) << text;
  }
  // A name with a NUL byte after it is another text, not the name.
  EXPECT_EQ(port_kind_named(std::string_view("clock\0", 6)), std::nullopt);
}

TEST(BoardNamesTest, MessagesListTheNamesInOrder) {
  // The last name is joined by "or" with no comma before it, so the two-name list below has no
  // comma at all.
  EXPECT_EQ(quoted_name_list(kDirectionNames), R"("east", "north", "west" or "south")");
  EXPECT_EQ(quoted_name_list(kSiliconKindNames), R"("n" or "p")");
  EXPECT_EQ(quoted_name_list(kPortKindNames), R"("input", "output", "clock" or "power_high")");
}

}  // namespace
}  // namespace sim_core::board
