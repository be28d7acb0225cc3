#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lesson_fixture.h"

namespace {

using sim_tutorial::runtime::TutorialRuntime;
using sim_tutorial::testing::start_node;
using sim_tutorial::testing::started;
using sim_tutorial::types::PromptState;
using sim_tutorial::types::Rect;
using sim_tutorial::types::TutorialLayout;
using sim_tutorial::types::TutorialOption;
using sim_tutorial::types::WaitCondition;
using sim_tutorial::types::WaitKind;

// A runtime whose prompt the test sets by hand: the layout depends on nothing else.
TutorialRuntime showing(PromptState state) {
  // Starting the lesson leaves it at the line "placeholder"; text and options are cleared below so
  // that neither adds to the measured height.
  TutorialRuntime lesson = started(start_node("placeholder"));
  lesson.prompt.state = state;
  lesson.line_text.clear();
  lesson.options.clear();
  return lesson;
}

// An empty continue_label means that the panel has no button.
TutorialRuntime line(std::string text, std::string continue_label = "") {
  TutorialRuntime lesson = showing(PromptState::Line);
  lesson.line_text = std::move(text);
  lesson.continue_label = std::move(continue_label);
  return lesson;
}

struct WidthCase {
  float width;
  float x0;
  float x1;
  size_t line_chars;
};

// The panel is 70% of the window, between 360 and 820 wide, and wraps its text to the
// panel less 20 pixels each side, measured in the font's advance (about 12 pixels a
// character at 20 pixels).
TEST(TutorialLayout, PanelWidthAndWrapWidthFollowTheWindow) {
  const WidthCase cases[] = {
      {1000.0f, 150.0f, 850.0f, 54},
      {400.0f, 20.0f, 380.0f, 26},
      {3000.0f, 1090.0f, 1910.0f, 64},
      {1280.0f, 230.0f, 1050.0f, 64},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.width);
    // Two words of exactly the line's width fit on one line; one more character needs two.
    const std::string fits = std::string(c.line_chars - 2, 'a') + " b";
    const std::string spills = std::string(c.line_chars - 1, 'a') + " b";
    const TutorialLayout one = line(fits).compute_layout(c.width, 1000.0f);
    EXPECT_EQ(one.panel.x0, c.x0);
    EXPECT_EQ(one.panel.x1, c.x1);
    EXPECT_EQ(one.content_height, 1 * 27 + 40);
    EXPECT_EQ(one.text_lines, std::vector<std::string>{fits});
    EXPECT_EQ(line(spills).compute_layout(c.width, 1000.0f).content_height, 2 * 27 + 40);
  }
}

// Whatever measures the text decides the lines: the window's renderer hands its own.
TEST(TutorialLayout, TheHostsMeasureDecidesTheLines) {
  TutorialRuntime lesson = line("aaaa bbbb cccc");
  lesson.text_measure = [](std::string_view text, float) { return 100.0f * static_cast<float>(text.size()); };
  // 660 pixels of text at 100 a byte: "aaaa" (400) fits, "aaaa bbbb" (900) does not.
  const TutorialLayout layout = lesson.compute_layout(1000.0f, 1000.0f);
  EXPECT_EQ(layout.text_lines, (std::vector<std::string>{"aaaa", "bbbb", "cccc"}));
  EXPECT_EQ(layout.content_height, 3 * 27 + 40);
}

TEST(TutorialLayout, LineWithContinueButton) {
  // 54 characters a line at W = 1000: three lines.
  const std::string text = std::string(50, 'a') + " " + std::string(50, 'b') + " " + std::string(50, 'c');
  const TutorialLayout layout = line(text, "Next").compute_layout(1000.0f, 1000.0f);
  EXPECT_EQ(layout.content_height, 165.0f);
  EXPECT_EQ(layout.panel, (Rect{150.0f, 12.0f, 850.0f, 177.0f}));
  ASSERT_TRUE(layout.has_continue);
  EXPECT_EQ(layout.continue_button, (Rect{426.0f, 131.0f, 574.0f, 167.0f}));
  EXPECT_EQ(layout.continue_label, "Next");
  EXPECT_EQ(layout.text_lines.size(), 3u);
  // The text sits between the panel's top margin and the button.
  EXPECT_EQ(layout.text_area, (Rect{170.0f, 32.0f, 830.0f, 121.0f}));
  EXPECT_TRUE(layout.option_rows.empty());
}

// Separates the height the content asks for from the place where the panel really ends, as a
// minimum may lie between them.
struct HeightCase {
  const char* what;
  TutorialRuntime lesson;
  float content;
  float panel_bottom;  // with H = 1000
};

TEST(TutorialLayout, PanelHeightIsTheContentWithinItsMinimum) {
  TutorialRuntime wait_two_lines = showing(PromptState::Wait);
  wait_two_lines.prompt.wait_text = std::string(60, 'w') + " x";
  wait_two_lines.prompt.wait_condition = WaitCondition{WaitKind::PlacedMetal, 0, 0, 0, 0, {}};
  TutorialRuntime two_options = showing(PromptState::Options);
  two_options.options = {{"yes", true}, {"no", false}};
  TutorialRuntime spoken = line("short");
  spoken.speaker = "Ada";
  HeightCase cases[] = {
      {"line without button", line("short"), 67.0f, 96.0f},
      // The speaker's row comes on top of the text.
      {"line with a speaker", std::move(spoken), 94.0f, 106.0f},
      {"line with button", line("short", "Go"), 111.0f, 124.0f},
      {"empty line", line(""), 40.0f, 96.0f},
      {"empty wait", showing(PromptState::Wait), 62.0f, 96.0f},
      {"wait of two lines", std::move(wait_two_lines), 116.0f, 128.0f},
      {"two options", std::move(two_options), 216.0f, 228.0f},
      {"no options", showing(PromptState::Options), 120.0f, 132.0f},
      {"finished", showing(PromptState::Finished), 100.0f, 124.0f},
  };
  for (const HeightCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TutorialLayout layout = c.lesson.compute_layout(1000.0f, 1000.0f);
    EXPECT_EQ(layout.content_height, c.content);
    EXPECT_EQ(layout.panel.y0, 12.0f);
    EXPECT_EQ(layout.panel.y1, c.panel_bottom);
  }
}

