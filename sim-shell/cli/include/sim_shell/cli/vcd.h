#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sim_shell::cli {

// Time units of the dump per simulation tick: the dump counts milliseconds, and a tick
// is 50 ms. Dump timescales may only be 1, 10 or 100 of a unit, so "50 ms" itself cannot
// be the unit.
inline constexpr uint64_t kVcdUnitsPerTick = 50;

// The short code that names signal `index` in the value changes: printable ASCII from
// '!' to '~', least significant digit first ("!", "\"", ..., "~", "!\"", ...).
std::string vcd_identifier_code(size_t index);

// A signal name as a dump reference: a plain identifier stays as it is; anything else
// becomes an escaped identifier (a leading backslash), with the characters readers split
// on (white space, control and non-ASCII bytes, brackets and colons) replaced by '_'.
std::string vcd_reference(std::string_view name);

// "2026-12-15 04:51:03 UTC": seconds since 1970 as a UTC date, the same in every locale.
std::string vcd_date_text(int64_t epoch_seconds);

// Writes one module of 1-bit wires as a Value Change Dump: the header and initial values
// at time 0, then a time stamp and the changed values only for ticks where something
// changed, then a closing time stamp so viewers show the whole run.
class VcdWriter {
 public:
  VcdWriter(std::ostream& out, std::vector<std::string> names, std::string date, std::string version);

  // Header, definitions and the values at tick 0.
  void start(const std::vector<uint8_t>& values);
  // The values after `tick` (greater than every tick before); writes only changes.
  void sample(uint64_t tick, const std::vector<uint8_t>& values);
  // The closing time stamp for a run of `last_tick` ticks.
  void finish(uint64_t last_tick);

 private:
  void stamp(uint64_t tick);

  std::ostream& out_;
  std::vector<std::string> names_;
  std::vector<std::string> codes_;
  std::string date_;
  std::string version_;
  std::vector<uint8_t> last_;
  uint64_t last_stamp_ = 0;
};

}  // namespace sim_shell::cli
