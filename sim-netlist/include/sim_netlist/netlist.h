#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A gate-level netlist as the readers produce it: named nets, gates over them, and the
// design's input and output bits in the order the design lists them.
namespace sim_netlist {

using NetId = uint32_t;

// The gate kinds the layout builds. Inputs are in the order of the table below; the
// reader of each format maps its own pin names onto it.
enum class GateKind : uint8_t {
  Const0 = 0,
  Const1 = 1,
  Buf = 2,
  Not = 3,
  And = 4,       // any number of inputs from 2
  Nand = 5,      // any number of inputs from 2
  Or = 6,        // any number of inputs from 2
  Nor = 7,       // any number of inputs from 2
  Xor = 8,       // any number of inputs from 2
  Xnor = 9,      // any number of inputs from 2
  AndNot = 10,   // A & !B
  OrNot = 11,    // A | !B
  Mux = 12,      // S ? B : A, inputs A, B, S
  Aoi3 = 13,     // !((A & B) | C)
  Oai3 = 14,     // !((A | B) & C)
  Aoi4 = 15,     // !((A & B) | (C & D))
  Oai4 = 16,     // !((A | B) & (C | D))
  DffP = 17,     // Q takes D at the rising edge of C; inputs D, C
  DffN = 18,     // Q takes D at the falling edge of C; inputs D, C
  DlatchP = 19,  // Q follows D while E is high; inputs D, E
  DlatchN = 20,  // Q follows D while E is low; inputs D, E
};

struct GateKindInfo {
  GateKind kind;
  std::string_view name;  // as messages and the summary name it
  uint8_t min_inputs;
  uint8_t max_inputs;
  bool sequential;
};

// One row per kind, in numeric order.
inline constexpr GateKindInfo kGateKinds[] = {
    {GateKind::Const0, "const0", 0, 0, false},   {GateKind::Const1, "const1", 0, 0, false},
    {GateKind::Buf, "buf", 1, 1, false},         {GateKind::Not, "not", 1, 1, false},
    {GateKind::And, "and", 2, 16, false},        {GateKind::Nand, "nand", 2, 16, false},
    {GateKind::Or, "or", 2, 16, false},          {GateKind::Nor, "nor", 2, 16, false},
    {GateKind::Xor, "xor", 2, 16, false},        {GateKind::Xnor, "xnor", 2, 16, false},
    {GateKind::AndNot, "andnot", 2, 2, false},   {GateKind::OrNot, "ornot", 2, 2, false},
    {GateKind::Mux, "mux", 3, 3, false},         {GateKind::Aoi3, "aoi3", 3, 3, false},
    {GateKind::Oai3, "oai3", 3, 3, false},       {GateKind::Aoi4, "aoi4", 4, 4, false},
    {GateKind::Oai4, "oai4", 4, 4, false},       {GateKind::DffP, "dff_p", 2, 2, true},
    {GateKind::DffN, "dff_n", 2, 2, true},       {GateKind::DlatchP, "dlatch_p", 2, 2, true},
    {GateKind::DlatchN, "dlatch_n", 2, 2, true},
};

const GateKindInfo& gate_kind_info(GateKind kind);

struct Gate {
  GateKind kind = GateKind::Buf;
  std::vector<NetId> inputs;
  NetId output = 0;
  size_t line = 0;  // where the reader found it, for messages
};

// A bit of the design's interface: the port label it becomes and its net.
struct PortBit {
  std::string label;
  NetId net = 0;
};

struct Netlist {
  std::string source;  // the file name messages start with
  std::vector<std::string> net_names;
  std::vector<PortBit> inputs;
  std::vector<PortBit> outputs;
  std::vector<Gate> gates;

  size_t flip_flop_count() const;
};

// What every reader refuses to go beyond: larger files and designs are refused, never
// half read.
inline constexpr size_t kMaxNetlistBytes = size_t{64} << 20;
inline constexpr size_t kMaxNetlistGates = 1'000'000;

// "FILE:LINE: what is wrong" (LINE 0 leaves it out), and the cell types the reader met but
// cannot build, by name.
struct NetlistError {
  std::string message;
  std::vector<std::string> unsupported_types;
};

// Collects nets by name while a reader goes through a file.
class NetlistBuilder {
 public:
  explicit NetlistBuilder(std::string source) { netlist_.source = std::move(source); }

  NetId net(std::string_view name);
  std::optional<NetId> find(std::string_view name) const;
  Netlist& netlist() { return netlist_; }
  Netlist take() { return std::move(netlist_); }

 private:
  Netlist netlist_;
  std::unordered_map<std::string, NetId> by_name_;
};

// The final checks every reader runs: every net used has exactly one driver (an input
// bit or a gate), and the gate count is in bounds.
std::optional<NetlistError> check_drivers(const Netlist& netlist);

std::string located(const std::string& source, size_t line, const std::string& what);

}  // namespace sim_netlist
