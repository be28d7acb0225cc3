/*
 * Pins the exact text format_log_line makes of a record: UTC time with microseconds, level,
 * target, message, then key=value fields and one newline. The tests share one fixed time, so whole
 * lines can be compared. Escaping is pinned too, since a line break inside a message or field
 * would split the record.
 */
#include <gtest/gtest.h>

#include "sim_shell/runtime/logging.h"

namespace {

using namespace sim_shell::runtime::logging;
using sim_core::log::Level;
using sim_core::log::Record;

std::chrono::system_clock::time_point example_time() {
  using namespace std::chrono;
  // sys_days counts in UTC, so the result does not depend on the machine's time zone.
  return sys_days{year{2026} / 12 / 15} + hours{4} + minutes{21} + seconds{55} + microseconds{123456};
}

TEST(LogLineFormat, TimestampLevelTargetMessageAndFields) {
  const Record record{Level::Warn,
                      "sim_core::sim",
                      "invalid board edit batch ignored",
                      {{"err", "InvalidVia { cell: Cell { x: 1, y: 1 } }"}}};
  EXPECT_EQ(format_log_line(record, example_time()),
            "2026-12-15T04:21:55.123456Z  WARN sim_core::sim: invalid board edit batch ignored "
            "err=InvalidVia { cell: Cell { x: 1, y: 1 } }\n");
}

TEST(LogLineFormat, LevelNamesAreRightAlignedToFive) {
  struct Case {
    Level level;
    const char* shown;
  };
  const Case cases[] = {
      {Level::Error, "ERROR"}, {Level::Warn, " WARN"},  {Level::Info, " INFO"},
      {Level::Debug, "DEBUG"}, {Level::Trace, "TRACE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_log_line(Record{c.level, "t", "m", {}}, example_time()),
              std::string("2026-12-15T04:21:55.123456Z ") + c.shown + " t: m\n");
  }
}

TEST(LogLineFormat, SeveralFieldsAndLineBreaksStayOnOneLine) {
  const Record record{Level::Info, "sim_shell::runtime::app", "two\nlines", {{"a", "1"}, {"path", "x\r\ny"}}};
  EXPECT_EQ(format_log_line(record, example_time()),
            "2026-12-15T04:21:55.123456Z  INFO sim_shell::runtime::app: two\\nlines a=1 path=x\\r\\ny\n");
}

TEST(LogLineFormat, ControlBytesAndInvalidUtf8AreEscaped) {
  // Tabs and valid UTF-8 of two to four bytes pass unchanged. Invalid sequences are escaped byte
  // by byte, so the surrogate's three bytes give three escapes.
  const struct {
    // A std::string, because a NUL would end a C string early; the first case's length of 8 is 3 +
    // 1 + 4 bytes.
    std::string text;
    std::string shown;
  } cases[] = {
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"bell\x07 esc\x1b[31m del\x7f", "bell\\x07 esc\\x1b[31m del\\x7f"},
      {"tab\tstays", "tab\tstays"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA1", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA1"},
      {"cut \xC3 overlong \xC0\xAF surrogate \xED\xA0\x80 stray \x80",
       "cut \\xc3 overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80 stray \\x80"},
  };
  for (const auto& c : cases) {
    // The same text serves as message and field value, so both must be escaped alike.
    EXPECT_EQ(format_log_line(Record{Level::Warn, "t", c.text, {{"f", c.text}}}, example_time()),
              "2026-12-15T04:21:55.123456Z  WARN t: " + c.shown + " f=" + c.shown + "\n")
        << c.shown;
  }
}

}  // namespace
