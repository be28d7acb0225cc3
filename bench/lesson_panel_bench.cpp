// The lesson panel's cost in one frame, for a short prompt line and for a megabyte of text
// (words, and one word): the layout the frame asks for (drawing, the pointer and the
// cursor each ask), the panel's overlay lists, and the renderer packing its text blocks
// into the label atlas with the frame's raster cache. The text is wrapped once per prompt
// (the first frame, not measured) and only what the panel shows is laid out, so the
// megabyte costs a frame what a short prompt showing as many lines does.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "frame/overlay_pack.h"
#include "sim_render/labels/text.h"
#include "sim_shell/runtime/tutorial/host.h"
#include "sim_tutorial/runtime/tutorial_runtime.h"

namespace {

using sim_tutorial::runtime::TutorialRuntime;

constexpr float kWidth = 1280.0f;
constexpr float kHeight = 720.0f;

// 0: one short line; 1: a megabyte of words; 2: a one-megabyte word; 3: a short prompt of
// about 600 bytes, as many lines as the panel shows of the megabyte.
std::string prompt_text(int64_t kind) {
  if (kind == 0) return "Paint a wire from the power port to the output.";
  if (kind == 3) {
    std::string words;
    while (words.size() < 600) words += "signal ";
    return words;
  }
  if (kind == 1) {
    std::string words;
    while (words.size() < 1'000'000) words += "signal ";
    return words;
  }
  return std::string(1'000'000, 'x');
}

void BM_LessonPanelFrame(benchmark::State& state) {
  const std::string text = prompt_text(state.range(0));
  auto created = TutorialRuntime::create("title: Start\n---\nAda: " + text + "\nNext.\n===\n");
  if (!created) {
    state.SkipWithError("the lesson did not load");
    return;
  }
  TutorialRuntime lesson = std::move(*created);
  lesson.text_measure = &sim_render::labels::text::measure_text_width;
  std::vector<sim_render::frame::OverlayQuad> quads;
  std::vector<sim_render::frame::OverlayTextBlock> blocks;
  std::vector<sim_render::frame::OverlayElement> elements;
  sim_render::label_atlas::LabelAtlasCache atlas;
  sim_render::frame::overlay_pack::OverlayRasterCache rasters;
  // The prompt's first frame wraps its text and rasterises its lines.
  sim_shell::runtime::core::tutorial::build_overlay(lesson, kWidth, kHeight, 1.0f, quads, blocks, elements);
  (void)sim_render::frame::overlay_pack::pack_overlay_text_atlas(atlas, {}, blocks, {}, &rasters);
  for (auto _ : state) {
    benchmark::DoNotOptimize(lesson.captures_pointer(kWidth / 2.0f, 400.0f, kWidth, kHeight));
    benchmark::DoNotOptimize(
        sim_shell::runtime::core::tutorial::cursor_override(lesson, kWidth / 2.0f, 400.0f, kWidth, kHeight));
    sim_shell::runtime::core::tutorial::build_overlay(lesson, kWidth, kHeight, 1.0f, quads, blocks, elements);
    auto packed = sim_render::frame::overlay_pack::pack_overlay_text_atlas(atlas, {}, blocks, {}, &rasters);
    benchmark::DoNotOptimize(packed);
  }
  size_t shown = 0;
  for (const auto& block : blocks) shown += block.text.size();
  state.counters["prompt_bytes"] = static_cast<double>(text.size());
  state.counters["shown_bytes"] = static_cast<double>(shown);
}
BENCHMARK(BM_LessonPanelFrame)->ArgName("text")->Arg(0)->Arg(3)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
