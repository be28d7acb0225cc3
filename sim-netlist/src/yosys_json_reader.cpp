/*
 * Turns a Yosys JSON netlist into a Netlist. The text is checked for size and nesting, parsed, and
 * one module is chosen; then bits get names, input ports become nets, cells become gates and
 * output ports are resolved. The bit-to-name map ties these steps together, because the builder
 * finds a net by its name. Input ports must therefore enter their names before any cell or output
 * asks for a net. The finished netlist passes check_drivers() before it is returned.
 */
#include <set>

#include <nlohmann/json.hpp>

#include "reader_support.h"
#include "sim_netlist/readers.h"
#include "yosys_cells.h"

namespace sim_netlist {
namespace {

using nlohmann::json;

// Yosys writes modules, cells and connections four levels deep; anything much deeper is
// not one of its files, and a deep nest would only exhaust the parser's stack.
constexpr int kMaxJsonDepth = 32;

// Tracks only brackets and strings, without parsing. Brackets inside a string do not count, and a
// backslash skips the next character so that an escaped quote does not end the string. A depth of
// 32 passes and 33 is refused.
bool too_deep(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// A one-bit name stays bare, whatever its offset. For a wider one, index 2 with offset 4 gives
// name[6].
std::string bit_label(const std::string& name, size_t width, size_t index, int64_t offset) {
  if (width == 1) return name;
  return name + "[" + std::to_string(static_cast<int64_t>(index) + offset) + "]";
}

}  // namespace

NetlistResult read_yosys_json(std::string_view text, const std::string& source, const std::string& top) {
  auto fail = [&](const std::string& what) { return sim_core::Unexpected{NetlistError{located(source, 0, what), {}}}; };
  if (text.size() > kMaxNetlistBytes) return fail("larger than " + std::to_string(kMaxNetlistBytes >> 20) + " MiB");
  if (too_deep(text)) return fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  // With exceptions turned off, bad input gives a discarded value instead of a throw. The depth
  // check has to come before this call, as it protects the parser's stack.
  const json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) return fail("not a JSON document");
  // Indexing a const json object with a missing key is undefined, so contains() goes before each
  // lookup, here and below.
  if (!doc.is_object() || !doc.contains("modules") || !doc["modules"].is_object()) {
    return fail("no \"modules\" object: not a Yosys write_json file");
  }
  const json& modules = doc["modules"];
  const json* module = nullptr;
  std::string module_name;
  if (!top.empty()) {
    if (!modules.contains(top)) return fail("no module named \"" + top + "\"");
    module = &modules[top];
    module_name = top;
  } else {
    for (const auto& [name, m] : modules.items()) {
      const json* attrs = m.is_object() && m.contains("attributes") ? &m["attributes"] : nullptr;
      if (attrs && attrs->is_object() && attrs->contains("top")) {
        // The attribute may be a string of binary digits, where a 1 anywhere means set, or a
        // nonzero integer. The loop does not stop at a match, so among several flagged modules the
        // last one visited is used.
        const json& flag = (*attrs)["top"];
        const bool set = (flag.is_string() && flag.get<std::string>().find('1') != std::string::npos) ||
                         (flag.is_number_integer() && flag.get<int64_t>() != 0);
        if (set) {
          module = &m;
          module_name = name;
        }
      }
    }
    // A lone module needs no attribute.
    if (module == nullptr && modules.size() == 1) {
      module = &modules.begin().value();
      module_name = modules.begin().key();
    }
    if (module == nullptr) return fail("no module has the \"top\" attribute: name one with --top");
  }
  if (!module->is_object()) return fail("module \"" + module_name + "\" is not an object");

  NetlistBuilder builder(source);
  // Yosys numbers bits from 2; "0", "1", "x" and "z" are constants.
  std::unordered_map<int64_t, std::string> bit_names;
  if (module->contains("netnames") && (*module)["netnames"].is_object()) {
    for (const auto& [name, entry] : (*module)["netnames"].items()) {
      if (!entry.is_object() || !entry.contains("bits") || !entry["bits"].is_array()) continue;
      const bool hidden = entry.contains("hide_name") && entry["hide_name"].is_number() && entry["hide_name"] != 0;
      const json& bits = entry["bits"];
      int64_t offset = 0;
      if (entry.contains("offset") && entry["offset"].is_number_integer()) offset = entry["offset"].get<int64_t>();
      for (size_t i = 0; i < bits.size(); ++i) {
        // Constant bits are strings and have no number to attach a name to.
        if (!bits[i].is_number_integer()) continue;
        const int64_t bit = bits[i].get<int64_t>();
        auto found = bit_names.find(bit);
        // The first name found for a bit stays, unless it starts with $ and a visible one turns
        // up. A bit named $abc$1 becomes sum when sum is visible, and a later total does not
        // replace that.
        if (found == bit_names.end() || (!hidden && found->second.front() == '$')) {
          bit_names[bit] = bit_label(name, bits.size(), i, offset);
        }
      }
    }
  }
  std::optional<NetId> const_net[2];
  // Finds the net for one bit. A number with no known name becomes $bit followed by the number.
  // The first constant of each level adds a gate that drives $true or $false, and later ones share
  // its net.
  auto net_of = [&](const json& bit, const std::string& where) -> sim_core::Expected<NetId, std::string> {
    if (bit.is_number_integer()) {
      const int64_t id = bit.get<int64_t>();
      auto found = bit_names.find(id);
      return builder.net(found != bit_names.end() ? found->second : "$bit" + std::to_string(id));
    }
    if (bit.is_string()) {
      const std::string s = bit.get<std::string>();
      if (s == "0" || s == "1" || s == "x" || s == "z") {
        const int value = s == "1" ? 1 : 0;  // an undefined bit is taken as low
        if (!const_net[value]) {
          const_net[value] = builder.net(value ? "$true" : "$false");
          builder.netlist().gates.push_back({value ? GateKind::Const1 : GateKind::Const0, {}, *const_net[value], 0});
        }
        return *const_net[value];
      }
    }
    return sim_core::Unexpected{where + ": a bit must be a number or \"0\", \"1\", \"x\", \"z\""};
  };

