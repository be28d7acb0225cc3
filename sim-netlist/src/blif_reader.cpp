/*
 * Reads BLIF text into a netlist in one pass. Each physical line loses its comment, is joined to
 * its continuations and is split into words. Directives add gates to the builder, while rows
 * without a leading dot go to the open .names cover, which becomes a gate only when the next
 * directive or the end of the text closes it. One model is read, the first or the one named by
 * top, and the rest is skipped. Malformed lines stop the read at once, but unsupported cells are
 * gathered so that one error can list them.
 */
#include <cctype>
#include <set>

#include "reader_support.h"
#include "sim_netlist/readers.h"
#include "yosys_cells.h"

namespace sim_netlist {
namespace {

// The words are views into line, so the caller keeps that text alive and copies whatever must
// outlast it. A blank line gives an empty vector.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

struct Cover {
  std::vector<std::string> nets;  // inputs, then the output
  size_t line = 0;
  std::vector<std::string> rows;
};

}  // namespace

NetlistResult read_blif(std::string_view text, const std::string& source, const std::string& top) {
  auto fail = [&](size_t line, const std::string& what) {
    return sim_core::Unexpected{NetlistError{located(source, line, what), {}}};
  };
  if (text.size() > kMaxNetlistBytes) return fail(0, "larger than " + std::to_string(kMaxNetlistBytes >> 20) + " MiB");
  NetlistBuilder builder(source);
  std::vector<std::pair<std::string, size_t>> outputs;
  std::set<std::string> unsupported;
  // The set sorts its entries by text, so the line of the first one found has to be kept apart.
  size_t unsupported_line = 0;
  enum class State { Before, Inside, Skipping, Done } state = State::Before;
  bool found_model = false;
  std::optional<Cover> cover;
  std::string joined;
  size_t line_number = 0;
  size_t joined_line = 0;

  // Closes the open cover and turns it into a gate; with none open it does nothing. A returned
  // string is an error message. An unsupported cover also returns nullopt and is only noted in the
  // set.
  auto finish_cover = [&]() -> std::optional<std::string> {
    if (!cover) return std::nullopt;
    Cover c = std::move(*cover);
    cover.reset();
    // The .names branch refuses an empty net list, so this cannot wrap below zero. ".names a b y"
    // gives n = 2.
    const size_t n = c.nets.size() - 1;
    GateKind kind;
    if (n == 0) {
      if (c.rows.empty()) {
        // With no rows, no case makes the output 1, so the net is constant 0.
        kind = GateKind::Const0;
      } else if (c.rows.size() == 1 && c.rows[0] == "1") {
        kind = GateKind::Const1;
      } else if (c.rows.size() == 1 && c.rows[0] == "0") {
        kind = GateKind::Const0;
      } else {
        return "a constant's cover must be \"1\" or empty";
      }
    } else if (n == 1 && c.rows.size() == 1 && (c.rows[0] == "1 1" || c.rows[0] == "0 1")) {
      // Row "1 1" passes the input on; row "0 1" gives 1 for input 0, which is an inverter.
      kind = c.rows[0] == "1 1" ? GateKind::Buf : GateKind::Not;
    } else {
      if (unsupported.empty()) unsupported_line = c.line;
      unsupported.insert(".names cover of " + std::to_string(n) + " inputs");
      return std::nullopt;
    }
    Gate gate{kind, {}, builder.net(c.nets.back()), c.line};
    for (size_t i = 0; i < n; ++i) gate.inputs.push_back(builder.net(c.nets[i]));
    builder.netlist().gates.push_back(std::move(gate));
    return std::nullopt;
  };

  while (!text.empty() && state != State::Done) {
    ++line_number;
    const size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The comment goes first, so a backslash behind '#' does not continue the line. The '\r' goes
    // next, or it would hide a trailing backslash in CRLF text.
    if (const size_t hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
    if (joined.empty()) joined_line = line_number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (!raw.empty() && raw.back() == '\\') {
      joined.append(raw.substr(0, raw.size() - 1));
      joined.push_back(' ');
      continue;
    }
    joined.append(raw);
    const std::string line = std::move(joined);
    joined.clear();
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) continue;
    const size_t at = joined_line;
    if (w[0][0] != '.') {
      if (state != State::Inside) continue;
      if (!cover) return fail(at, "a cover row outside .names");
      // Rebuilt with single spaces, because finish_cover compares whole rows: "1    1" is stored
      // as "1 1".
      std::string row;
      for (std::string_view part : w) row += (row.empty() ? "" : " ") + std::string(part);
      cover->rows.push_back(std::move(row));
      continue;
    }
    if (state == State::Inside) {
      if (auto error = finish_cover()) return fail(at, *error);
    }
    const std::string_view key = w[0];
    if (key == ".model") {
      if (state == State::Inside) return fail(at, ".model inside a model (missing .end)");
      const bool wanted = top.empty() ? !found_model : (w.size() > 1 && w[1] == top);
      state = wanted ? State::Inside : State::Skipping;
      found_model = found_model || wanted;
      continue;
    }
    if (key == ".end") {
      // The end of the wanted model stops the loop, so later models are not parsed; the end of a
      // skipped one goes back to looking.
      state = state == State::Inside ? State::Done : State::Before;
      continue;
    }
    if (state != State::Inside) continue;
    if (key == ".inputs") {
      for (size_t i = 1; i < w.size(); ++i) builder.netlist().inputs.push_back({std::string(w[i]), builder.net(w[i])});
    } else if (key == ".outputs") {
      for (size_t i = 1; i < w.size(); ++i) outputs.emplace_back(std::string(w[i]), at);
    } else if (key == ".names") {
      if (w.size() < 2) return fail(at, ".names needs at least an output");
      // The names are copied, since the words point into line, which dies with this pass of the
      // loop.
      cover = Cover{{w.begin() + 1, w.end()}, at, {}};
    } else if (key == ".latch") {
      // .latch D Q TYPE CONTROL [INIT]
      if (w.size() < 5) return fail(at, ".latch needs input, output, type and control");
      GateKind kind;
      if (w[3] == "re") {
        kind = GateKind::DffP;
      } else if (w[3] == "fe") {
        kind = GateKind::DffN;
      } else if (w[3] == "ah") {
        kind = GateKind::DlatchP;
      } else if (w[3] == "al") {
        kind = GateKind::DlatchN;
      } else {
        if (unsupported.empty()) unsupported_line = at;
        unsupported.insert(".latch " + std::string(w[3]));
        continue;
      }
      // Inputs are stored as data, then control: ".latch d q re clk" gives a DffP with inputs d
      // and clk and output q.
      builder.netlist().gates.push_back({kind, {builder.net(w[1]), builder.net(w[4])}, builder.net(w[2]), at});
    } else if (key == ".gate" || key == ".subckt") {
      if (w.size() < 2) return fail(at, std::string(key) + " needs a cell type");
      const YosysCell* cell = yosys_cell(w[1]);
      if (cell == nullptr) {
        if (unsupported.empty()) unsupported_line = at;
        unsupported.insert(std::string(w[1]));
        continue;
      }
      const size_t n = input_count(*cell);
      // Pins may be written in any order. Each slot matches cell->inputs by index, so the gate
      // gets its inputs in the cell's order, and an empty slot shows a missing pin.
      std::vector<std::optional<NetId>> pins(n);
      std::optional<NetId> output;
      for (size_t i = 2; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        // Rejects "A", "=n" and "A=" alike.
        if (eq == std::string_view::npos || eq == 0 || eq + 1 == w[i].size()) {
          return fail(at, "expected PIN=NET, not \"" + std::string(w[i]) + "\"");
        }
        const std::string_view pin = w[i].substr(0, eq);
        const NetId net = builder.net(w[i].substr(eq + 1));
        bool known = false;
        for (size_t k = 0; k < n; ++k) {
          if (cell->inputs[k] == pin) {
            pins[k] = net;
            known = true;
          }
        }
        if (pin == cell->output) {
          output = net;
          known = true;
        }
        if (!known) return fail(at, std::string(w[1]) + " has no pin " + std::string(pin));
      }
      Gate gate{cell->kind, {}, 0, at};
      for (size_t k = 0; k < n; ++k) {
        if (!pins[k]) return fail(at, std::string(w[1]) + " needs its pin " + std::string(cell->inputs[k]));
        gate.inputs.push_back(*pins[k]);
      }
      if (!output) return fail(at, std::string(w[1]) + " needs its pin " + std::string(cell->output));
      gate.output = *output;
      builder.netlist().gates.push_back(std::move(gate));
    } else {
      if (unsupported.empty()) unsupported_line = at;
      unsupported.insert(std::string(key));
    }
    if (builder.netlist().gates.size() > kMaxNetlistGates) {
      return fail(at, "more than " + std::to_string(kMaxNetlistGates) + " gates");
    }
  }
  // Text may stop without .end, and the last cover would then be lost. After .end the state is
  // Done and the cover is already closed.
  if (state == State::Inside) {
    if (auto error = finish_cover()) return fail(line_number, *error);
  }
  if (!found_model) return fail(0, top.empty() ? "no .model" : "no model named \"" + top + "\"");
  if (!unsupported.empty()) {
    return sim_core::Unexpected{unsupported_types_error(source, unsupported_line, "cell", unsupported)};
  }
  return finish_netlist(builder, outputs);
}

}  // namespace sim_netlist
