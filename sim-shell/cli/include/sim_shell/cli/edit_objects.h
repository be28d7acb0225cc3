#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/expected.h"

namespace sim_shell::cli {

// Reads a JSON array of edit objects written in the board file's own words, e.g.
//   [{"op": "paint_metal", "steps": [{"x": 0, "y": 0, "connections": ["east"]}]},
//    {"op": "place_via", "x": 1, "y": 2}]
// (the full list of ops is in the command-line help). Strict: unknown ops and keys,
// missing keys, repeated keys, wrong types and integers out of range are refused with a
// message naming the element and key, e.g. "edits[1].steps[0].x: expected a signed
// 32-bit integer, got 3000000000".
sim_core::Expected<std::vector<sim_core::board::BoardEdit>, std::string> parse_edit_objects(std::string_view text);

}  // namespace sim_shell::cli
