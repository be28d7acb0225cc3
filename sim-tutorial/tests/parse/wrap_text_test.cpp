#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_tutorial/parse/script.h"

namespace sim_tutorial::parse {
namespace {

struct WrapCase {
  const char* text;
  std::size_t max_len;
  std::vector<std::string> lines;
};

TEST(WrapText, GreedyLinesOfWholeWords) {
  const std::vector<WrapCase> cases = {
      {"ab cd efghijklmno p", 10, {"ab cd", "efghijklmno", "p"}},
      {"  ab \t\n cd  ", 10, {"ab cd"}},
      {"ab cd", 5, {"ab cd"}},
      {"ab cd", 4, {"ab", "cd"}},
      {"abcdef", 3, {"abcdef"}},
      {"a b c d", 1, {"a", "b", "c", "d"}},
      {"", 10, {}},
      {" \t\r\n", 10, {}},
      // Lengths count bytes: each "é" is two.
      {"\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9", 8, {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}},
      {"\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9", 9, {"\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9"}},
      // No-break space, ideographic space and line separator are white space too.
      {"ab\xC2\xA0"
       "cd\xE3\x80\x80"
       "ef\xE2\x80\xA8gh",
       2,
       {"ab", "cd", "ef", "gh"}},
      // A lone continuation byte or a cut sequence is part of a word.
      {"a\x80 b\xC2", 10, {"a\x80 b\xC2"}},
  };
  for (const WrapCase& c : cases)
    EXPECT_EQ(wrap_text(c.text, c.max_len), c.lines) << '"' << c.text << "\" " << c.max_len;
}

}  // namespace
}  // namespace sim_tutorial::parse
