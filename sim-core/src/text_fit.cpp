#include "sim_core/text_fit.h"

#include <algorithm>
#include <utility>

namespace sim_core::text_fit {
namespace {

// Length in bytes of the UTF-8 sequence starting with `lead`; a stray byte counts as one.
size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The code point at `at` and its byte length (clipped to the text).
std::pair<char32_t, size_t> decode(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const size_t length = std::min(sequence_length(lead), text.size() - at);
  if (length == 1) return {lead, 1};
  char32_t cp = lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return {cp, length};
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

size_t char_count(std::string_view text) {
  size_t n = 0;
  for (size_t at = 0; at < text.size(); at += decode(text, at).second) ++n;
  return n;
}

// Byte offset of the `chars`-th character.
size_t byte_offset(std::string_view text, size_t chars) {
  size_t at = 0;
  for (size_t n = 0; n < chars && at < text.size(); ++n) at += decode(text, at).second;
  return at;
}

// The longest prefix of at most `limit` bytes that ends at a character boundary.
size_t boundary_at_or_before(std::string_view text, size_t limit) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t next = at + decode(text, at).second;
    if (next > limit) break;
    at = next;
  }
  return at;
}

// How many leading characters of `text` fit in `width`; at least one.
size_t longest_fitting_prefix(std::string_view text, float size, float width, TextMeasure measure) {
  const size_t count = char_count(text);
  const auto fits = [&](size_t chars) { return measure(text.substr(0, byte_offset(text, chars)), size) <= width; };
  // Doubling first, so each search measures prefixes about a line long, not the word.
  size_t low = 1;
  size_t high = 2;
  while (high < count && fits(high)) {
    low = high;
    high *= 2;
  }
  high = std::min(high, count);
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    if (fits(mid)) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t start = 0;
  bool in_word = false;
  for (size_t at = 0; at < line.size();) {
    const auto [cp, length] = decode(line, at);
    if (is_white_space(cp)) {
      if (in_word) words.push_back(line.substr(start, at - start));
      in_word = false;
    } else if (!in_word) {
      start = at;
      in_word = true;
    }
    at += length;
  }
  if (in_word) words.push_back(line.substr(start));
  return words;
}

std::vector<std::string_view> source_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  // The empty text is one empty source line; a final "\n" adds none.
  if (text.empty()) lines.emplace_back();
  return lines;
}

std::string_view trimmed(std::string_view text) {
  size_t first = 0;
  while (first < text.size()) {
    const auto [cp, length] = decode(text, first);
    if (!is_white_space(cp)) break;
    first += length;
  }
  size_t last = first;
  for (size_t at = first; at < text.size();) {
    const auto [cp, length] = decode(text, at);
    at += length;
    if (!is_white_space(cp)) last = at;
  }
  return text.substr(first, last - first);
}

}  // namespace

float monospace_text_width(std::string_view text, float size) {
  return static_cast<float>(char_count(trimmed(text))) * kMonospaceAdvance * size;
}

std::string shown_text(std::string_view text) {
  if (text.size() <= kMaxShownTextBytes) return std::string(text);
  std::string shown(text.substr(0, boundary_at_or_before(text, kMaxShownTextBytes)));
  shown += kEllipsis;
  return shown;
}

std::vector<std::string> wrap_to_width(std::string_view text, float size, float width, TextMeasure measure) {
  std::vector<std::string> lines;
  for (std::string_view source : source_lines(text)) {
    std::string current;
    for (std::string_view word : split_words(source)) {
      if (!current.empty()) {
        std::string candidate = current;
        candidate += ' ';
        candidate += word;
        if (measure(candidate, size) <= width) {
          current = std::move(candidate);
        } else {
          lines.push_back(std::move(current));
          current = std::string(word);
        }
        continue;
      }
      // Only a word that begins a line is broken: into lines of the most characters that
      // fit (at least one each), so that no line is wider than the panel.
      current = std::string(word);
      while (char_count(current) > 1 && measure(current, size) > width) {
        const size_t cut = byte_offset(current, longest_fitting_prefix(current, size, width, measure));
        lines.push_back(current.substr(0, cut));
        current.erase(0, cut);
      }
    }
    if (!current.empty()) {
      lines.push_back(std::move(current));
    } else if (source.empty()) {
      lines.emplace_back();
    }
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

std::string fit_to_width(std::string_view text, float size, float width, TextMeasure measure) {
  const std::string shown = shown_text(text);
  if (measure(shown, size) <= width) return shown;
  // The longest run of whole characters that fits with the ellipsis after it.
  size_t low = 0;
  size_t high = char_count(shown);
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    std::string candidate = shown.substr(0, byte_offset(shown, mid));
    candidate += kEllipsis;
    if (measure(candidate, size) <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  std::string fitted = shown.substr(0, byte_offset(shown, low));
  fitted += kEllipsis;
  return fitted;
}

}  // namespace sim_core::text_fit
