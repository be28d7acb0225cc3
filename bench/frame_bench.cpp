// Frame costs on the 1,000,000-cell generated board, running, seen at the widest zoom (6)
// from its centre in a 1920 x 1080 headless target, with the pointer hovering a cell and
// the toolbox shown:
//
//   BM_FramePrepare*    our CPU work of a frame alone: the grid mesh cache check (or
//                       rebuild), the board fills and the toolbox shapes; no GPU call.
//   BM_FrameEncode*     the whole encode_and_submit_headless call: our CPU work plus the
//                       GPU interface's (uniform and vertex writes, command encoding,
//                       submission). Timed per call, on the wall clock and as the calling
//                       thread's CPU time; the wait for the GPU to finish the frame is
//                       outside the timing.
//   BM_FrameWithGpu     for reference, a frame including that wait (the software
//                       rasteriser drawing the frame).
//
// "Steady" frames find every cache valid; "LiveChange" frames follow a change of the live
// levels, which rebuilds and uploads the content mesh. Heap allocations (operator new,
// replaced below) are counted per frame; during the encode benchmarks each allocation of
// the calling thread is attributed by its call stack to the GPU interface's library or to
// this program (our code), whichever appears first above the C++ runtime.

#include <benchmark/benchmark.h>

#include <execinfo.h>
#include <link.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "allocation_counter.h"
#include "frame/frame_caches.h"
#include "gpu/handle.h"
#include "gpu/instance.h"
#include "gpu/render_context_state.h"
#include "running_board.h"
#include "sim_core/board/generate.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/frame/encode.h"
#include "sim_render/frame/frame_meshes.h"

namespace {

// Executable code of a loaded object.
struct CodeRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;
  bool contains(uintptr_t address) const { return address >= begin && address < end; }
};
CodeRange g_program;
CodeRange g_gpu_library;
thread_local bool t_attributing = false;
uint64_t g_gpu_library_allocations = 0;
uint64_t g_program_allocations = 0;

int find_code_range(dl_phdr_info* info, size_t, void*) {
  const std::string_view name = info->dlpi_name == nullptr ? "" : info->dlpi_name;
  CodeRange* range = name.empty()                                               ? &g_program
                     : name.find("libwebgpu_wrapper") != std::string_view::npos ? &g_gpu_library
                                                                                : nullptr;
  if (range == nullptr || range->end != 0) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    range->begin = range->begin == 0 ? begin : std::min(range->begin, begin);
    range->end = std::max(range->end, begin + segment.p_memsz);
  }
  return 0;
}

// Charges an allocation of the attributing thread to the first caller, above operator new
// and the C++ runtime, that lies in the GPU library or in this program. Installed as the
// allocation hook, called from operator new's counter: the stack depth below it is fixed.
void attribute_allocation() {
  if (!t_attributing) return;
  t_attributing = false;  // backtrace itself must not recurse here
  void* frames[16];
  const int depth = backtrace(frames, 16);
  for (int i = 2; i < depth; ++i) {
    const auto address = reinterpret_cast<uintptr_t>(frames[i]);
    if (g_gpu_library.contains(address)) {
      ++g_gpu_library_allocations;
      break;
    }
    if (g_program.contains(address)) {
      ++g_program_allocations;
      break;
    }
  }
  t_attributing = true;
}

}  // namespace

