/*
 * Runs LogWriter against a real file and RepeatLimiter against made-up times. Lines enter through
 * try_push, are written to the descriptor once start has been called, and flush waits a limited
 * time for the queue to drain. The file is read only after a successful flush or after the writer
 * is gone, because until then lines may still be queued.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "logging_test_support.h"
#include "sim_shell/runtime/logging.h"

namespace {

using namespace sim_shell::runtime::logging;

// The fixture owns the descriptor. Each writer is local to a test body and so is destroyed before
// TearDown closes fd_.
class LogWriterTest : public logging_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    path_ = dir_ / "out.log";
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    ::close(fd_);
    TempDirTest::TearDown();
  }

  std::filesystem::path path_;
  int fd_ = -1;
};

TEST_F(LogWriterTest, WritesLinesInQueueOrder) {
  LogWriter writer(fd_);
  ASSERT_TRUE(writer.start());
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    std::string line = "line " + std::to_string(i) + "\n";
    // Copied first, since the move below leaves line without a dependable value.
    expected += line;
    ASSERT_TRUE(writer.try_push(std::move(line)));
  }
  ASSERT_TRUE(writer.flush(std::chrono::seconds(30)));
  EXPECT_EQ(logging_test::read_text(path_), expected);
  EXPECT_EQ(writer.dropped_lines(), 0u);
}

TEST_F(LogWriterTest, FullQueueDropsNewLinesWithoutWaiting) {
  LogWriter writer(fd_, 3);
  // Not started yet, so nothing drains: the fourth and fifth lines find the queue full.
  EXPECT_TRUE(writer.try_push("1\n"));
  EXPECT_TRUE(writer.try_push("2\n"));
  EXPECT_TRUE(writer.try_push("3\n"));
  EXPECT_FALSE(writer.try_push("4\n"));
  EXPECT_FALSE(writer.try_push("5\n"));
  EXPECT_EQ(writer.dropped_lines(), 2u);
  // Three lines wait and nothing drains them, so a zero timeout must report failure at once.
  EXPECT_FALSE(writer.flush(std::chrono::milliseconds(0)));

  ASSERT_TRUE(writer.start());
  ASSERT_TRUE(writer.flush(std::chrono::seconds(30)));
  EXPECT_EQ(logging_test::read_text(path_), "1\n2\n3\n");

  // Drained, the queue takes lines again.
  EXPECT_TRUE(writer.try_push("6\n"));
  ASSERT_TRUE(writer.flush(std::chrono::seconds(30)));
  EXPECT_EQ(logging_test::read_text(path_), "1\n2\n3\n6\n");
}

TEST_F(LogWriterTest, TheFileStopsAtItsLimitWithOneNotice) {
  constexpr uint64_t kLimit = 4096;
  LogWriter writer(fd_, kWriterQueueCapacity, kLimit);
  ASSERT_TRUE(writer.start());
  std::string kept;
  for (int i = 0; i < 1000; ++i) {
    std::string line = "line " + std::to_string(i) + " of a storm of identical failures\n";
    // Gathers only lines sure to fit: up to 4096 - 100 = 3996 bytes, leaving room for the notice.
    // Lines never get shorter as i grows, so once one is too long all later ones are too, and kept
    // stays an unbroken prefix.
    if (kept.size() + line.size() <= kLimit - 100) kept += line;
    // Pushing still succeeds past the limit, which bounds the file and not the queue.
    ASSERT_TRUE(writer.try_push(std::move(line)));
  }
  ASSERT_TRUE(writer.flush(std::chrono::seconds(30)));
  const std::string text = logging_test::read_text(path_);
  EXPECT_LE(text.size(), kLimit);
  EXPECT_EQ(text.rfind(kept, 0), 0u) << "the lines before the limit are kept as they were";
  const std::string notice = "log file limit reached; later lines are dropped (limit 4096 bytes)\n";
  ASSERT_GE(text.size(), notice.size());
  EXPECT_EQ(text.substr(text.size() - notice.size()), notice);
}

TEST(RepeatLimiter, LetsABurstThroughPerWindowAndCountsTheRest) {
  RepeatLimiter limiter;
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  uint64_t written = 0;
  for (int i = 0; i < 100; ++i) {
    const RepeatLimiter::Verdict verdict = limiter.admit("WARN t save failed", start + std::chrono::milliseconds(i));
    if (verdict.write) ++written;
    // Refused calls report 0 as well; the count is held back until the next window.
    EXPECT_EQ(verdict.suppressed, 0u);
  }
  EXPECT_EQ(written, kRepeatBurst);
  // Another line is its own.
  EXPECT_TRUE(limiter.admit("WARN t other", start).write);
  // The next window lets the line through again and tells how many were dropped.
  const RepeatLimiter::Verdict later = limiter.admit("WARN t save failed", start + kRepeatWindow);
  EXPECT_TRUE(later.write);
  EXPECT_EQ(later.suppressed, 100u - kRepeatBurst);
  // The count was handed out by the call before, so it starts again from 0.
  EXPECT_EQ(limiter.admit("WARN t save failed", start + kRepeatWindow).suppressed, 0u);
}

TEST_F(LogWriterTest, StoppingWritesWhatIsQueued) {
  {
    // No flush here: leaving the block destroys the writer, which must write both lines before the
    // file is read.
    LogWriter writer(fd_, 10);
    ASSERT_TRUE(writer.try_push("a\n"));
    ASSERT_TRUE(writer.try_push("b\n"));
    ASSERT_TRUE(writer.start());
  }
  EXPECT_EQ(logging_test::read_text(path_), "a\nb\n");
}

}  // namespace
