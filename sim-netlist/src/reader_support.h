#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim_netlist/readers.h"

// What the readers share: the refusal that lists unsupported types, and the last steps
// of a text format (outputs named after the gates that drive them, then the checks).
namespace sim_netlist {

inline NetlistError unsupported_types_error(const std::string& source, size_t line, const std::string& what,
                                            const std::set<std::string>& types) {
  std::string list;
  for (const std::string& name : types) list += (list.empty() ? "" : ", ") + name;
  return NetlistError{located(source, line, "unsupported " + what + " types: " + list), {types.begin(), types.end()}};
}

// `outputs`: each output's name and the line naming it.
inline NetlistResult finish_netlist(NetlistBuilder& builder,
                                    const std::vector<std::pair<std::string, size_t>>& outputs) {
  for (const auto& [name, line] : outputs) {
    const std::optional<NetId> net = builder.find(name);
    if (!net) {
      return sim_core::Unexpected{
          NetlistError{located(builder.netlist().source, line, "output \"" + name + "\" has no driver"), {}}};
    }
    builder.netlist().outputs.push_back({name, *net});
  }
  Netlist netlist = builder.take();
  if (auto error = check_drivers(netlist)) return sim_core::Unexpected{std::move(*error)};
  return netlist;
}

}  // namespace sim_netlist
