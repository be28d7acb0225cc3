/*
 * Pins how environment variables turn into logging settings: the directory, the two numeric limits
 * and the filter, and also how a start time becomes a file name. The table tests wrap a map with
 * env_table and pass that lookup to the functions under test, so a row states the complete set of
 * variables it depends on. Rejected values are expected to fall through to the next source or to a
 * default, not to raise an error.
 */
#include <gtest/gtest.h>

#include <limits>

#include "logging_test_support.h"
#include "sim_shell/runtime/logging.h"

namespace {

using namespace sim_shell::runtime::logging;
using logging_test::env_table;
namespace fs = std::filesystem;

// SIM_LOG_DIR is taken exactly as written, while the other sources get a subdirectory appended. A
// SIM_LOG_DIR that is blank or not valid UTF-8 falls through to the next variable. XDG_STATE_HOME
// differs: set but empty it still wins over HOME, which yields the relative path kelvari/logs.
TEST(LogDir, FollowsTheVariablesInOrder) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    fs::path expected;
  };
  const Case cases[] = {
      {"SIM_LOG_DIR wins",
       {{"SIM_LOG_DIR", "/logs/here"}, {"XDG_STATE_HOME", "/state"}, {"HOME", "/home/u"}},
       "/logs/here"},
      {"surrounding spaces are kept", {{"SIM_LOG_DIR", "  /logs/here  "}, {"HOME", "/home/u"}}, "  /logs/here  "},
      {"spaces only are ignored", {{"SIM_LOG_DIR", "   "}, {"XDG_STATE_HOME", "/state"}}, "/state/kelvari/logs"},
      {"empty is ignored", {{"SIM_LOG_DIR", ""}, {"HOME", "/home/u"}}, "/home/u/.local/state/kelvari/logs"},
      {"Unicode white space only is ignored",
       {{"SIM_LOG_DIR", "\xC2\xA0\t\xE3\x80\x80"}, {"HOME", "/home/u"}},
       "/home/u/.local/state/kelvari/logs"},
      {"invalid UTF-8 is ignored",
       {{"SIM_LOG_DIR", "/logs/\xFF"}, {"HOME", "/home/u"}},
       "/home/u/.local/state/kelvari/logs"},
      {"overlong UTF-8 is ignored",
       {{"SIM_LOG_DIR", "/logs/\xC0\xAF"}, {"HOME", "/home/u"}},
       "/home/u/.local/state/kelvari/logs"},
      {"non-ASCII UTF-8 is used", {{"SIM_LOG_DIR", "/logs/\xC3\xA9t\xC3\xA9"}}, "/logs/\xC3\xA9t\xC3\xA9"},
      {"XDG_STATE_HOME before HOME", {{"XDG_STATE_HOME", "/state"}, {"HOME", "/home/u"}}, "/state/kelvari/logs"},
      {"XDG_STATE_HOME counts when empty", {{"XDG_STATE_HOME", ""}, {"HOME", "/home/u"}}, "kelvari/logs"},
      {"HOME fallback", {{"HOME", "/home/u"}}, "/home/u/.local/state/kelvari/logs"},
      {"temporary directory last", {{"TMPDIR", "/scratch"}}, "/scratch/kelvari/kelvari/logs"},
      {"temporary directory default", {}, "/tmp/kelvari/kelvari/logs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_log_dir(env_table(c.env)), c.expected) << c.what;
  }
}

