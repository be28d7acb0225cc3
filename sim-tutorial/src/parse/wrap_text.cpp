/*
 * Greedy word wrap by byte count: white-space runs collapse to one space, and text without words
 * gives no lines.
 */
#include <string>
#include <string_view>
#include <vector>

#include "parse/white_space.h"
#include "sim_tutorial/parse/script.h"

namespace sim_tutorial::parse {

std::vector<std::string> wrap_text(std::string_view text, std::size_t max_len) {
  std::vector<std::string> lines;
  for (std::string_view word : split_white_space(text)) {
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= max_len) {
      lines.back().push_back(' ');
      lines.back().append(word);
    } else {
      // A word longer than `max_len` stays whole on its own line.
      lines.emplace_back(word);
    }
  }
  return lines;
}

}  // namespace sim_tutorial::parse
