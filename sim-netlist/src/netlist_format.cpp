/*
 * Picks a netlist format by name or path ending and hands the text to the matching reader.
 */
#include "sim_netlist/readers.h"

namespace sim_netlist {

std::optional<NetlistFormat> netlist_format_named(std::string_view name) {
  for (const NetlistFormatName& f : kNetlistFormats) {
    if (f.name == name) return f.format;
  }
  return std::nullopt;
}

// The comparison is case-sensitive, and the first entry in the table whose extension ends the path
// wins.
std::optional<NetlistFormat> netlist_format_for_path(std::string_view path) {
  for (const NetlistFormatName& f : kNetlistFormats) {
    if (path.size() >= f.extension.size() && path.substr(path.size() - f.extension.size()) == f.extension) {
      return f.format;
    }
  }
  return std::nullopt;
}

NetlistResult read_netlist(NetlistFormat format, std::string_view text, const std::string& source,
                           const std::string& top) {
  switch (format) {
    case NetlistFormat::YosysJson: return read_yosys_json(text, source, top);
    case NetlistFormat::Blif: return read_blif(text, source, top);
    case NetlistFormat::Bench: return read_bench(text, source);
  }
  // Reached only by a value outside the enumerators handled above.
  return read_bench(text, source);
}

}  // namespace sim_netlist
