#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim_core/expected.h"
#include "sim_netlist/layout.h"
#include "sim_netlist/readers.h"

// kelvari-cli layout (and the layout half of synth): a netlist laid out as a board.
namespace sim_shell::cli {

struct LayoutArgs {
  std::vector<std::string> sources;  // layout: one netlist; synth: the Verilog files
  std::optional<sim_netlist::NetlistFormat> format;
  std::string top;
  sim_netlist::LayoutOptions options;
  std::optional<size_t> check_vectors;
  std::string output_path;                // empty: standard output
  std::optional<double> timeout_seconds;  // synth only
};

// Parses the arguments shared by layout and synth; `synth` accepts several sources and
// --timeout, layout exactly one source and --format. The failure is the usage message.
sim_core::Expected<LayoutArgs, std::string> parse_layout_args(const std::vector<std::string>& args, bool synth);

// Lays out a netlist read already, checks it when asked, writes the board and prints the
// summary line. Returns the exit status.
int lay_out_and_write(const sim_netlist::Netlist& netlist, const LayoutArgs& args, std::ostream& out,
                      std::ostream& err);

int run_layout(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace sim_shell::cli
