/*
 * Finds white space in UTF-8 text, ASCII or wider, and builds trimming and word splitting on it.
 * Lengths are in bytes, with 0 meaning no white space at that place. Results are views into the
 * caller's text, so that text must outlive them, and offsets can be had by subtracting data()
 * pointers.
 */
#include "parse/white_space.h"

#include <cstdint>

namespace sim_tutorial::parse {

namespace {

bool is_white_space_code_point(uint32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::size_t wide_white_space_length(std::string_view text, std::size_t pos) {
  // Goes through unsigned char, as a plain char may be negative and would spoil the comparisons
  // with byte values.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  // Every non-ASCII white-space character takes two or three bytes.
  std::size_t length = 0;
  uint32_t c = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else {
    return 0;
  }
  // A character cut off by the end of the text is not white space.
  if (pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E3 80 80 starts with 3 and becomes 0x3000, so the
    // result is 3.
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  return is_white_space_code_point(c) ? length : 0;
}

std::size_t white_space_length_before(std::string_view text, std::size_t end) {
  if (end == 0) return 0;
  if (static_cast<unsigned char>(text[end - 1]) < 0x80) return white_space_length(text, end - 1);
  // The last character starts at the nearest lead byte, at most three bytes back.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  // The character found must end exactly at `end`; otherwise the bytes stepped over do not form
  // one white-space character.
  return white_space_length(text, start) == end - start ? end - start : 0;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t n = white_space_length(text, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = text.size();
  // Stopping at begin keeps the two scans from crossing; text made only of white space gives an
  // empty view.
  while (end > begin) {
    const std::size_t n = white_space_length_before(text, end);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t word_begin = std::string_view::npos;
  while (pos < text.size()) {
    const std::size_t n = white_space_length(text, pos);
    if (n == 0) {
      // Marks the start of a word at its first byte; npos means no word is open, so runs of white
      // space yield no empty words.
      if (word_begin == std::string_view::npos) word_begin = pos;
      ++pos;
      continue;
    }
    if (word_begin != std::string_view::npos) {
      words.push_back(text.substr(word_begin, pos - word_begin));
      word_begin = std::string_view::npos;
    }
    pos += n;
  }
  // A word that reaches the end of the text has no white space after it to close it.
  if (word_begin != std::string_view::npos) words.push_back(text.substr(word_begin));
  return words;
}

}  // namespace sim_tutorial::parse