// Zero, signs other than one leading plus, spaces, hex and trailing characters all give the
// default. So does overflow: 18446744073709551615 is accepted as the largest uint64_t, but one
// more falls back to the default and is not clamped.
TEST(LogLimits, ParseDecimalWithOptionalPlusElseDefault) {
  struct Case {
    std::optional<std::string> value;
    uint64_t expected;
  };
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  const Case cases[] = {
      {std::nullopt, 8},
      {"5", 5},
      {"+5", 5},
      {"0", 8},
      {"+0", 8},
      {"-3", 8},
      {"-0", 8},
      {" 5", 8},
      {"5 ", 8},
      {"abc", 8},
      {"5x", 8},
      {"+", 8},
      {"", 8},
      {"0x10", 8},
      {"18446744073709551615", kMax},
      {"18446744073709551616", 8},
      {"99999999999999999999999", 8},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env;
    // One value drives both variables, and a null value leaves both unset.
    if (c.value) env["SIM_LOG_MAX_FILES"] = *c.value;
    if (c.value) env["SIM_LOG_MAX_TOTAL_BYTES"] = *c.value;
    const LogConfig config = read_log_config(env_table(env));
    const std::string shown = c.value.value_or("<unset>");
    EXPECT_EQ(config.max_files, c.expected) << shown;
    // An expected 8 doubles as the mark for "default", since that is the default file count. A new
    // row whose valid value is 8 would therefore wrongly expect the default byte limit here.
    EXPECT_EQ(config.max_total_bytes, c.expected == 8 ? kDefaultMaxTotalBytes : c.expected) << shown;
  }
}

// SPDLOG_LEVEL is all or nothing: in "debug,sim_render=loud" the bad second entry discards the
// good "debug" as well, and SIM_LOG_FILTER decides.
TEST(LogFilterChoice, FacilityVariableWinsWhenValidElseSimLogFilterElseDefault) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string expected_directives;  // parsed the same way for comparison
  };
  const Case cases[] = {
      {"default", {}, std::string(kDefaultFilterDirectives)},
      {"blank SIM_LOG_FILTER", {{"SIM_LOG_FILTER", "  "}}, std::string(kDefaultFilterDirectives)},
      {"SIM_LOG_FILTER", {{"SIM_LOG_FILTER", "warn,sim_core=trace"}}, "warn,sim_core=trace"},
      {"SPDLOG_LEVEL wins",
       {{"SIM_LOG_FILTER", "warn"}, {"SPDLOG_LEVEL", "debug,sim_render=off"}},
       "debug,sim_render=off"},
      {"SPDLOG_LEVEL with an invalid entry is not used",
       {{"SIM_LOG_FILTER", "warn"}, {"SPDLOG_LEVEL", "debug,sim_render=loud"}},
       "warn"},
      {"blank SPDLOG_LEVEL is not used", {{"SPDLOG_LEVEL", " "}}, std::string(kDefaultFilterDirectives)},
  };
  for (const Case& c : cases) {
    const auto env = env_table(c.env);
    const ParsedFilter chosen = select_log_filter(env, read_log_config(env));
    EXPECT_EQ(chosen.filter, parse_filter_directives(c.expected_directives).filter) << c.what;
  }
}

// Unlike SPDLOG_LEVEL, this variable keeps its valid entries when one is bad, and the bad one is
// returned so that set-up can warn about it.
TEST(LogFilterChoice, InvalidSimLogFilterEntriesAreSkippedAndReported) {
  const auto env = env_table({{"SIM_LOG_FILTER", "warn,nonsense,sim_core=trace"}});
  const ParsedFilter chosen = select_log_filter(env, read_log_config(env));
  EXPECT_EQ(chosen.filter, parse_filter_directives("warn,sim_core=trace").filter);
  EXPECT_EQ(chosen.invalid_directives, std::vector<std::string>{"nonsense"});
}

TEST(LogFileName, IsHexMillisecondsSinceTheEpoch) {
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  EXPECT_EQ(log_file_name(system_clock::time_point{}), "sim-shell-0x0.log");
  EXPECT_EQ(log_file_name(system_clock::time_point{milliseconds{0x18d2f3a4b5c}}), "sim-shell-0x18d2f3a4b5c.log");
  // Sub-millisecond parts are cut, not rounded.
  EXPECT_EQ(log_file_name(system_clock::time_point{milliseconds{255}} + std::chrono::microseconds{999}),
            "sim-shell-0xff.log");
  // A clock set before 1970 gives zero, not a negative number or a huge wrapped one.
  EXPECT_EQ(log_file_name(system_clock::time_point{milliseconds{-5000}}), "sim-shell-0x0.log");
}

}  // namespace
