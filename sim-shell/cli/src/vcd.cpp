/*
 * Writes the changing levels of named one-bit signals as a VCD text. A VcdWriter is used in a
 * fixed order: start writes the header and the first levels, sample adds what changed at a tick,
 * and finish marks the end time. start also fills last_, which sample compares against, so sample
 * must not come first. Names, codes and level vectors share one index.
 */
#include "sim_shell/cli/vcd.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace sim_shell::cli {
namespace {

constexpr char kFirstCodeChar = '!';
// The printable characters from '!' (33) to '~' (126) make 126 - 33 + 1 = 94 digits.
constexpr size_t kCodeChars = '~' - '!' + 1;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_plain_identifier(std::string_view name) {
  if (name.empty() || !(is_letter(name[0]) || name[0] == '_')) return false;
  for (char c : name) {
    if (!(is_letter(c) || is_digit(c) || c == '_' || c == '$')) return false;
  }
  return true;
}

}  // namespace

// Writes the index in base 94, lowest digit first: 0 gives "!", 93 gives "~" and 94 gives "!"
// followed by a double quote. The do loop runs once even for index 0, so no code is empty, and
// different indexes get different codes.
std::string vcd_identifier_code(size_t index) {
  std::string code;
  do {
    code += static_cast<char>(kFirstCodeChar + index % kCodeChars);
    index /= kCodeChars;
  } while (index > 0);
  return code;
}

std::string vcd_reference(std::string_view name) {
  if (name.empty()) return "_";
  if (is_plain_identifier(name)) return std::string(name);
  // A leading backslash marks an escaped name: "a[0]" becomes "\a_0_". Different names may end up
  // alike, but signals are told apart by their codes.
  std::string escaped = "\\";
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Readers end a name at white space and treat brackets and colons as a bit range.
    const bool kept = byte > 0x20 && byte < 0x7F && c != '[' && c != ']' && c != ':';
    escaped += kept ? c : '_';
  }
  return escaped;
}

std::string vcd_date_text(int64_t epoch_seconds) {
  const auto seconds = static_cast<std::time_t>(epoch_seconds);
  std::tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) return "unknown";
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0. The year is widened before the addition so that it
  // cannot overflow an int.
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d UTC", static_cast<long long>(utc.tm_year) + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

VcdWriter::VcdWriter(std::ostream& out, std::vector<std::string> names, std::string date, std::string version)
    : out_(out), names_(std::move(names)), date_(std::move(date)), version_(std::move(version)) {
  codes_.reserve(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) codes_.push_back(vcd_identifier_code(i));
}

void VcdWriter::start(const std::vector<uint8_t>& values) {
  out_ << "$date\n\t" << date_ << "\n$end\n"
       << "$version\n\t" << version_ << "\n$end\n"
       << "$timescale 1 ms $end\n"
       << "$scope module kelvari $end\n";
  for (size_t i = 0; i < names_.size(); ++i) {
    out_ << "$var wire 1 " << codes_[i] << ' ' << vcd_reference(names_[i]) << " $end\n";
  }
  out_ << "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
  for (size_t i = 0; i < codes_.size(); ++i) out_ << (values[i] ? '1' : '0') << codes_[i] << '\n';
  out_ << "$end\n";
  // Remembers the levels just dumped, so the first sample writes only differences from them.
  last_ = values;
  last_stamp_ = 0;
}

void VcdWriter::sample(uint64_t tick, const std::vector<uint8_t>& values) {
  bool stamped = false;
  for (size_t i = 0; i < codes_.size(); ++i) {
    if (values[i] == last_[i]) continue;
    // The time line is written at the first change, so a tick without changes adds nothing to the
    // file.
    if (!stamped) {
      stamp(tick);
      stamped = true;
    }
    out_ << (values[i] ? '1' : '0') << codes_[i] << '\n';
    last_[i] = values[i];
  }
}

void VcdWriter::finish(uint64_t last_tick) {
  // Stamps the end time unless the last time line already shows it. Without this a trace whose
  // signals settle early would seem to end at their last change.
  if (last_tick * kVcdUnitsPerTick != last_stamp_) stamp(last_tick);
}

void VcdWriter::stamp(uint64_t tick) {
  last_stamp_ = tick * kVcdUnitsPerTick;
  out_ << '#' << last_stamp_ << '\n';
}

}  // namespace sim_shell::cli
