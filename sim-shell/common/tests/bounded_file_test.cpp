/*
 * Exercises the bounded readers at the edge of their limits, on paths that are not regular files
 * and on malformed UTF-8. Files are created in a scratch directory, while streams are held in
 * memory.
 */
#include "sim_shell/platform/bounded_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "scratch_dir.h"

namespace {

using sim_shell::platform::FileReadError;
using sim_shell::platform::read_bounded_file;
using sim_shell::platform::read_bounded_stream;
using sim_shell::platform::read_bounded_text_file;
using sim_shell::testing::ScratchDir;
using sim_shell::testing::write_file;
namespace fs = std::filesystem;

TEST(BoundedFile, ReadsARegularFileUpToItsLimitAndRefusesEverythingElseAtOnce) {
  ScratchDir dir;
  write_file(dir / "ten", "0123456789");
  write_file(dir / "eleven", "0123456789A");
  fs::create_directory(dir / "directory");
  // A pipe nobody writes to: opening it for reading without O_NONBLOCK would wait forever.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  // A size equal to the limit is accepted; eleven bytes under the same limit are refused below.
  EXPECT_EQ(read_bounded_file(dir / "ten", 10).value(), "0123456789");
  EXPECT_EQ(read_bounded_file(dir / "ten", 100).value(), "0123456789");

  const struct {
    fs::path path;
    FileReadError::Kind kind;
    std::string reason;
  } refused[] = {
      {dir / "eleven", FileReadError::Kind::TooLarge, "too large (11 bytes, at most 10 bytes)"},
      {dir / "missing", FileReadError::Kind::Missing, "No such file or directory"},
      {dir / "ten" / "under-a-file", FileReadError::Kind::Failed, "Not a directory"},
      {dir / "directory", FileReadError::Kind::NotRegular, "not a regular file"},
      {dir / "fifo", FileReadError::Kind::NotRegular, "not a regular file"},
      {"/dev/zero", FileReadError::Kind::NotRegular, "not a regular file"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path.string());
    auto read = read_bounded_file(c.path, 10);
    // Stops here if the read succeeded, since there would be no error to look at.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, c.kind);
    EXPECT_EQ(read.error().message(c.path), c.path.string() + ": " + c.reason);
  }
  EXPECT_EQ(read_bounded_file(dir / "eleven", 10).error().size, 11u);
}

TEST(BoundedFile, TextFilesMustBeUtf8) {
  ScratchDir dir;
  write_file(dir / "good", "caf\xC3\xA9");
  // Ends after the lead byte of a two-byte sequence.
  write_file(dir / "bad", "caf\xC3");
  EXPECT_EQ(read_bounded_text_file(dir / "good", 100).value(), "caf\xC3\xA9");
  auto bad = read_bounded_text_file(dir / "bad", 100);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, FileReadError::Kind::NotText);
  EXPECT_EQ(bad.error().reason, "not UTF-8 text");
  // In order: a continuation byte alone, a cut-off sequence, overlong forms in two and three
  // bytes, a surrogate, a value above U+10FFFF and a byte that can never lead.
  for (const char* text : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
    EXPECT_FALSE(sim_shell::platform::is_utf8(text)) << text;
  }
  // One sequence of each length, the last being U+10FFFF, the highest value allowed.
  EXPECT_TRUE(sim_shell::platform::is_utf8("plain \xC3\xA9\xE2\x82\xAC\xF4\x8F\xBF\xBF"));
}

TEST(BoundedFile, AStreamIsReadNoFurtherThanOneBytePastItsLimit) {
  std::istringstream exact("0123456789");
  EXPECT_EQ(read_bounded_stream(exact, 10).value(), "0123456789");
  // A mebibyte of input against a limit of 10: the first read asks for 10 + 1 = 11 bytes, which is
  // enough to refuse it. The total stays unknown, so the error carries no size.
  std::istringstream longer(std::string(1 << 20, 'x'));
  auto read = read_bounded_stream(longer, 10);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, FileReadError::Kind::TooLarge);
  EXPECT_FALSE(read.error().size);
  EXPECT_EQ(read.error().reason, "too large (more than that: at most 10 bytes)");
  // Only what the limit needs was taken from the stream.
  EXPECT_EQ(static_cast<size_t>(longer.tellg()), 11u);
}

}  // namespace
