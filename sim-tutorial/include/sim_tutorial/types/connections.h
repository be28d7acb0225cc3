#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sim_core/cell.h"

namespace sim_tutorial::types {

// A set of directions named by words in a lesson ("east", "north", "west", "south"), in
// the board's direction bits. One unknown word, or no word at all, makes the whole set
// invalid: a lesson that misspells a direction must not wait for the wrong trace.
struct TutorialConnections {
  sim_core::cell::Connections mask = 0;
  bool valid = false;

  static TutorialConnections from_directions(std::span<const std::string> words);

  friend constexpr bool operator==(const TutorialConnections&, const TutorialConnections&) = default;
};

}  // namespace sim_tutorial::types