  if (!module->contains("ports") || !(*module)["ports"].is_object())
    return fail("module \"" + module_name + "\" has no ports");
  std::vector<std::pair<std::string, const json*>> out_bits;
  for (const auto& [name, port] : (*module)["ports"].items()) {
    if (!port.is_object() || !port.contains("direction") || !port.contains("bits") || !port["bits"].is_array()) {
      return fail("port \"" + name + "\" needs a direction and bits");
    }
    const std::string direction = port["direction"].is_string() ? port["direction"].get<std::string>() : "";
    const json& bits = port["bits"];
    int64_t offset = 0;
    if (port.contains("offset") && port["offset"].is_number_integer()) offset = port["offset"].get<int64_t>();
    for (size_t i = 0; i < bits.size(); ++i) {
      const std::string label = bit_label(name, bits.size(), i, offset);
      if (direction == "input") {
        if (!bits[i].is_number_integer()) return fail("input \"" + label + "\" is a constant");
        // The port label replaces any name from netnames, so cells that read this bit reach the
        // same net as the input.
        bit_names[bits[i].get<int64_t>()] = label;
        builder.netlist().inputs.push_back({label, builder.net(label)});
      } else if (direction == "output") {
        // Only a pointer into the document is kept for now. An input port visited later may still
        // rename this bit, and resolving it at once would make a second net under the old name.
        out_bits.emplace_back(label, &bits[i]);
      } else {
        return fail("port \"" + name + "\": direction \"" + direction + "\" is not supported");
      }
    }
  }
  std::set<std::string> unsupported;
  if (module->contains("cells") && (*module)["cells"].is_object()) {
    for (const auto& item : (*module)["cells"].items()) {
      const std::string name = item.key();
      const json& c = item.value();
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string() || !c.contains("connections") ||
          !c["connections"].is_object()) {
        return fail("cell \"" + name + "\" needs a type and connections");
      }
      const std::string type = c["type"].get<std::string>();
      const YosysCell* cell = yosys_cell(type);
      if (cell == nullptr) {
        // Collects each distinct type and goes on, so one refusal can list them all.
        unsupported.insert(type);
        continue;
      }
      const json& conns = c["connections"];
      // These gates are single-bit, so a pin must be an array of exactly one bit.
      auto pin = [&](std::string_view p) -> sim_core::Expected<NetId, std::string> {
        const std::string key(p);
        if (!conns.contains(key) || !conns[key].is_array() || conns[key].size() != 1) {
          return sim_core::Unexpected{"cell \"" + name + "\" (" + type + ") needs one bit on pin " + key};
        }
        return net_of(conns[key][0], "cell \"" + name + "\" pin " + key);
      };
      Gate gate{cell->kind, {}, 0, 0};
      // Inputs are added in table order, which is the order the gate kind numbers them.
      for (size_t k = 0; k < input_count(*cell); ++k) {
        auto net = pin(cell->inputs[k]);
        if (!net) return fail(net.error());
        gate.inputs.push_back(*net);
      }
      auto output = pin(cell->output);
      if (!output) return fail(output.error());
      gate.output = *output;
      builder.netlist().gates.push_back(std::move(gate));
      // Tested after the push, so exactly kMaxNetlistGates is still accepted. Constant drivers
      // added by net_of() are in the same list and count too.
      if (builder.netlist().gates.size() > kMaxNetlistGates) {
        return fail("more than " + std::to_string(kMaxNetlistGates) + " gates");
      }
    }
  }
  // Comes before the outputs, since nets driven by the skipped cells have no driver in this
  // netlist.
  if (!unsupported.empty()) return sim_core::Unexpected{unsupported_types_error(source, 0, "cell", unsupported)};
  // An output may be labelled differently from its net, so it is resolved by bit here, not by name
  // as in finish_netlist().
  for (const auto& [label, bit] : out_bits) {
    auto net = net_of(*bit, "output \"" + label + "\"");
    if (!net) return fail(net.error());
    builder.netlist().outputs.push_back({label, *net});
  }
  Netlist netlist = builder.take();
  if (auto error = check_drivers(netlist)) return sim_core::Unexpected{std::move(*error)};
  return netlist;
}

}  // namespace sim_netlist
