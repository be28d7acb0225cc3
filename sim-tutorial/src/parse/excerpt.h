#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sim_tutorial::parse {

// Script text quoted in an error message is cut after this many bytes (and "..." added),
// so one enormous line cannot turn into an enormous log line.
inline constexpr std::size_t kMaxQuotedBytes = 200;

inline std::string excerpt(std::string_view text) {
  if (text.size() <= kMaxQuotedBytes) return std::string(text);
  std::size_t cut = kMaxQuotedBytes;
  // Never split a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

}  // namespace sim_tutorial::parse