namespace {

using sim_core::sim::SimState;
using sim_render::frame::FrameInput;
using sim_render::gpu::RenderContext;
namespace commands = sim_core::sim::commands;

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
constexpr int kGpuFrames = 60;

// The running simulation of the generated board, viewed from its centre; built once.
SimState& running_board() {
  static SimState sim = bench::running_generated_board(1'000'000);
  return sim;
}

FrameInput frame_input(const SimState& sim) {
  FrameInput input{.scene = {sim, sim.camera}};
  const sim_core::cell::Cell centre{static_cast<int32_t>(sim.camera.centre.x / 2.0f),
                                    static_cast<int32_t>(sim.camera.centre.y / 2.0f)};
  input.hover = sim_render::grid::HoverView{centre, 0.86f, true};
  return input;
}

RenderContext& headless_context() {
  static std::optional<RenderContext> context = [] {
    auto created = RenderContext::create_headless({kWidth, kHeight, sim_render::gpu::ColorFormat::Bgra8Unorm});
    if (!created) {
      std::fprintf(stderr, "no headless context: %s\n", created.error().display_text().c_str());
      std::abort();
    }
    return std::optional<RenderContext>(std::move(*created));
  }();
  return *context;
}

// Blocks until the GPU has finished everything submitted so far: a one-texel copy of the
// frame, submitted after it, mapped for reading.
void wait_for_gpu(RenderContext& context) {
  using namespace sim_render::gpu;
  RenderContext::State& s = context.state();
  static Handle<WGPUBuffer> readback = [&] {
    WGPUBufferDescriptor descriptor{};
    descriptor.label = string_view("bench_readback");
    descriptor.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    descriptor.size = 256;
    return Handle<WGPUBuffer>(wgpuDeviceCreateBuffer(s.device.get(), &descriptor));
  }();
  Handle<WGPUCommandEncoder> encoder(wgpuDeviceCreateCommandEncoder(s.device.get(), nullptr));
  const WGPUTexelCopyTextureInfo source{s.offscreen.texture.get(), 0, {0, 0, 0}, WGPUTextureAspect_All};
  const WGPUTexelCopyBufferInfo destination{{0, 256, 1}, readback.get()};
  const WGPUExtent3D extent{1, 1, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &extent);
  Handle<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  const WGPUCommandBuffer raw = commands.get();
  wgpuQueueSubmit(s.queue.get(), 1, &raw);
  bool mapped = false;
  WGPUBufferMapCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_AllowProcessEvents;
  callback.callback = [](WGPUMapAsyncStatus, WGPUStringView, void* done, void*) { *static_cast<bool*>(done) = true; };
  callback.userdata1 = &mapped;
  wgpuBufferMapAsync(readback.get(), WGPUMapMode_Read, 0, 256, callback);
  wait_until(s.instance.get(), mapped);
  wgpuBufferUnmap(readback.get());
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void report(benchmark::State& state, uint64_t allocations, const sim_render::frame::FrameMeshes& meshes) {
  const double frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
  state.counters["visible_cells"] = static_cast<double>(meshes.grid.visible_cells.size());
  state.counters["content_vertices"] = static_cast<double>(meshes.grid.content.size());
}

// Our CPU work of a frame whose caches are all valid.
void BM_FramePrepareSteady(benchmark::State& state) {
  const SimState& sim = running_board();
  const FrameInput input = frame_input(sim);
  sim_render::frame::FrameMeshes meshes;
  sim_render::frame::prepare_frame_meshes(meshes, input, kWidth, kHeight);  // fills the cache
  const uint64_t before = bench::allocation_count();
  for (auto _ : state) {
    auto prepared = sim_render::frame::prepare_frame_meshes(meshes, input, kWidth, kHeight);
    benchmark::DoNotOptimize(prepared);
  }
  report(state, bench::allocation_count() - before, meshes);
}
BENCHMARK(BM_FramePrepareSteady)->Unit(benchmark::kMicrosecond);

// Our CPU work of a frame after the live levels changed: the content mesh is rebuilt.
void BM_FramePrepareLiveChange(benchmark::State& state) {
  SimState& sim = running_board();
  const FrameInput input = frame_input(sim);
  sim_render::frame::FrameMeshes meshes;
  sim_render::frame::prepare_frame_meshes(meshes, input, kWidth, kHeight);
  const uint64_t before = bench::allocation_count();
  for (auto _ : state) {
    sim.electrical.advance_live_revision();
    auto prepared = sim_render::frame::prepare_frame_meshes(meshes, input, kWidth, kHeight);
    benchmark::DoNotOptimize(prepared);
  }
  report(state, bench::allocation_count() - before, meshes);
}
BENCHMARK(BM_FramePrepareLiveChange)->Unit(benchmark::kMillisecond);

// The whole encode_and_submit call, the GPU's drawing excluded; optionally after a live
// change.
void run_encode(benchmark::State& state, bool live_change) {
  SimState& sim = running_board();
  RenderContext& context = headless_context();
  const FrameInput input = frame_input(sim);
  for (int i = 0; i < 3; ++i) {  // caches and buffers at their size
    if (!sim_render::frame::encode_and_submit_headless(context, input)) state.SkipWithError("frame failed");
    wait_for_gpu(context);
  }
  if (g_program.end == 0) dl_iterate_phdr(find_code_range, nullptr);
  bench::set_allocation_hook(attribute_allocation);
  void* warm_up[4];
  backtrace(warm_up, 4);  // loads the unwinder before anything is counted
  uint64_t allocations = 0;
  double cpu = 0.0;
  g_gpu_library_allocations = 0;
  g_program_allocations = 0;
  for (auto _ : state) {
    if (live_change) sim.electrical.advance_live_revision();
    const uint64_t allocations_before = bench::allocation_count();
    const double cpu_before = thread_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    t_attributing = true;
    auto outcome = sim_render::frame::encode_and_submit_headless(context, input);
    t_attributing = false;
    const auto end = std::chrono::steady_clock::now();
    cpu += thread_cpu_seconds() - cpu_before;
    allocations += bench::allocation_count() - allocations_before;
    if (!outcome) state.SkipWithError("frame failed");
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    wait_for_gpu(context);
  }
  report(state, allocations, context.state().frame_caches->meshes);
  const double frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["thread_cpu_us"] = cpu * 1e6 / frames;
  state.counters["allocs_gpu_library"] = static_cast<double>(g_gpu_library_allocations) / frames;
  state.counters["allocs_ours"] = static_cast<double>(g_program_allocations) / frames;
}

void BM_FrameEncodeSteady(benchmark::State& state) { run_encode(state, false); }
BENCHMARK(BM_FrameEncodeSteady)->UseManualTime()->Iterations(kGpuFrames)->Unit(benchmark::kMicrosecond);

void BM_FrameEncodeLiveChange(benchmark::State& state) { run_encode(state, true); }
BENCHMARK(BM_FrameEncodeLiveChange)->UseManualTime()->Iterations(kGpuFrames)->Unit(benchmark::kMillisecond);

// A steady frame drawn to the end by the GPU.
void BM_FrameWithGpu(benchmark::State& state) {
  SimState& sim = running_board();
  RenderContext& context = headless_context();
  const FrameInput input = frame_input(sim);
  for (auto _ : state) {
    if (!sim_render::frame::encode_and_submit_headless(context, input)) state.SkipWithError("frame failed");
    wait_for_gpu(context);
  }
}
BENCHMARK(BM_FrameWithGpu)->Iterations(kGpuFrames / 3)->Unit(benchmark::kMillisecond);

}  // namespace
