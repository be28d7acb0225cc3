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
  TutorialRuntime lesson = started(start_node("placeholder"));
  lesson.prompt.state = state;
  lesson.line_text.clear();
  lesson.options.clear();
  return lesson;
}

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
  size_t wrap_chars;
};

// The panel is 70% of the window, between 360 and 820 wide, and wraps at 11 pixels a
// character after 52 pixels of margin.
TEST(TutorialLayout, PanelWidthAndWrapWidthFollowTheWindow) {
  const WidthCase cases[] = {
      {1000.0f, 150.0f, 850.0f, 58},
      {400.0f, 20.0f, 380.0f, 28},
      {3000.0f, 1090.0f, 1910.0f, 69},
      {1280.0f, 230.0f, 1050.0f, 69},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.width);
    // Two words of exactly the wrap width fit on one line; one more byte needs two.
    const std::string fits = std::string(c.wrap_chars - 2, 'a') + " b";
    const std::string spills = std::string(c.wrap_chars - 1, 'a') + " b";
    const TutorialLayout one = line(fits).compute_layout(c.width, 1000.0f);
    EXPECT_EQ(one.panel.x0, c.x0);
    EXPECT_EQ(one.panel.x1, c.x1);
    EXPECT_EQ(one.content_height, 1 * 27 + 40);
    EXPECT_EQ(line(spills).compute_layout(c.width, 1000.0f).content_height, 2 * 27 + 40);
  }
}

TEST(TutorialLayout, LineWithContinueButton) {
  // 58 characters a line at W = 1000: three lines.
  const std::string text = std::string(50, 'a') + " " + std::string(50, 'b') + " " + std::string(50, 'c');
  const TutorialLayout layout = line(text, "Next").compute_layout(1000.0f, 1000.0f);
  EXPECT_EQ(layout.content_height, 165.0f);
  EXPECT_EQ(layout.panel, (Rect{150.0f, 12.0f, 850.0f, 177.0f}));
  ASSERT_TRUE(layout.has_continue);
  EXPECT_EQ(layout.continue_button, (Rect{426.0f, 131.0f, 574.0f, 167.0f}));
  EXPECT_TRUE(layout.option_rows.empty());
}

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
  HeightCase cases[] = {
      {"line without button", line("short"), 67.0f, 96.0f},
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

TEST(TutorialLayout, TallPanelsAreClampedButEveryOptionRowIsLaidOut) {
  TutorialRuntime lesson = showing(PromptState::Options);
  for (int i = 0; i < 10; ++i) lesson.options.push_back({"option " + std::to_string(i), i != 3});
  const TutorialLayout layout = lesson.compute_layout(1000.0f, 600.0f);
  EXPECT_EQ(layout.content_height, 600.0f);
  EXPECT_FLOAT_EQ(layout.panel.y1, 240.0f);
  ASSERT_EQ(layout.option_rows.size(), 10u);
  EXPECT_EQ(layout.option_rows[0].rect, (Rect{166.0f, 72.0f, 834.0f, 108.0f}));
  EXPECT_EQ(layout.option_rows[9].rect, (Rect{166.0f, 468.0f, 834.0f, 504.0f}));
  EXPECT_EQ(layout.option_rows[3].label, "option 3");
  EXPECT_FALSE(layout.option_rows[3].available);
  EXPECT_FALSE(layout.has_continue);
  // Rows below the panel cannot be clicked.
  EXPECT_FALSE(lesson.captures_pointer(500.0f, layout.option_rows[9].rect.center_y(), 1000.0f, 600.0f));
}

TEST(TutorialLayout, AWindowTooShortForTheMinimumCapsThePanel) {
  const TutorialLayout layout = line("short", "Go").compute_layout(1000.0f, 200.0f);
  EXPECT_FLOAT_EQ(layout.panel.y1, 12.0f + 0.38f * 200.0f);
  EXPECT_FLOAT_EQ(layout.continue_button.y1, layout.panel.y1 - 10.0f);
}

TEST(TutorialLayout, NonsenseViewportsGiveAPanelWithoutCrashing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float width : {nan, inf, -inf, 0.0f, -50.0f}) {
    const TutorialLayout layout = line("text", "Go").compute_layout(width, 720.0f);
    const float panel_width = layout.panel.x1 - layout.panel.x0;
    if (std::isfinite(width)) {
      EXPECT_EQ(panel_width, 360.0f);
    }
  }
  EXPECT_FALSE(line("text").captures_pointer(10.0f, 20.0f, nan, nan));
}

}  // namespace
