#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim_core/expected.h"
#include "sim_netlist/netlist.h"
#include "sim_shell/platform/environment.h"

// Verilog synthesised by Yosys into the gates the layout builds. Yosys runs as a child
// process from an argument vector (never a shell), in a private temporary directory that
// is removed afterwards, with a time limit and its output captured.
namespace sim_shell::synth {

inline constexpr std::chrono::seconds kDefaultSynthTimeout{300};
// The variable that names the Yosys program, for a Yosys that is not on PATH.
inline constexpr std::string_view kYosysVariable = "KELVARI_YOSYS";
inline constexpr std::string_view kYosysNotFound = "yosys not found: install the yosys package, or set KELVARI_YOSYS";

struct SynthRequest {
  std::vector<std::filesystem::path> sources;
  std::string top;  // empty: Yosys picks the top module
  std::chrono::seconds timeout = kDefaultSynthTimeout;
};

struct SynthFailure {
  enum class Kind : uint8_t {
    NotFound = 0,  // no Yosys to run
    Io = 1,        // a source cannot be read, or the temporary directory cannot be made
    Refused = 2,   // Yosys refused the design, ran out of time, or its netlist was refused
  };
  Kind kind = Kind::Refused;
  std::string message;  // for Refused by Yosys: its own error lines
};

// The script every synthesis runs: the design flattened, flip-flops legalised to the
// plain edge and latch types, and the logic mapped by ABC onto the gate set the layout
// builds (every cell one switch network).
std::string synth_script(const std::string& top);

// A module name that may be written into the script: a plain Verilog identifier.
bool valid_top_name(const std::string& top);

sim_core::Expected<sim_netlist::Netlist, SynthFailure> synthesize(const SynthRequest& request,
                                                                  const platform::EnvLookup& env);

}  // namespace sim_shell::synth
