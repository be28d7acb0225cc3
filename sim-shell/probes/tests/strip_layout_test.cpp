#include "sim_shell/probes/strip_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "sim_render/toolbox/layout.h"

namespace sim_shell::probes {
namespace {

namespace layout = sim_render::toolbox::layout;

// Where toolbox tooltips show: a band above the bar, ending 8 pixels above it.
float tooltip_band_top(float width, float height, float density) {
  const sim_render::toolbox::ToolboxLayout bar = layout::toolbox_layout_with_density(width, height, density);
  const float band = layout::rnd(0.3f * bar.bar.height());
  return bar.bar.y0 - 8.0f - band;
}

// What every strip keeps to: inside the window, clear of the toolbox and its tooltip band
// and of the lesson panel, rows inside the panel in order and apart.
void expect_keeps_clear(const StripLayout& strip, float width, float height, float density,
                        std::optional<Rect> lesson_panel) {
  EXPECT_GE(strip.panel.x0, 0.0f);
  EXPECT_LE(strip.panel.x1, width);
  EXPECT_LT(strip.panel.y1, tooltip_band_top(width, height, density));
  if (lesson_panel) {
    EXPECT_GT(strip.panel.y0, lesson_panel->y1);
  }
  for (size_t i = 0; i < strip.row_count; ++i) {
    const StripRow& row = strip.rows[i];
    EXPECT_GE(row.label.x0, strip.panel.x0);
    EXPECT_LE(row.wave.x1, strip.panel.x1);
    EXPECT_GE(row.label.y0, strip.panel.y0);
    EXPECT_LE(row.label.y1, strip.panel.y1);
    EXPECT_LT(row.label.x1, row.wave.x0);
    EXPECT_EQ(row.label.y0, row.wave.y0);
    EXPECT_EQ(row.label.y1, row.wave.y1);
    if (i > 0) {
      EXPECT_GT(row.label.y0, strip.rows[i - 1].label.y1);
    }
  }
  EXPECT_FLOAT_EQ(strip.tick_width * static_cast<float>(kHistoryTicks), strip.rows[0].wave.width());
}

TEST(StripLayout, GeometryFollowsTheDensity) {
  struct Case {
    float width, height, density;
    Rect panel;
    StripRow first;
    StripRow second;
    float font_size, tick_width, line_width;
  };
  // 1280 x 720 at density 1: rows of 24 with 4 between and 8 of padding, a 76-pixel label
  // column and 400 pixels of wave (2 per tick), centred, its bottom 4 above the tooltip
  // band (bar top 613, band 29 tall). The same logical window at density 2 doubles every
  // size, each rounded after scaling (rows of 49: 2 x 24.48).
  const Case cases[] = {
      {1280,
       720,
       1.0f,
       {390, 504, 890, 572},
       {{398, 512, 474, 536}, {482, 512, 882, 536}},
       {{398, 540, 474, 564}, {482, 540, 882, 564}},
       14.4f,
       2.0f,
       2.0f},
      {2560,
       1440,
       2.0f,
       {780, 1014, 1780, 1152},
       {{796, 1030, 948, 1079}, {964, 1030, 1764, 1079}},
       {{796, 1087, 948, 1136}, {964, 1087, 1764, 1136}},
       29.4f,
       4.0f,
       3.0f},
  };
  for (const Case& c : cases) {
    const std::optional<StripLayout> strip = strip_layout_with_density(c.width, c.height, c.density, 2, std::nullopt);
    ASSERT_TRUE(strip) << c.density;
    EXPECT_EQ(strip->panel, c.panel) << c.density;
    ASSERT_EQ(strip->row_count, 2u);
    EXPECT_EQ(strip->rows[0].label, c.first.label) << c.density;
    EXPECT_EQ(strip->rows[0].wave, c.first.wave) << c.density;
    EXPECT_EQ(strip->rows[1].label, c.second.label) << c.density;
    EXPECT_EQ(strip->rows[1].wave, c.second.wave) << c.density;
    EXPECT_FLOAT_EQ(strip->font_size, c.font_size);
    EXPECT_FLOAT_EQ(strip->tick_width, c.tick_width);
    EXPECT_FLOAT_EQ(strip->line_width, c.line_width);
    expect_keeps_clear(*strip, c.width, c.height, c.density, std::nullopt);
  }
}

TEST(StripLayout, RowsStackUpwardFromTheToolboxAndStopAtEight) {
  std::optional<StripLayout> one = strip_layout_with_density(1280, 720, 1.0f, 1, std::nullopt);
  std::optional<StripLayout> eight = strip_layout_with_density(1280, 720, 1.0f, 8, std::nullopt);
  std::optional<StripLayout> twelve = strip_layout_with_density(1280, 720, 1.0f, 12, std::nullopt);
  ASSERT_TRUE(one && eight && twelve);
  EXPECT_EQ(one->panel.y1, 572.0f);
  EXPECT_EQ(eight->panel.y1, 572.0f);
  EXPECT_EQ(one->panel.height(), 8.0f + 24.0f + 8.0f);
  EXPECT_EQ(eight->panel.height(), 16.0f + 8 * 24.0f + 7 * 4.0f);
  EXPECT_EQ(twelve->row_count, kMaxProbes);
  EXPECT_EQ(twelve->panel, eight->panel);
  expect_keeps_clear(*eight, 1280, 720, 1.0f, std::nullopt);
  EXPECT_FALSE(strip_layout_with_density(1280, 720, 1.0f, 0, std::nullopt));
}

TEST(StripLayout, RowsShrinkBelowALessonPanelAndTheStripHidesWhenTheyCannot) {
  // 1280 x 500: the lesson panel at its tallest (0.38 H) ends at 202; eight rows of 20
  // do not fit between it and the tooltip band (bottom 384), rows of 16 do.
  const Rect lesson{230, 12, 1050, 202};
  const std::optional<StripLayout> squeezed = strip_layout_with_density(1280, 500, 1.0f, 8, lesson);
  ASSERT_TRUE(squeezed);
  EXPECT_EQ(squeezed->rows[0].label.height(), 16.0f);
  EXPECT_EQ(squeezed->panel.y1, 384.0f);
  expect_keeps_clear(*squeezed, 1280, 500, 1.0f, lesson);
  // Without the lesson the rows keep their size.
  const std::optional<StripLayout> free = strip_layout_with_density(1280, 500, 1.0f, 8, std::nullopt);
  ASSERT_TRUE(free);
  EXPECT_EQ(free->rows[0].label.height(), 20.0f);

  // 1280 x 400 leaves rows of 8 pixels: too small to read, so no strip.
  EXPECT_FALSE(strip_layout_with_density(1280, 400, 1.0f, 8, Rect{230, 12, 1050, 164}));
  EXPECT_TRUE(strip_layout_with_density(1280, 400, 1.0f, 2, Rect{230, 12, 1050, 164}));
}

TEST(StripLayout, ANarrowWindowNarrowsTheWave) {
  const std::optional<StripLayout> strip = strip_layout_with_density(450, 300, 1.0f, 1, std::nullopt);
  ASSERT_TRUE(strip);
  // 450 less the edge margins (2 each) and the label column with its padding (100).
  EXPECT_EQ(strip->rows[0].wave.width(), 346.0f);
  EXPECT_EQ(strip->panel.x0, 2.0f);
  EXPECT_EQ(strip->panel.x1, 448.0f);
  expect_keeps_clear(*strip, 450, 300, 1.0f, std::nullopt);
  // A non-finite density counts as 1.
  const std::optional<StripLayout> nan = strip_layout_with_density(1280, 720, std::nanf(""), 2, std::nullopt);
  ASSERT_TRUE(nan);
  EXPECT_EQ(nan->panel, (Rect{390, 504, 890, 572}));
}

}  // namespace
}  // namespace sim_shell::probes
