/*
 * Maps Yosys gate cell names to gate kinds and pin names. A reader finds the entry with
 * yosys_cell(), then visits the first input_count() pins in order and the output pin.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "sim_netlist/netlist.h"

// Yosys's internal gate cells, as `write_json` and `write_blif -gates` name them and
// their pins: inputs in the order of the gate kind, then the output.
namespace sim_netlist {

struct YosysCell {
  std::string_view type;
  GateKind kind;
  std::array<std::string_view, 4> inputs;  // empty names pad the list
  std::string_view output;
};

// Pin order is the input numbering that gate_function() uses: S comes third in $_MUX_ because
// input 2 selects there. Reordering pins would change the logic without any error.
inline constexpr YosysCell kYosysCells[] = {
    {"$_BUF_", GateKind::Buf, {"A"}, "Y"},
    {"$_NOT_", GateKind::Not, {"A"}, "Y"},
    {"$_AND_", GateKind::And, {"A", "B"}, "Y"},
    {"$_NAND_", GateKind::Nand, {"A", "B"}, "Y"},
    {"$_OR_", GateKind::Or, {"A", "B"}, "Y"},
    {"$_NOR_", GateKind::Nor, {"A", "B"}, "Y"},
    {"$_XOR_", GateKind::Xor, {"A", "B"}, "Y"},
    {"$_XNOR_", GateKind::Xnor, {"A", "B"}, "Y"},
    {"$_ANDNOT_", GateKind::AndNot, {"A", "B"}, "Y"},
    {"$_ORNOT_", GateKind::OrNot, {"A", "B"}, "Y"},
    {"$_MUX_", GateKind::Mux, {"A", "B", "S"}, "Y"},
    {"$_AOI3_", GateKind::Aoi3, {"A", "B", "C"}, "Y"},
    {"$_OAI3_", GateKind::Oai3, {"A", "B", "C"}, "Y"},
    {"$_AOI4_", GateKind::Aoi4, {"A", "B", "C", "D"}, "Y"},
    {"$_OAI4_", GateKind::Oai4, {"A", "B", "C", "D"}, "Y"},
    {"$_DFF_P_", GateKind::DffP, {"D", "C"}, "Q"},
    {"$_DFF_N_", GateKind::DffN, {"D", "C"}, "Q"},
    {"$_DLATCH_P_", GateKind::DlatchP, {"D", "E"}, "Q"},
    {"$_DLATCH_N_", GateKind::DlatchN, {"D", "E"}, "Q"},
};

// Returns a pointer into the static table, so it stays valid, or nullptr for a type not listed.
inline const YosysCell* yosys_cell(std::string_view type) {
  for (const YosysCell& cell : kYosysCells) {
    if (cell.type == type) return &cell;
  }
  return nullptr;
}

// Counts up to the first empty name or the end of the array: {"A", "B"} gives 2, and four names
// give 4.
inline size_t input_count(const YosysCell& cell) {
  size_t n = 0;
  while (n < cell.inputs.size() && !cell.inputs[n].empty()) ++n;
  return n;
}

}  // namespace sim_netlist
