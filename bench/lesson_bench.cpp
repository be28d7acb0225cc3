// Lesson scripts: compiling a generated lesson of 1 MiB (the largest the host accepts),
// and pulling the events of one prompt's worth of script (100 events of node starts,
// commands, set statements and jumps), as one advance of the tutorial runtime does.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <variant>

#include "sim_tutorial/parse/script.h"

namespace {

using namespace sim_tutorial::parse;

// Depth of the deepest block and expression nesting in the generated lesson, below the
// limit of 256.
constexpr int kDeepNesting = 200;

std::string node_title(int index) { return "Step" + std::to_string(index); }

// One lesson node that uses every kind of statement.
void append_node(std::string& out, int index, int node_count) {
  const std::string next = node_title((index + 1) % node_count);
  out += "title: " + node_title(index) + "\ntags: generated lesson\nposition: " + std::to_string(index) + ",0\n---\n";
  out += "// Step " + std::to_string(index) + " of the generated lesson.\n";
  out += "Guide: Welcome to step {$step}, [b]paint[/b] a metal trace from {$x}, {$y}. #line:s" + std::to_string(index) +
         "\n";
  out += "<<set $step = $step + 1>>\n<<set $x to ($x + 3) % 17>>\n";
  out += "<<highlight_cell {$x} {$y}>>\n<<set_tool 0>>\n";
  out += "Place a via #wait_prompt\n<<wait_for cell_has_via {$x} {$y}>>\n";
  out += "<<if $step > 3 && visited(\"" + next + "\")>>\n    You have been here before.\n";
  out += "<<elseif $step % 2 == 0>>\n    Even step: {plural($step, \"step\", \"steps\")}.\n";
  out += "<<else>>\n    {select(\"b\", \"a:first|b:second|other:none\")} try.\n<<endif>>\n";
  out += "<<once>>\n    The first time only.\n<<else>>\n    Again.\n<<endonce>>\n";
  out += "=> Nice work! <<if $step > 10>>\n=> Keep going. #hint\n";
  out += "What next?\n";
  out += "-> Continue <<if $step >= 0>> #main\n    <<jump " + next + ">>\n";
  out += "-> once Explain vias\n    Vias join metal to silicon.\n    <<detour Help>>\n";
  out += "-> Stop here <<if false>>\n    <<stop>>\n";
  out += "<<set $total = clamp(round($x * 1.5) + min($y, 4) - floor(2.5), 0, 100)>>\n";
  out += "===\n";
}

// Short nodes between the long ones: a tip, a command and the way back.
void append_tip_node(std::string& out, int index, int tip) {
  out += "title: Tip" + std::to_string(index) + "_" + std::to_string(tip) + "\n---\n";
  out += "Tip: Hold Shift to paint straight lines ({$step}). #tip\n<<highlight tool_" + std::to_string(tip % 5) +
         ">>\n===\n";
}

// A node with blocks and an expression nested close to the limit.
void append_deep_node(std::string& out, int index) {
  out += "title: Deep" + std::to_string(index) + "\n---\n";
  for (int depth = 0; depth < kDeepNesting; ++depth) {
    out += std::string(static_cast<std::size_t>(depth), ' ') + "<<if $step > " + std::to_string(depth) + ">>\n";
  }
  out += std::string(kDeepNesting, ' ') + "{" + std::string(kDeepNesting, '(') + "$step" +
         std::string(kDeepNesting, ')') + "}\n";
  for (int depth = kDeepNesting - 1; depth >= 0; --depth) {
    out += std::string(static_cast<std::size_t>(depth), ' ') + "<<endif>>\n";
  }
  out += "===\n";
}

constexpr int kTipsPerStep = 8;

void append_lesson_part(std::string& out, int index, int node_count) {
  append_node(out, index, node_count);
  for (int tip = 0; tip < kTipsPerStep; ++tip) append_tip_node(out, index, tip);
  if (index % 50 == 0) append_deep_node(out, index);
}

const std::string& generated_lesson() {
  static const std::string lesson = [] {
    std::string header =
        "title: Start\n---\n<<declare $step = 0>>\n<<declare $x = 1>>\n<<declare $y = 2>>\n<<declare $total = 0>>\n"
        "<<jump Step0>>\n===\ntitle: Help\n---\nHelp text.\n===\n";
    // Fill up to the size limit with as many steps as fit, each with its tips, and a deep
    // node every 50 steps.
    std::string body;
    std::string node;
    int count = 0;
    while (true) {
      node.clear();
      append_lesson_part(node, count, 1 << 30);
      if (header.size() + body.size() + node.size() > kMaxScriptBytes - 64) break;
      body += node;
      ++count;
    }
    // The last node's jump closes the ring.
    body.clear();
    for (int i = 0; i < count; ++i) {
      append_lesson_part(body, i, count);
    }
    return header + body;
  }();
  return lesson;
}

void BM_CompileLesson(benchmark::State& state) {
  const std::string& lesson = generated_lesson();
  std::size_t nodes = 0;
  for (auto _ : state) {
    auto program = compile_script("<source>", lesson);
    if (!program) {
      state.SkipWithError(program.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(program->get());
  }
  if (auto checked = check_script("<source>", lesson)) nodes = checked->size();
  state.counters["script_bytes"] = static_cast<double>(lesson.size());
  state.counters["nodes"] = static_cast<double>(nodes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * lesson.size()));
}
BENCHMARK(BM_CompileLesson)->Unit(benchmark::kMillisecond);

// A ring of nodes that each set a variable and issue two commands before jumping on:
// four events per node, and the runner never waits for the user.
std::string command_ring(int nodes) {
  std::string script = "title: Start\n---\n<<declare $n = 0>>\n<<jump Step0>>\n===\n";
  for (int i = 0; i < nodes; ++i) {
    script += "title: " + node_title(i) + "\n---\n<<set $n = $n + 1>>\n<<highlight_cell {$n} 2>>\n";
    script += "<<set_tool " + std::to_string(i % 5) + ">>\n<<set $last = \"" + node_title(i) + "\">>\n";
    script += "<<jump " + node_title((i + 1) % nodes) + ">>\n===\n";
  }
  return script;
}

void BM_HundredEvents(benchmark::State& state) {
  auto program = compile_script("<source>", command_ring(50));
  if (!program) {
    state.SkipWithError(program.error().message.c_str());
    return;
  }
  Runner runner(*program);
  if (!runner.start("Start")) {
    state.SkipWithError("start failed");
    return;
  }
  std::size_t commands = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      auto event = runner.next_event();
      if (!event) {
        state.SkipWithError(event.error().message.c_str());
        return;
      }
      commands += std::holds_alternative<CommandEvent>(*event) ? 1 : 0;
    }
  }
  state.counters["commands/stretch"] =
      static_cast<double>(commands) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
  state.counters["events/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 100, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HundredEvents)->Unit(benchmark::kMicrosecond);

}  // namespace
