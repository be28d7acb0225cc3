// Text and icon rasterisation on the processor. BM_ColdStartAllHudLabels must run first in
// its process (it is registered first): its one iteration includes parsing the three
// fonts, as the first frame that draws the heads-up display pays it.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "sim_render/labels/cursors.h"
#include "sim_render/labels/hud_glyphs.h"
#include "sim_render/labels/icons.h"
#include "sim_render/labels/text.h"

namespace {

using namespace sim_render::labels;
using sim_vocabulary::toolbox::EditorMode;
using sim_vocabulary::toolbox::HistoryButton;
using sim_vocabulary::toolbox::MetalPickerItem;
using sim_vocabulary::toolbox::SelectionButton;
using sim_vocabulary::toolbox::SettingsItem;

// Every label the heads-up display can show at density 2 in a 1000 px high window.
size_t rasterize_all_hud_labels() {
  constexpr float kHeight = 1000.0f;
  constexpr float kDensity = 2.0f;
  // Base size shared by the glyphs below: the slot loop passes it through slot_icon_size, while
  // the other toolbox glyphs are drawn at this size directly.
  const float s = sim_render::toolbox::layout::toolbox_tool_size_with_density(kHeight, kDensity);
  size_t texels = 0;
  // Adding up the areas makes the returned total depend on each raster's dimensions, which gives
  // the benchmarks one value to keep alive. The width is widened to size_t before the
  // multiplication, so the product is not computed in a narrower type.
  const auto add = [&](const text::RasterizedLabel& label) { texels += size_t{label.width} * label.height; };
  for (size_t slot = 0; slot < 9; ++slot) {
    add(icons::rasterize_toolbox_glyph(hud::slot_glyph(slot, EditorMode::Paint, false),
                                       hud::slot_icon_size(slot, s, kHeight, kDensity)));
  }
  // Slot 8 is drawn a second time with the last flag true; the loop above covered it, as its ninth
  // pass, with the flag false.
  add(icons::rasterize_toolbox_glyph(hud::slot_glyph(8, EditorMode::Paint, true), s));
  // The modes are listed by hand, so a new one has to be added here to be counted, whereas the
  // settings loop below follows kSettingsItemCount.
  for (const EditorMode mode : {EditorMode::Paint, EditorMode::Erase, EditorMode::Select, EditorMode::Interact}) {
    add(icons::rasterize_toolbox_glyph(hud::mode_glyph(mode), s));
  }
  add(icons::rasterize_toolbox_glyph(hud::history_glyph(HistoryButton::Undo), s));
  add(icons::rasterize_toolbox_glyph(hud::history_glyph(HistoryButton::Redo), s));
  add(icons::rasterize_toolbox_glyph(hud::selection_action_glyph(SelectionButton::Duplicate), s));
  add(icons::rasterize_toolbox_glyph(hud::selection_action_glyph(SelectionButton::Delete), s));
  add(icons::rasterize_toolbox_glyph(hud::metal_picker_glyph(MetalPickerItem::Metal), s));
  add(icons::rasterize_toolbox_glyph(hud::metal_picker_glyph(MetalPickerItem::MetalBridge), s));
  const float tooltip = hud::tooltip_label_size(kHeight, kDensity);
  // The cast relies on the SettingsItem values running from 0 to kSettingsItemCount - 1 without
  // gaps. Each item gets the same value text, a 1 followed by a multiplication sign.
  for (size_t item = 0; item < sim_vocabulary::toolbox::kSettingsItemCount; ++item) {
    add(text::rasterize_label_crisp(hud::settings_label_text(static_cast<SettingsItem>(item), "1\u00d7"), tooltip));
  }
  add(text::rasterize_label_crisp("Metal", tooltip));
  add(text::rasterize_label_crisp(text::coordinate_label_text(-5.0f, 0.9f),
                                  hud::coordinate_label_size(kHeight, kDensity)));
  return texels;
}

void BM_ColdStartAllHudLabels(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(rasterize_all_hud_labels());
}
// The fixed single iteration keeps the library from repeating the body until the timing settles:
// later passes would find the fonts parsed and average that cost away. Benchmarks run in the order
// they are registered, so this one has to stay above the others.
BENCHMARK(BM_ColdStartAllHudLabels)->Iterations(1)->Unit(benchmark::kMillisecond);

// Same work as the cold start, so the difference between the two is the first-use cost. If a
// filter leaves the cold start out, the first pass here pays for the fonts instead.
void BM_WarmAllHudLabels(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(rasterize_all_hud_labels());
}
BENCHMARK(BM_WarmAllHudLabels)->Unit(benchmark::kMillisecond);

void BM_CoordinateLabel(benchmark::State& state) {
  // The coordinate text is built inside the loop, so its formatting is timed along with the
  // rasterising. The size is fixed and does not follow the layout.
  for (auto _ : state)
    benchmark::DoNotOptimize(text::rasterize_label_crisp(text::coordinate_label_text(-5.0f, 0.9f), 40.0f));
}
BENCHMARK(BM_CoordinateLabel)->Unit(benchmark::kMicrosecond);

// This and the next two benchmarks draw at the same 88.0f, so their times compare one kind of
// glyph with another; change the size in all three together.
void BM_IconGlyph(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(icons::rasterize_toolbox_glyph(icons::GlyphSpec::icon(0xE8B8), 88.0f));
}
BENCHMARK(BM_IconGlyph)->Unit(benchmark::kMicrosecond);

void BM_SymbolGlyph(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(icons::rasterize_toolbox_glyph(icons::GlyphSpec::symbol(0xE6D0), 88.0f));
}
BENCHMARK(BM_SymbolGlyph)->Unit(benchmark::kMicrosecond);

void BM_LetterWithHalo(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(icons::rasterize_toolbox_glyph(icons::GlyphSpec::letters("M"), 88.0f));
}
BENCHMARK(BM_LetterWithHalo)->Unit(benchmark::kMicrosecond);

// Both pan cursors, as the window shell makes them the first time Space is held.
void BM_HandCursors(benchmark::State& state) {
  const float density = static_cast<float>(state.range(0));
  // One iteration makes the open and the closed hand, so the reported time is for the pair.
  for (auto _ : state) {
    benchmark::DoNotOptimize(cursors::rasterize_hand_cursor(cursors::Hand::Open, density));
    benchmark::DoNotOptimize(cursors::rasterize_hand_cursor(cursors::Hand::Closed, density));
  }
}
BENCHMARK(BM_HandCursors)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_MeasureTooltip(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(text::measure_text_width("Select (S)", 28.0f));
}
BENCHMARK(BM_MeasureTooltip)->Unit(benchmark::kMicrosecond);

}  // namespace
