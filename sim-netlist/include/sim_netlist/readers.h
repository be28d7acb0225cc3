#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim_core/expected.h"
#include "sim_netlist/netlist.h"

// The netlist readers. Each takes the whole text of a file (`source` names it in
// messages), refuses more than kMaxNetlistBytes or kMaxNetlistGates, and never trusts its
// input: every failure is a NetlistError, never a crash.
namespace sim_netlist {

enum class NetlistFormat : uint8_t { YosysJson = 0, Blif = 1, Bench = 2 };

struct NetlistFormatName {
  NetlistFormat format;
  std::string_view name;       // the word of --format
  std::string_view extension;  // the file name ending it is guessed from
};

inline constexpr NetlistFormatName kNetlistFormats[] = {
    {NetlistFormat::YosysJson, "yosys-json", ".json"},
    {NetlistFormat::Blif, "blif", ".blif"},
    {NetlistFormat::Bench, "bench", ".bench"},
};

std::optional<NetlistFormat> netlist_format_named(std::string_view name);
// By the file name's ending; absent when it has none of the known ones.
std::optional<NetlistFormat> netlist_format_for_path(std::string_view path);

using NetlistResult = sim_core::Expected<Netlist, NetlistError>;

// ISCAS .bench: INPUT(x), OUTPUT(x), x = KIND(a, b, ...) with AND NAND OR NOR NOT BUFF
// XOR XNOR and DFF (whose clock is the implicit input "CLK").
NetlistResult read_bench(std::string_view text, const std::string& source);
// BLIF as `write_blif -gates` writes it; `top` chooses the model (default: the first).
NetlistResult read_blif(std::string_view text, const std::string& source, const std::string& top = {});
// `write_json` of a flattened design; `top` chooses the module (default: the one with the
// "top" attribute, else the only one).
NetlistResult read_yosys_json(std::string_view text, const std::string& source, const std::string& top = {});

NetlistResult read_netlist(NetlistFormat format, std::string_view text, const std::string& source,
                           const std::string& top = {});

// The implicit clock input of .bench flip-flops.
inline constexpr std::string_view kBenchClockName = "CLK";

}  // namespace sim_netlist
