#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A puzzle lesson checks the learner's own board against a vectors table of its folder.
// The host runs the check (it owns the board and the simulation) and the lesson reads
// the verdict.
namespace sim_tutorial::types {

// The longest name a vectors table may have.
inline constexpr std::size_t kMaxTableNameBytes = 64;
// Whether `name` may name a vectors table of a lesson's folder (the file NAME.vectors):
// letters, digits, "_" and "-", so it never reaches outside the folder.
bool is_table_name(std::string_view name);

struct VectorsCheck {
  bool passed = false;
  // Why it failed: the first row that does not hold ("tick 34: Q expected 1, got 0"), or
  // why the table could not run at all; empty when it passed.
  std::string message;
  // The table itself could not be used (missing, unreadable, malformed, naming ports the
  // board lacks): the lesson's fault rather than the learner's, so it is also logged.
  bool table_broken = false;
  // The size and speed of the design checked: transistor cells, occupied cells, and the
  // most ticks an output took to answer a change of the inputs.
  uint64_t transistors = 0;
  uint64_t cells = 0;
  uint64_t response_ticks = 0;

  friend bool operator==(const VectorsCheck&, const VectorsCheck&) = default;
};

// The host's answer for the table `name` (the file name without ".vectors"), checked
// against a copy of the board on screen.
using VectorsChecker = std::function<VectorsCheck(std::string_view name)>;

// What `show_score` reported last: the design of a passing check.
struct LessonScore {
  uint64_t transistors = 0;
  uint64_t cells = 0;
  uint64_t response_ticks = 0;

  friend bool operator==(const LessonScore&, const LessonScore&) = default;
};

}  // namespace sim_tutorial::types