TEST(TutorialLayout, TallPanelsAreClampedAndLayOutTheRowsThatFit) {
  TutorialRuntime lesson = showing(PromptState::Options);
  for (int i = 0; i < 10; ++i) lesson.options.push_back({"option " + std::to_string(i), i != 3});
  const TutorialLayout layout = lesson.compute_layout(1000.0f, 600.0f);
  EXPECT_EQ(layout.content_height, 600.0f);
  EXPECT_FLOAT_EQ(layout.panel.y1, 240.0f);
  // Rows 0 to 3 end above y 240; the others would lie below the panel, out of reach.
  ASSERT_EQ(layout.option_rows.size(), 4u);
  EXPECT_EQ(layout.option_rows[0].rect, (Rect{166.0f, 72.0f, 834.0f, 108.0f}));
  EXPECT_EQ(layout.option_rows[3].rect, (Rect{166.0f, 204.0f, 834.0f, 240.0f}));
  EXPECT_EQ(layout.option_rows[3].label, "option 3");
  EXPECT_FALSE(layout.option_rows[3].available);
  EXPECT_FALSE(layout.has_continue);
  for (const auto& row : layout.option_rows)
    EXPECT_TRUE(lesson.captures_pointer(500.0f, row.rect.center_y(), 1000.0f, 600.0f));
}

// A megabyte of prompt lays out no more than its first few kilobytes, and the panel shows
// what fits, ending in an ellipsis where text was cut.
TEST(TutorialLayout, HugeTextIsBoundedToWhatThePanelShows) {
  std::string words;
  while (words.size() < 1'000'000) words += "word ";
  const std::string one_word(1'000'000, 'x');
  for (const std::string* text : {static_cast<const std::string*>(&words), &one_word}) {
    SCOPED_TRACE(text == &words ? "a megabyte of words" : "a one-megabyte word");
    TutorialRuntime lesson = line(*text, "Go");
    const TutorialLayout layout = lesson.compute_layout(1280.0f, 720.0f);
    // 4 KiB at 64 characters a line is at most 65 lines.
    EXPECT_LE(layout.content_height, 66.0f * 27.0f + 84.0f);
    EXPECT_FLOAT_EQ(layout.panel.y1, 12.0f + 0.38f * 720.0f);
    ASSERT_FALSE(layout.text_lines.empty());
    EXPECT_LE(static_cast<float>(layout.text_lines.size()) * 27.0f, layout.text_area.y1 - layout.text_area.y0);
    EXPECT_TRUE(layout.text_lines.back().ends_with("\u2026"));
    for (const std::string& shown : layout.text_lines) {
      EXPECT_LE(sim_tutorial::types::monospace_text_width(shown, 20.0f), layout.text_area.x1 - layout.text_area.x0);
    }
  }

  // Twenty thousand options: only the rows on the panel, each label fitted to its row.
  TutorialRuntime many = showing(PromptState::Options);
  for (int i = 0; i < 20'000; ++i) many.options.push_back({std::string(200, 'o'), true});
  const TutorialLayout rows = many.compute_layout(1280.0f, 720.0f);
  EXPECT_EQ(rows.option_rows.size(), 5u);
  const auto& first = rows.option_rows.front();
  EXPECT_TRUE(first.label.ends_with("\u2026"));
  EXPECT_LE(sim_tutorial::types::monospace_text_width(first.label, 18.0f), first.rect.x1 - first.rect.x0);
}

TEST(TutorialLayout, AWindowTooShortForTheMinimumCapsThePanel) {
  const TutorialLayout layout = line("short", "Go").compute_layout(1000.0f, 200.0f);
  // The cap wins over the minimum: 38% of 200 is 76, less than the 112 that a line with a button
  // otherwise gets. The button moves up with the panel's bottom edge.
  EXPECT_FLOAT_EQ(layout.panel.y1, 12.0f + 0.38f * 200.0f);
  EXPECT_FLOAT_EQ(layout.continue_button.y1, layout.panel.y1 - 10.0f);
}

TEST(TutorialLayout, NonsenseViewportsGiveAPanelWithoutCrashing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float width : {nan, inf, -inf, 0.0f, -50.0f}) {
    const TutorialLayout layout = line("text", "Go").compute_layout(width, 720.0f);
    const float panel_width = layout.panel.x1 - layout.panel.x0;
    // For 0 and -50 the minimum width must hold. For NaN and the infinities the test only asks
    // that the call returns, so no width is compared.
    if (std::isfinite(width)) {
      EXPECT_EQ(panel_width, 360.0f);
    }
  }
  // With a window size of NaN the panel must claim no point, or it would take clicks it cannot be
  // shown to contain.
  EXPECT_FALSE(line("text").captures_pointer(10.0f, 20.0f, nan, nan));
}

}  // namespace
