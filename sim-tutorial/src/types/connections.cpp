/*
 * Folds direction words into one bit mask, where a repeated word changes nothing; with no words,
 * or any unknown one, the result is the default value that callers refuse through `valid`.
 */
#include "sim_tutorial/types/connections.h"

namespace sim_tutorial::types {

TutorialConnections TutorialConnections::from_directions(std::span<const std::string> words) {
  namespace cell = sim_core::cell;
  if (words.empty()) return {};
  TutorialConnections set{0, true};
  for (const std::string& word : words) {
    if (word == "east") {
      set.mask |= cell::kEast;
    } else if (word == "north") {
      set.mask |= cell::kNorth;
    } else if (word == "west") {
      set.mask |= cell::kWest;
    } else if (word == "south") {
      set.mask |= cell::kSouth;
    } else {
      return {};
    }
  }
  return set;
}

}  // namespace sim_tutorial::types
