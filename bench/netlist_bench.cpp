// Netlists laid out as boards: c6288 (2,416 gates) from the ISCAS-85 set, the benchmark
// CPU (bench/data/cpu4r.v as the synthesis script maps it: 412 gates and 63 flip-flops),
// and the growth of layout time with size (copies of c432 side by side, 10x apart). Each
// reports cells, cells per gate (a flip-flop counted as 9 gates) and the process's peak
// resident memory. Then the laid-out CPU running, as `kelvari-cli simulate` runs it.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "sim_core/sim/sim_state.h"
#include "sim_netlist/layout.h"
#include "sim_netlist/readers.h"

namespace {

using namespace sim_netlist;

std::optional<std::string> read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

double peak_rss_mb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void report(benchmark::State& state, const Layout& layout) {
  const double gates = static_cast<double>(layout.stats.gates + 9 * layout.stats.flip_flops);
  state.counters["cells"] = static_cast<double>(layout.stats.cells);
  state.counters["cells_per_gate"] = static_cast<double>(layout.stats.cells) / gates;
  state.counters["peak_rss_mb"] = peak_rss_mb();
}

void lay_out_repeatedly(benchmark::State& state, const Netlist& netlist, const LayoutOptions& options) {
  std::optional<Layout> last;
  for (auto _ : state) {
    auto layout = lay_out(netlist, options);
    if (!layout) {
      state.SkipWithError(layout.error().c_str());
      return;
    }
    last = std::move(*layout);
  }
  report(state, *last);
}

void BM_LayoutC6288(benchmark::State& state) {
  // KELVARI_NETLISTS names another directory holding the ISCAS-85 set.
  const char* dir = std::getenv("KELVARI_NETLISTS");
  auto text = read_text(std::string(dir != nullptr ? dir : KELVARI_SHARED_NETLISTS) + "/c6288.bench");
  if (!text) {
    state.SkipWithError("c6288.bench not found in ../shared/netlists beside the project or $KELVARI_NETLISTS");
    return;
  }
  auto netlist = read_bench(*text, "c6288.bench");
  lay_out_repeatedly(state, *netlist, {});
}
BENCHMARK(BM_LayoutC6288)->Unit(benchmark::kMillisecond);

Netlist benchmark_cpu() {
  auto text = read_text(KELVARI_BENCH_DATA "/cpu4r.json");
  return std::move(*read_yosys_json(*text, "cpu4r.json"));
}

const LayoutOptions kCpuOptions{{{"clk", 40}}, {"rst"}};

void BM_LayoutCpu(benchmark::State& state) { lay_out_repeatedly(state, benchmark_cpu(), kCpuOptions); }
BENCHMARK(BM_LayoutCpu)->Unit(benchmark::kMillisecond);

// `copies` of c432 side by side, each with its own ports.
Netlist c432_copies(const std::string& text, int copies) {
  auto one = read_bench(text, "c432.bench");
  NetlistBuilder b("copies");
  for (int k = 0; k < copies; ++k) {
    const std::string prefix = "k" + std::to_string(k) + ".";
    auto net = [&](NetId n) { return b.net(prefix + one->net_names[n]); };
    for (const PortBit& bit : one->inputs) b.netlist().inputs.push_back({prefix + bit.label, net(bit.net)});
    for (const PortBit& bit : one->outputs) b.netlist().outputs.push_back({prefix + bit.label, net(bit.net)});
    for (const Gate& g : one->gates) {
      Gate copy{g.kind, {}, net(g.output), g.line};
      for (NetId in : g.inputs) copy.inputs.push_back(net(in));
      b.netlist().gates.push_back(std::move(copy));
    }
  }
  return b.take();
}

void BM_LayoutGrowth(benchmark::State& state) {
  auto text = read_text(KELVARI_BENCH_NETLIST_DATA "/c432.bench");
  const Netlist netlist = c432_copies(*text, static_cast<int>(state.range(0)));
  lay_out_repeatedly(state, netlist, {});
  state.counters["gates"] = static_cast<double>(netlist.gates.size());
}
BENCHMARK(BM_LayoutGrowth)->Arg(4)->Arg(40)->Unit(benchmark::kMillisecond);

// Ticks of the laid-out CPU with its clock running, out of reset.
void BM_CpuTicks(benchmark::State& state) {
  auto layout = lay_out(benchmark_cpu(), {{{"clk", 40}}, {}});
  sim_core::sim::SimState sim;
  std::vector<sim_core::sim::Command> start;
  start.emplace_back(sim_core::sim::commands::LoadBoard{layout->board});
  start.emplace_back(sim_core::sim::commands::SetPaused{false});
  sim_core::sim::apply_commands(sim, std::move(start));
  for (auto _ : state) sim.tick();
  state.counters["ticks_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuTicks);

}  // namespace
