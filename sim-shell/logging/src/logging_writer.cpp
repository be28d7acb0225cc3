/*
 * Moves log lines from the logging threads to one file descriptor through a bounded queue and a
 * single writer thread. try_push adds a line under the mutex and refuses it when the queue is
 * full; run swaps the whole queue out and writes it with the mutex released, so a slow disk does
 * not hold up callers. flush waits for written_ to reach the pushed_ count it saw on entry, so
 * later lines do not prolong it. The destructor sets stopping_ and joins, and run returns once the
 * queue is empty as well.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "sim_shell/runtime/logging.h"

namespace sim_shell::runtime::logging {

namespace {

// Write errors are dropped: there is nowhere left to report them.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A write may take fewer bytes than offered, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

constexpr std::size_t kWriteChunkBytes = 64 * 1024;
constexpr std::string_view kFileLimitNotice = "log file limit reached; later lines are dropped (limit ";

}  // namespace

LogWriter::LogWriter(int fd, std::size_t capacity, uint64_t max_file_bytes)
    : fd_(fd), capacity_(capacity), max_file_bytes_(max_file_bytes) {}

LogWriter::~LogWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_one();
  if (thread_.joinable()) thread_.join();
}

bool LogWriter::start() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return true;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool LogWriter::try_push(std::string line) {
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= capacity_) {
      dropped_ += 1;
      return false;
    }
    queue_.push_back(std::move(line));
    pushed_ += 1;
  }
  work_ready_.notify_one();
  return true;
}

bool LogWriter::flush(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Without a thread nothing would drain the queue, and waiting would just use up the timeout.
  if (!thread_.joinable()) return queue_.empty();
  const uint64_t target = pushed_;
  return lines_written_.wait_for(lock, timeout, [&] { return written_ >= target; });
}

uint64_t LogWriter::dropped_lines() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void LogWriter::run() {
  const std::string notice = std::string(kFileLimitNotice) + std::to_string(max_file_bytes_) + " bytes)\n";
  std::deque<std::string> batch;
  std::string chunk;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything is written
      batch.swap(queue_);
    }
    for (const std::string& line : batch) {
      if (capped_) break;
      // Every line leaves room for the notice, which is written in place of the first
      // line that does not fit.
      if (line.size() + notice.size() > max_file_bytes_ - std::min(file_bytes_, max_file_bytes_)) {
        capped_ = true;
        // With a 1000-byte limit and an 80-byte notice, lines may fill 920 bytes. A limit smaller
        // than the notice leaves the file empty.
        if (notice.size() <= max_file_bytes_ - std::min(file_bytes_, max_file_bytes_)) chunk += notice;
        break;
      }
      file_bytes_ += line.size();
      chunk += line;
      if (chunk.size() >= kWriteChunkBytes) {
        write_all(fd_, chunk);
        chunk.clear();
      }
    }
    write_all(fd_, chunk);
    chunk.clear();
    // Lines skipped because of the cap count as written too; otherwise flush would time out on a
    // capped file.
    const uint64_t count = batch.size();
    batch.clear();
    {
      std::lock_guard lock(mutex_);
      written_ += count;
    }
    lines_written_.notify_all();
  }
}

}  // namespace sim_shell::runtime::logging
