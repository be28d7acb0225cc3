/*
 * Checks how a comma-separated text becomes a LogFilter and how that filter then decides on a
 * record. parse_filter_directives returns the filter together with the entries it could not use,
 * level_for_target picks the level that holds for one target, and filter_enables sets a record's
 * level against it. A bare level is the default, while target=level holds for that target and the
 * modules below it. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "sim_shell/runtime/logging.h"

namespace {

using namespace sim_shell::runtime::logging;
using sim_core::log::Level;

TEST(FilterDirectives, DefaultDirectivesParse) {
  const ParsedFilter parsed = parse_filter_directives(kDefaultFilterDirectives);
  EXPECT_TRUE(parsed.invalid_directives.empty());
  EXPECT_EQ(parsed.filter.default_level, LevelFilter::Info);
  // Vectors compare element by element, so the order of the stored directives is checked as well
  // as their content.
  const std::vector<FilterDirective> expected = {{"sim_shell", LevelFilter::Debug}, {"sim_render", LevelFilter::Warn}};
  EXPECT_EQ(parsed.filter.target_directives, expected);
}

TEST(FilterDirectives, DefaultFilterMatchesTargetsByModulePath) {
  const LogFilter filter = parse_filter_directives(kDefaultFilterDirectives).filter;
  struct Case {
    const char* target;
    Level level;
    bool enabled;
  };
  // Each directive is tried on both sides of its limit: sim_shell passes Debug but not Trace,
  // sim_render passes Warn but not Info. Targets without a directive, the empty one included, fall
  // back to Info.
  const Case cases[] = {
      {"sim_shell", Level::Debug, true},
      {"sim_shell::runtime::app", Level::Debug, true},
      {"sim_shell::runtime::app", Level::Trace, false},
      // A longer name is not a child module: the bare level applies.
      {"sim_shellx::app", Level::Debug, false},
      {"sim_shellx::app", Level::Info, true},
      {"sim_render::gpu", Level::Info, false},
      {"sim_render::gpu", Level::Warn, true},
      {"sim_render", Level::Error, true},
      {"sim_core::sim", Level::Info, true},
      {"sim_core::sim", Level::Debug, false},
      {"", Level::Info, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filter_enables(filter, c.level, c.target), c.enabled)
        << c.target << " " << sim_core::log::level_name(c.level);
  }
}

TEST(FilterDirectives, MostSpecificTargetWinsWhateverTheOrder) {
  // Both texts must give the same answers. "sim_shell::runtime::app" lies below two directives,
  // error and trace, and the longer target wins with trace; "sim_shell::input" lies only below
  // sim_shell and gets error.
  for (const char* text :
       {"warn,sim_shell=error,sim_shell::runtime=trace", "sim_shell::runtime=trace,sim_shell=error,warn"}) {
    const LogFilter filter = parse_filter_directives(text).filter;
    EXPECT_EQ(level_for_target(filter, "sim_shell::runtime::app"), LevelFilter::Trace) << text;
    EXPECT_EQ(level_for_target(filter, "sim_shell::runtime"), LevelFilter::Trace) << text;
    EXPECT_EQ(level_for_target(filter, "sim_shell::input"), LevelFilter::Error) << text;
    EXPECT_EQ(level_for_target(filter, "sim_core::sim"), LevelFilter::Warn) << text;
  }
}

TEST(FilterDirectives, LevelNamesAreCaseInsensitiveWithAliases) {
  struct Case {
    const char* name;
    std::optional<LevelFilter> level;
  };
  // Unknown, empty and numeric names give nullopt, which differs from Off: a caller can tell a bad
  // level from one that silences a target.
  const Case cases[] = {
      {"off", LevelFilter::Off},
      {"ERROR", LevelFilter::Error},
      {"err", LevelFilter::Error},
      {"critical", LevelFilter::Error},
      {"Warn", LevelFilter::Warn},
      {"warning", LevelFilter::Warn},
      {"info", LevelFilter::Info},
      {"DEBUG", LevelFilter::Debug},
      {"trace", LevelFilter::Trace},
      {"loud", std::nullopt},
      {"", std::nullopt},
      {"3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_level_filter(c.name), c.level) << c.name;
}

TEST(FilterDirectives, InvalidEntriesAreCollectedAndTheRestApplies) {
  // Spaces around an entry and around '=' are dropped, so " debug " sets the default and "sim_x =
  // Trace" names the target sim_x. Blank entries are passed over without a report. An unknown
  // level, an empty target, a space inside a target or a second '=' makes an entry invalid.
  const ParsedFilter parsed = parse_filter_directives(
      "bogus, debug ,sim_core=loud,=info,a b=info,x=y=trace,,  ,sim_x = Trace,sim_core::sim=warn");
  const std::vector<std::string> invalid = {"bogus", "sim_core=loud", "=info", "a b=info", "x=y=trace"};
  EXPECT_EQ(parsed.invalid_directives, invalid);
  EXPECT_EQ(parsed.filter.default_level, LevelFilter::Debug);
  const std::vector<FilterDirective> expected = {{"sim_x", LevelFilter::Trace}, {"sim_core::sim", LevelFilter::Warn}};
  EXPECT_EQ(parsed.filter.target_directives, expected);
}

TEST(FilterDirectives, WithoutBareLevelOtherTargetsAreOff) {
  const LogFilter filter = parse_filter_directives("sim_core=debug").filter;
  EXPECT_TRUE(filter_enables(filter, Level::Debug, "sim_core::board"));
  EXPECT_FALSE(filter_enables(filter, Level::Error, "sim_shell::runtime::app"));
  // An empty text has no hidden default: even Error is off.
  EXPECT_FALSE(filter_enables(parse_filter_directives("").filter, Level::Error, "sim_core"));
}

TEST(FilterDirectives, LaterEntriesReplaceEarlierOnesForTheSameTarget) {
  // The last entry wins for the bare level (trace, then off) and for a target (debug, then error),
  // and the replaced directive leaves no second element behind.
  const ParsedFilter parsed = parse_filter_directives("trace,sim_core=debug,off,sim_core=error");
  EXPECT_EQ(parsed.filter.default_level, LevelFilter::Off);
  const std::vector<FilterDirective> expected = {{"sim_core", LevelFilter::Error}};
  EXPECT_EQ(parsed.filter.target_directives, expected);
  EXPECT_FALSE(filter_enables(parsed.filter, Level::Warn, "sim_core"));
  EXPECT_TRUE(filter_enables(parsed.filter, Level::Error, "sim_core"));
}

}  // namespace
