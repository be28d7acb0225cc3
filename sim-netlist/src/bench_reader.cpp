/*
 * Reads a text netlist in one pass, cutting off one line at a time, and turns each line into an
 * input bit, a remembered output name or a gate in a NetlistBuilder. A malformed line ends the
 * read at once, while unknown gate kinds are gathered and reported together after the last line.
 * Only then is the clock added to the flip-flops and everything handed to finish_netlist, because
 * both steps need the full set of nets.
 */
#include <algorithm>
#include <cctype>
#include <set>

#include "reader_support.h"
#include "sim_netlist/readers.h"

namespace sim_netlist {
namespace {

struct BenchKind {
  std::string_view name;
  GateKind kind;
};

// Names are in upper case because call() raises the kind before it is looked up here. DFF maps to
// a kind with two inputs, though its line names only one.
constexpr BenchKind kBenchKinds[] = {
    {"AND", GateKind::And},   {"NAND", GateKind::Nand}, {"OR", GateKind::Or},   {"NOR", GateKind::Nor},
    {"NOT", GateKind::Not},   {"BUFF", GateKind::Buf},  {"BUF", GateKind::Buf}, {"XOR", GateKind::Xor},
    {"XNOR", GateKind::Xnor}, {"DFF", GateKind::DffP},
};

// The casts matter: isspace is undefined for a negative char, which a byte above 0x7F can be.
// Trimming also drops the carriage return of a CRLF line.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Accepts printable ASCII without spaces or the characters the syntax itself uses. Bytes from 0x80
// up are refused too, since the comparison is unsigned.
bool valid_name(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b < 0x7F && c != '(' && c != ')' && c != ',' && c != '=' && c != '#';
  });
}

// "KIND(a, b)" -> KIND and its arguments; absent when the brackets are wrong.
std::optional<std::pair<std::string, std::vector<std::string_view>>> call(std::string_view text) {
  const size_t open = text.find('(');
  // An empty text has no bracket and returns here before back() is reached, which needs at least
  // one character.
  if (open == std::string_view::npos || text.back() != ')') return std::nullopt;
  const std::string_view head = trim(text.substr(0, open));
  // For "AND(a, b)", open is 3 and the size 9, so the 4 characters "a, b" remain. The closing
  // bracket found above keeps the length from going below zero.
  std::string_view inside = text.substr(open + 1, text.size() - open - 2);
  if (inside.find_first_of("()") != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> args;
  while (true) {
    const size_t comma = inside.find(',');
    args.push_back(trim(inside.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    inside.remove_prefix(comma + 1);
  }
  // "KIND()" yields one empty argument from the loop and counts as none. An empty argument beside
  // others, as in "AND(a,)", stays in the list and fails valid_name later.
  if (args.size() == 1 && args[0].empty()) args.clear();
  return std::make_pair(upper(head), std::move(args));
}

}  // namespace

NetlistResult read_bench(std::string_view text, const std::string& source) {
  auto fail = [&](size_t line, const std::string& what) {
    return sim_core::Unexpected{NetlistError{located(source, line, what), {}}};
  };
  if (text.size() > kMaxNetlistBytes) {
    return fail(0, "larger than " + std::to_string(kMaxNetlistBytes >> 20) + " MiB");
  }
  NetlistBuilder builder(source);
  std::vector<std::pair<std::string, size_t>> outputs;
  std::set<std::string> unsupported;
  size_t unsupported_line = 0;
  bool has_flip_flops = false;
  size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      auto parsed = call(line);
      if (!parsed || parsed->second.size() != 1 || !valid_name(parsed->second[0])) {
        return fail(line_number, "expected INPUT(name), OUTPUT(name) or name = GATE(inputs)");
      }
      const std::string_view name = parsed->second[0];
      if (parsed->first == "INPUT") {
        builder.netlist().inputs.push_back({std::string(name), builder.net(name)});
      } else if (parsed->first == "OUTPUT") {
        // Kept by name with its line until the whole text is read, so an OUTPUT may stand before
        // the gate that drives it.
        outputs.emplace_back(std::string(name), line_number);
      } else {
        return fail(line_number, "unknown declaration \"" + parsed->first + "\"");
      }
      continue;
    }
    const std::string_view target = trim(line.substr(0, equals));
    auto parsed = call(trim(line.substr(equals + 1)));
    if (!valid_name(target) || !parsed) return fail(line_number, "expected name = GATE(inputs)");
    const auto known = std::find_if(std::begin(kBenchKinds), std::end(kBenchKinds),
                                    [&](const BenchKind& k) { return k.name == parsed->first; });
    if (known == std::end(kBenchKinds)) {
      // The line of the first unknown kind is the one reported; the set holds each name once. The
      // gate itself is dropped, so the netlist is incomplete from here on and must not reach
      // finish_netlist.
      if (unsupported.empty()) unsupported_line = line_number;
      unsupported.insert(parsed->first);
      continue;
    }
    const GateKindInfo& info = gate_kind_info(known->kind);
    const size_t arity = parsed->second.size();
    const bool dff = known->kind == GateKind::DffP;
    // The kind table counts D and C for a flip-flop, but a DFF line gives D alone, so its arity is
    // fixed at one here.
    const size_t min_inputs = dff ? 1 : info.min_inputs;
    const size_t max_inputs = dff ? 1 : info.max_inputs;
    if (arity < min_inputs || arity > max_inputs) {
      return fail(line_number,
                  parsed->first + " takes " +
                      (min_inputs == max_inputs ? std::to_string(min_inputs)
                                                : std::to_string(min_inputs) + " to " + std::to_string(max_inputs)) +
                      " inputs, not " + std::to_string(arity));
    }
    Gate gate{known->kind, {}, builder.net(target), line_number};
    for (std::string_view arg : parsed->second) {
      if (!valid_name(arg)) return fail(line_number, "bad net name \"" + std::string(arg) + "\"");
      gate.inputs.push_back(builder.net(arg));
    }
    has_flip_flops = has_flip_flops || dff;
    builder.netlist().gates.push_back(std::move(gate));
    if (builder.netlist().gates.size() > kMaxNetlistGates) {
      return fail(line_number, "more than " + std::to_string(kMaxNetlistGates) + " gates");
    }
  }
  if (!unsupported.empty()) {
    return sim_core::Unexpected{unsupported_types_error(source, unsupported_line, "gate", unsupported)};
  }
  if (has_flip_flops) {
    // Looked up before net() is called for the clock, as the name would otherwise be found every
    // time. A design without flip-flops may use this name freely.
    if (builder.find(kBenchClockName)) {
      return fail(0, "the flip-flops' clock input \"" + std::string(kBenchClockName) + "\" is already a net");
    }
    const NetId clock = builder.net(kBenchClockName);
    builder.netlist().inputs.push_back({std::string(kBenchClockName), clock});
    for (Gate& gate : builder.netlist().gates) {
      // Appended after D, giving the D, C order the kind expects.
      if (gate.kind == GateKind::DffP) gate.inputs.push_back(clock);
    }
  }
  return finish_netlist(builder, outputs);
}

}  // namespace sim_netlist
