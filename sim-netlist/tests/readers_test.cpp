/*
 * Feeds short in-memory netlists in bench, BLIF and Yosys JSON form to the readers and checks the
 * design or the error that comes back. The accepting tests share one constant text per format and
 * look up ports and gates by index, so they also pin the order in which a reader emits them. The
 * refusing tests run tables of broken texts and compare the whole message, including the file name
 * passed in and, where there is one, the line number. A changed wording or a moved line in a text
 * therefore breaks them.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim_netlist/readers.h"

namespace sim_netlist {
namespace {

constexpr std::string_view kSmallBench = R"(# two gates and a flip-flop
INPUT(a)
INPUT(b)
OUTPUT(y)
OUTPUT(q)
n1 = NAND(a, b)
y = not(n1)   # lower case works too
q = DFF(y)
)";

TEST(BenchReader, ReadsGatesPortsAndTheImplicitClock) {
  auto netlist = read_bench(kSmallBench, "small.bench");
  ASSERT_TRUE(netlist) << netlist.error().message;
  // Two inputs are declared; the third is the clock the reader adds for the DFF, placed after the
  // declared ones.
  ASSERT_EQ(netlist->inputs.size(), 3u);
  EXPECT_EQ(netlist->inputs[0].label, "a");
  EXPECT_EQ(netlist->inputs[2].label, kBenchClockName);
  ASSERT_EQ(netlist->outputs.size(), 2u);
  EXPECT_EQ(netlist->outputs[0].label, "y");
  ASSERT_EQ(netlist->gates.size(), 3u);
  EXPECT_EQ(netlist->gates[0].kind, GateKind::Nand);
  EXPECT_EQ(netlist->gates[0].line, 6u);
  EXPECT_EQ(netlist->gates[2].kind, GateKind::DffP);
  ASSERT_EQ(netlist->gates[2].inputs.size(), 2u);
  // DFF(y) names only its data net. The reader supplies the second input, which must be the very
  // net of the added clock port.
  EXPECT_EQ(netlist->gates[2].inputs[1], netlist->inputs[2].net);
  EXPECT_EQ(netlist->flip_flop_count(), 1u);
}

// One refused input with the exact message it must produce.
struct BadText {
  const char* text;
  const char* message;
};

// Faults tied to one statement carry its line: a second driver is reported at the later gate (4),
// an undriven output at its OUTPUT line (2). Faults found for the design as a whole, such as no
// outputs or a taken clock name, carry the file name alone.
TEST(BenchReader, RefusesBrokenFilesWithFileAndLine) {
  const BadText cases[] = {
      {"INPUT(a)\nOUTPUT(y)\ny = NAND(a\n", "x.bench:3: expected name = GATE(inputs)"},
      {"INPUT(a)\nWIRE(b)\n", "x.bench:2: unknown declaration \"WIRE\""},
      {"INPUT(a)\nOUTPUT(y)\ny = NOT(a, a)\n", "x.bench:3: NOT takes 1 inputs, not 2"},
      {"INPUT(a)\nOUTPUT(y)\ny = AND(a, b)\n", "x.bench:3: net \"b\" has no driver"},
      {"INPUT(a)\nOUTPUT(y)\ny = NOT(a)\ny = BUFF(a)\n", "x.bench:4: net \"y\" has a second driver"},
      {"INPUT(a)\nOUTPUT(z)\ny = NOT(a)\n", "x.bench:2: output \"z\" has no driver"},
      {"INPUT(a)\ny = NOT(a)\n", "x.bench: the design has no outputs"},
      {"INPUT(a)\nINPUT(a)\nOUTPUT(a)\n", "x.bench: input \"a\" is listed twice"},
      {"INPUT(CLK)\nOUTPUT(q)\nq = DFF(CLK)\n", "x.bench: the flip-flops' clock input \"CLK\" is already a net"},
      {"INPUT(a)\nOUTPUT(y)\ny = NAND(a, (a))\n", "x.bench:3: expected name = GATE(inputs)"},
  };
  for (const BadText& c : cases) {
    auto netlist = read_bench(c.text, "x.bench");
    // A fatal assertion leaves the test at once, so error() is read only from a failed result; the
    // streamed text tells which case it was.
    ASSERT_FALSE(netlist) << c.text;
    EXPECT_EQ(netlist.error().message, c.message) << c.text;
  }
}

TEST(BenchReader, ListsEveryUnsupportedTypeByName) {
  auto netlist = read_bench("INPUT(a)\nOUTPUT(y)\nx = MAJ(a, a, a)\ny = LUT(x)\nz = MAJ(a,a,a)\n", "x.bench");
  ASSERT_FALSE(netlist);
  EXPECT_EQ(netlist.error().message, "x.bench:3: unsupported gate types: LUT, MAJ");
  EXPECT_EQ(netlist.error().unsupported_types, (std::vector<std::string>{"LUT", "MAJ"}));
}

TEST(Readers, RefuseMoreThanTheSizeLimit) {
  // One byte past the limit, the smallest size that has to be refused.
  const std::string huge(kMaxNetlistBytes + 1, '#');
  for (NetlistFormat format : {NetlistFormat::Bench, NetlistFormat::Blif, NetlistFormat::YosysJson}) {
    auto netlist = read_netlist(format, huge, "big");
    ASSERT_FALSE(netlist);
    EXPECT_EQ(netlist.error().message, "big: larger than 64 MiB");
  }
}

// In a raw string the backslash and the newline after it stay in the text, so the reader itself
// has to join the .inputs line. The second model checks that reading stops at the first one when
// no name is given.
constexpr std::string_view kBlif = R"(.model top
.inputs a b \
  c
.outputs y q
.names $true
1
.gate $_NAND_ A=a B=b Y=n1
.subckt $_MUX_ A=n1 B=c S=$true Y=m
.names m y
1 1
.latch y q re c 0
.end
.model other
.inputs x
.outputs x
.end
)";

// Gates come in text order: the cover with no inputs and a row "1" becomes Const1, the one-input
// cover "1 1" a Buf, and the rising-edge latch a DffP.
TEST(BlifReader, ReadsGatesCoversAndLatches) {
  auto netlist = read_blif(kBlif, "d.blif");
  ASSERT_TRUE(netlist) << netlist.error().message;
  EXPECT_EQ(netlist->inputs.size(), 3u);
  EXPECT_EQ(netlist->inputs[2].label, "c");
  ASSERT_EQ(netlist->gates.size(), 5u);
  EXPECT_EQ(netlist->gates[0].kind, GateKind::Const1);
  EXPECT_EQ(netlist->gates[1].kind, GateKind::Nand);
  EXPECT_EQ(netlist->gates[2].kind, GateKind::Mux);
  EXPECT_EQ(netlist->gates[3].kind, GateKind::Buf);
  EXPECT_EQ(netlist->gates[4].kind, GateKind::DffP);
  EXPECT_EQ(netlist->gates[4].line, 11u);
}

TEST(BlifReader, RefusesWhatItCannotBuild) {
  const BadText cases[] = {
      {".model m\n.inputs a\n.outputs y\n.gate $_NAND_ A=a Y=y\n.end\n", "d.blif:4: $_NAND_ needs its pin B"},
      {".model m\n.inputs a\n.outputs y\n.gate $_NOT_ A=a Q=y\n.end\n", "d.blif:4: $_NOT_ has no pin Q"},
      {".model m\n.inputs a\n.outputs y\n.gate $_NOT_ A\n.end\n", "d.blif:4: expected PIN=NET, not \"A\""},
      {".model m\n.inputs a b\n.outputs y\n.names a b y\n11 1\n.end\n",
       "d.blif:4: unsupported cell types: .names cover of 2 inputs"},
      {".model m\n.inputs a\n.outputs y\n.gate $_SR_PP_ S=a R=a Q=y\n.end\n",
       "d.blif:4: unsupported cell types: $_SR_PP_"},
      {".inputs a\n", "d.blif: no .model"},
  };
  for (const BadText& c : cases) {
    auto netlist = read_blif(c.text, "d.blif");
    ASSERT_FALSE(netlist) << c.text;
    EXPECT_EQ(netlist.error().message, c.message) << c.text;
  }
  // The same text reads well without a model name, so the failure here comes from the name alone.
  auto missing = read_blif(kBlif, "d.blif", "absent");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "d.blif: no model named \"absent\"");
}

// Numeric bits are net ids shared between ports and cells, and the string "1" is a constant. Bit 2
// is both a[0] and y[2]; bit 4 joins the XOR's output to y[0].
constexpr std::string_view kJson = R"({
  "modules": {
    "helper": {"ports": {}, "cells": {}},
    "top": {
      "attributes": {"top": "00000000000000000000000000000001"},
      "ports": {
        "a": {"direction": "input", "bits": [2, 3]},
        "y": {"direction": "output", "bits": [4, "1", 2]}
      },
      "cells": {
        "g": {"type": "$_XOR_", "connections": {"A": [2], "B": [3], "Y": [4]}}
      },
      "netnames": {"t": {"hide_name": 0, "bits": [4]}}
    }
  }
})";

// The helper module is listed first, so finding these ports shows that the "top" attribute
// decides, not the position.
TEST(YosysJsonReader, ReadsTheTopModuleWithBitNamesAndConstants) {
  auto netlist = read_yosys_json(kJson, "d.json");
  ASSERT_TRUE(netlist) << netlist.error().message;
  ASSERT_EQ(netlist->inputs.size(), 2u);
  EXPECT_EQ(netlist->inputs[0].label, "a[0]");
  EXPECT_EQ(netlist->inputs[1].label, "a[1]");
  ASSERT_EQ(netlist->outputs.size(), 3u);
  EXPECT_EQ(netlist->outputs[1].label, "y[1]");
  // y[2] is wired straight to a[0]: both ports share a net and no buffer gate is added, which
  // leaves the two gates counted below.
  EXPECT_EQ(netlist->outputs[2].net, netlist->inputs[0].net);
  // The XOR and the constant driving y[1].
  ASSERT_EQ(netlist->gates.size(), 2u);
  EXPECT_EQ(netlist->gates[0].kind, GateKind::Xor);
  EXPECT_EQ(netlist->gates[1].kind, GateKind::Const1);
}

// A lone module needs no "top" attribute, so the cases with just "m" get as far as its ports and
// cells. The unsupported cells have empty connections, yet their types are what is reported. A net
// without a netname appears in messages under its bit number, as $bit2.
TEST(YosysJsonReader, RefusesDocumentsThatAreNotDesigns) {
  const BadText cases[] = {
      {"{", "d.json: not a JSON document"},
      {"[]", "d.json: no \"modules\" object: not a Yosys write_json file"},
      {R"({"modules": {"a": {}, "b": {}}})", "d.json: no module has the \"top\" attribute: name one with --top"},
      {R"({"modules": {"m": {"ports": {"a": {"direction": "inout", "bits": [2]}}}}})",
       "d.json: port \"a\": direction \"inout\" is not supported"},
      {R"({"modules": {"m": {"ports": {"y": {"direction": "output", "bits": [2]}},
          "cells": {"c": {"type": "$_DFFSR_PPP_", "connections": {}}, "d": {"type": "$mul", "connections": {}}}}}})",
       "d.json: unsupported cell types: $_DFFSR_PPP_, $mul"},
      {R"({"modules": {"m": {"ports": {"y": {"direction": "output", "bits": [2]}},
          "cells": {"c": {"type": "$_NOT_", "connections": {"A": [2, 3], "Y": [2]}}}}}})",
       "d.json: cell \"c\" ($_NOT_) needs one bit on pin A"},
      {R"({"modules": {"m": {"ports": {"y": {"direction": "output", "bits": [2]}}}}})",
       "d.json: net \"$bit2\" has no driver"},
  };
  for (const BadText& c : cases) {
    auto netlist = read_yosys_json(c.text, "d.json");
    ASSERT_FALSE(netlist) << c.text;
    EXPECT_EQ(netlist.error().message, c.message) << c.text;
  }
  // The brackets balance, so this is well-formed JSON and only its 100 levels of nesting can be
  // the reason for refusal.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  auto nested = read_yosys_json(deep, "d.json");
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().message, "d.json: nested deeper than 32 levels");
}

// An unknown name or file ending gives nullopt rather than a default format, so the caller has to
// handle the missing value.
TEST(NetlistFormats, AreNamedAndGuessedFromTheFileName) {
  EXPECT_EQ(netlist_format_named("blif"), NetlistFormat::Blif);
  EXPECT_EQ(netlist_format_named("verilog"), std::nullopt);
  EXPECT_EQ(netlist_format_for_path("dir/c17.bench"), NetlistFormat::Bench);
  EXPECT_EQ(netlist_format_for_path("out.json"), NetlistFormat::YosysJson);
  EXPECT_EQ(netlist_format_for_path("design.v"), std::nullopt);
}

}  // namespace
}  // namespace sim_netlist
