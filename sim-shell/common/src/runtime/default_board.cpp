/*
 * Holds the example NAND board as JSON text and parses it on request. Input A enters at (0, 2) and
 * runs through metal and the via at (0, 1) to its gate at (0, 0); B does the same one column to
 * the right. The net they switch leaves at (2, 0), runs along row 1 and comes down at (5, 1) to
 * gate the P channel at (5, 0), which feeds OUT at (7, 0). Tests compare the text, its cell order
 * and some coordinates exactly, so a change to the literal reaches them too.
 */
#include "sim_shell/runtime/default_board.h"

#include "sim_core/board/json.h"
#include "sim_core/fatal.h"

namespace sim_shell::runtime {
namespace {

// Two N channels in series from VCC (gates A and B) pull the middle net high; that net
// gates the P channel from the second VCC to OUT, so OUT is high unless both inputs are on.
// The metal east bit of (-1, 0) has no partner in (0, 0) and joins nothing.
constexpr std::string_view kDefaultBoardJson = R"json(
{
  "version": 1,
  "cells": [
    {
      "x": -2,
      "y": 0,
      "metal": {
        "connections": [
          "east"
        ]
      },
      "port": {
        "kind": "power_high",
        "label": "VCC"
      }
    },
    {
      "x": -1,
      "y": 0,
      "metal": {
        "connections": [
          "east",
          "west"
        ]
      },
      "silicon_primary": {
        "kind": "n",
        "connections": [
          "east"
        ]
      },
      "via": true
    },
    {
      "x": 0,
      "y": 0,
      "silicon_primary": {
        "kind": "n",
        "connections": [
          "east",
          "west"
        ]
      },
      "silicon_overlay": {
        "kind": "p",
        "connections": [
          "north"
        ]
      }
    },
    {
      "x": 1,
      "y": 0,
      "silicon_primary": {
        "kind": "n",
        "connections": [
          "east",
          "west"
        ]
      },
      "silicon_overlay": {
        "kind": "p",
        "connections": [
          "north"
        ]
      }
    },
    {
      "x": 2,
      "y": 0,
      "metal": {
        "connections": [
          "north"
        ]
      },
      "silicon_primary": {
        "kind": "n",
        "connections": [
          "west"
        ]
      },
      "via": true
    },
    {
      "x": 3,
      "y": 0,
      "metal": {
        "connections": [
          "east"
        ]
      },
      "port": {
        "kind": "power_high",
        "label": "VCC"
      }
    },
    {
      "x": 4,
      "y": 0,
      "metal": {
        "connections": [
          "west"
        ]
      },
      "silicon_primary": {
        "kind": "p",
        "connections": [
          "east"
        ]
      },
      "via": true
    },
    {
      "x": 5,
      "y": 0,
      "silicon_primary": {
        "kind": "p",
        "connections": [
          "east",
          "west"
        ]
      },
      "silicon_overlay": {
        "kind": "n",
        "connections": [
          "north"
        ]
      }
    },
    {
      "x": 6,
      "y": 0,
      "metal": {
        "connections": [
          "east"
        ]
      },
      "silicon_primary": {
        "kind": "p",
        "connections": [
          "west"
        ]
      },
      "via": true
    },
    {
      "x": 7,
      "y": 0,
      "metal": {
        "connections": [
          "west"
        ]
      },
      "port": {
        "kind": "output",
        "label": "OUT"
      }
    },
    {
      "x": 0,
      "y": 1,
      "metal": {
        "connections": [
          "north"
        ]
      },
      "silicon_primary": {
        "kind": "p",
        "connections": [
          "south"
        ]
      },
      "via": true
    },
    {
      "x": 1,
      "y": 1,
      "metal": {
        "connections": [
          "north"
        ]
      },
      "silicon_primary": {
        "kind": "p",
        "connections": [
          "south"
        ]
      },
      "via": true
    },
    {
      "x": 2,
      "y": 1,
      "metal": {
        "connections": [
          "east",
          "south"
        ]
      }
    },
    {
      "x": 3,
      "y": 1,
      "metal": {
        "connections": [
          "east",
          "west"
        ]
      }
    },
    {
      "x": 4,
      "y": 1,
      "metal": {
        "connections": [
          "east",
          "west"
        ]
      }
    },
    {
      "x": 5,
      "y": 1,
      "metal": {
        "connections": [
          "west"
        ]
      },
      "silicon_primary": {
        "kind": "n",
        "connections": [
          "south"
        ]
      },
      "via": true
    },
    {
      "x": 0,
      "y": 2,
      "metal": {
        "connections": [
          "south"
        ]
      },
      "port": {
        "kind": "input",
        "label": "A"
      }
    },
    {
      "x": 1,
      "y": 2,
      "metal": {
        "connections": [
          "south"
        ]
      },
      "port": {
        "kind": "input",
        "label": "B"
      }
    }
  ]
})json";

}  // namespace

// Returns a view that begins at the opening brace and ends at the closing one, with no line break
// after it. It points into the literal, which lives as long as the program, so callers may keep it
// without copying. The line break after the opening delimiter and the substr(1) belong together:
// if the literal began directly with the brace, the brace would be cut off and the text would no
// longer parse.
std::string_view default_board_json() {
  // The raw literal starts with a line break so the document can begin on its own line.
  return kDefaultBoardJson.substr(1);
}

// Parses the text anew on each call, so every caller gets a board of its own and can edit it
// without changing what the next caller receives. It goes through the same from_json as any other
// board text, so the literal has to satisfy that parser.
sim_core::board::Board default_board() {
  auto board = sim_core::board::from_json(default_board_json());
  // No input from outside can lead here, only an edit to the literal, which is why callers get a
  // plain Board and have no error to handle.
  if (!board) sim_core::fatal("embedded default board json must be valid");
  // The local result is not used again, so it can be given up as an rvalue.
  return std::move(board).value();
}

}  // namespace sim_shell::runtime
