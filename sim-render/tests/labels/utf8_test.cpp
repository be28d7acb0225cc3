/*
 * Checks UTF-8 encoding and decoding against one table of byte strings, then checks that encode
 * answers an empty string for surrogates and for values above 0x10FFFF.
 */
#include "render_internals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sim_render::labels::utf8::decode;
using sim_render::labels::utf8::encode;

TEST(Utf8Test, EncodeGivesTheBytesThatDecodeReadsBack) {
  // The rows stand on both sides of the length changes: 0x7F takes one byte and 0x80 two, 0x7FF
  // two and 0x800 three, 0xFFFF three and 0x10000 four.
  const struct {
    char32_t codepoint;
    const char* bytes;
  } cases[] = {
      {U'M', "M"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xE3AE, "\xEE\x8E\xAE"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.codepoint));
    EXPECT_EQ(encode(c.codepoint), c.bytes);
    EXPECT_EQ(decode(c.bytes), std::u32string(1, c.codepoint));
  }
}

TEST(Utf8Test, EncodeRefusesWhatIsNotAScalarValue) {
  for (const char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    EXPECT_EQ(encode(c), "") << static_cast<unsigned>(c);
  }
}

}  // namespace
