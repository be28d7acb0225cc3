/*
 * Turns direction words into a bit mask; an empty list or one unknown word yields the default set
 * instead, so a partly built mask is not returned.
 */
#include "sim_tutorial/types/connections.h"

#include "sim_core/board/names.h"

namespace sim_tutorial::types {

TutorialConnections TutorialConnections::from_directions(std::span<const std::string> words) {
  if (words.empty()) return {};
  TutorialConnections set{0, true};
  for (const std::string& word : words) {
    // Lessons spell directions as board files do.
    const auto direction = sim_core::board::direction_named(word);
    if (!direction) return {};
    set.mask |= sim_core::cell::bit_of(*direction);
  }
  return set;
}

}  // namespace sim_tutorial::types
