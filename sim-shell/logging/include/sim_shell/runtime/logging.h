#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "sim_core/expected.h"
#include "sim_core/fatal.h"
#include "sim_core/log.h"
#include "sim_shell/platform/environment.h"

// Process-wide logging: chooses the log directory, prunes old files, opens one new file
// per run, filters records by level and target, formats one line per record and writes
// them through a non-blocking writer thread. Also installs the failure hook that records
// fatal errors (uncaught exceptions, fatal signals, `sim_core::fatal`) in the log.
namespace sim_shell::runtime::logging {

inline constexpr std::string_view kDefaultFilterDirectives = "info,sim_shell=debug,sim_render=warn";
inline constexpr uint64_t kDefaultMaxFiles = 8;
inline constexpr uint64_t kDefaultMaxTotalBytes = 8388608;
inline constexpr std::size_t kWriterQueueCapacity = 128000;
// Target of the lines this module writes itself (the failure report among them).
inline constexpr std::string_view kLoggingTarget = "sim_shell::runtime::logging";
// The logging facility's own filter variable; when set and valid it wins over SIM_LOG_FILTER.
inline constexpr std::string_view kFacilityFilterVariable = "SPDLOG_LEVEL";

// ---------------------------------------------------------------------------------------
// Level filter

// Most verbose level let through; Off lets nothing through.
enum class LevelFilter : uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// One directive: `level` (empty target, applies to every target) or `target=level`.
struct FilterDirective {
  std::string target;
  LevelFilter level = LevelFilter::Off;

  bool operator==(const FilterDirective&) const = default;
};

struct LogFilter {
  // Applies to targets no target directive matches. Off when no bare level was given.
  LevelFilter default_level = LevelFilter::Off;
  // Target directives in the order given; a later one for the same target replaces it.
  std::vector<FilterDirective> target_directives;

  bool operator==(const LogFilter&) const = default;
};

struct ParsedFilter {
  LogFilter filter;
  // Entries that are neither a level nor `target=level`, as written (trimmed).
  std::vector<std::string> invalid_directives;
};

// Level names, case-insensitive: off, error, warn, info, debug, trace, and the facility's
// aliases err, critical (both Error) and warning.
std::optional<LevelFilter> parse_level_filter(std::string_view name);

// Comma-separated directives; blank entries are skipped, invalid ones are collected and
// otherwise ignored.
ParsedFilter parse_filter_directives(std::string_view text);

// A target directive matches a target equal to it or starting with it followed by "::";
// the longest matching directive decides, else the bare level.
LevelFilter level_for_target(const LogFilter& filter, std::string_view target);
bool filter_enables(const LogFilter& filter, sim_core::log::Level level, std::string_view target);

// ---------------------------------------------------------------------------------------
// Configuration from the environment

struct LogConfig {
  std::filesystem::path log_dir;
  std::string filter_directives;
  uint64_t max_files = kDefaultMaxFiles;
  uint64_t max_total_bytes = kDefaultMaxTotalBytes;
};

// Decimal u64: an optional leading '+', then digits only. Absent when malformed or
// overflowing (0 parses; callers treat it as unset).
std::optional<uint64_t> parse_log_limit(std::string_view text);

std::filesystem::path resolve_log_dir(const platform::EnvLookup& env);
LogConfig read_log_config(const platform::EnvLookup& env);

// The facility's own variable when it is set, valid UTF-8, not blank and free of invalid
// directives; otherwise `config.filter_directives`, skipping invalid entries.
ParsedFilter select_log_filter(const platform::EnvLookup& env, const LogConfig& config);

// "sim-shell-0x<milliseconds since the epoch, lowercase hex>.log"; before the epoch counts 0.
std::string log_file_name(std::chrono::system_clock::time_point now);

// ---------------------------------------------------------------------------------------
// Pruning

// Deletes log files ("sim-shell*" with extension "log", not directories or symbolic
// links) in `directory`, newest (greatest path) first kept, until `max_files` files or
// `max_total_bytes` bytes are kept. `keep` is counted first and never deleted.
sim_core::Expected<std::monostate, std::error_code> prune_log_files(const std::filesystem::path& directory,
                                                                    uint64_t max_files, uint64_t max_total_bytes,
                                                                    const std::optional<std::filesystem::path>& keep);

// ---------------------------------------------------------------------------------------
// Log file and writer

struct OpenedLogFile {
  std::filesystem::path path;
  int fd = -1;  // open for appending; owned by the caller
};

// Creates the log directory, prunes it, and opens a new file named after `now`. Absent
// when the directory cannot be created or the file cannot be opened.
std::optional<OpenedLogFile> open_log_file(const LogConfig& config, std::chrono::system_clock::time_point now);

// Writes queued lines to a file descriptor on its own thread. Pushing never waits for
// the file: when the queue holds `capacity` lines, new lines are dropped. The file grows
// to at most `max_file_bytes`: the line that would pass it is replaced by one notice, and
// later lines are dropped, so a long session stays within the limits the start prunes to.
class LogWriter {
 public:
  // `fd` stays owned by the caller and must outlive the writer.
  explicit LogWriter(int fd, std::size_t capacity = kWriterQueueCapacity,
                     uint64_t max_file_bytes = std::numeric_limits<uint64_t>::max());
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Starts the writer thread; false when the thread cannot be started. Lines pushed
  // before the start wait in the queue.
  bool start();
  // Queues one line (written as given, newline included). False when it was dropped.
  bool try_push(std::string line);
  // Waits until every line queued before the call is written, at most `timeout`.
  // False on timeout or when the thread is not running.
  bool flush(std::chrono::milliseconds timeout);
  uint64_t dropped_lines() const;

 private:
  void run();

  int fd_;
  std::size_t capacity_;
  uint64_t max_file_bytes_;
  uint64_t file_bytes_ = 0;  // writer thread only
  bool capped_ = false;      // writer thread only
  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable lines_written_;
  std::deque<std::string> queue_;
  uint64_t pushed_ = 0;
  uint64_t written_ = 0;
  uint64_t dropped_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

// ---------------------------------------------------------------------------------------
// Repeated lines

// At most this many identical warnings or errors (same level, target and message) are
// written per window; the rest are counted and the next one written says how many.
inline constexpr uint64_t kRepeatBurst = 5;
inline constexpr std::chrono::seconds kRepeatWindow{60};

// Decides, for any thread, which repeated lines are written.
class RepeatLimiter {
 public:
  struct Verdict {
    bool write = true;
    // Identical lines dropped since the last one written (reported with this one).
    uint64_t suppressed = 0;
  };
  Verdict admit(std::string_view key, std::chrono::steady_clock::time_point now);

 private:
  struct Repeats {
    std::chrono::steady_clock::time_point window_start;
    uint64_t written = 0;
    uint64_t suppressed = 0;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Repeats> repeats_;
};

// ---------------------------------------------------------------------------------------
// Line format

// One line, newline included, no colour codes:
// "2026-12-15T04:21:55.123456Z  WARN sim_core::sim: message name=value"
// (UTC timestamp, level right-aligned to 5, target, message, then each field). Line
// breaks inside the message or a value are written as \n and \r so a record stays one line.
std::string format_log_line(const sim_core::log::Record& record, std::chrono::system_clock::time_point time);

// ---------------------------------------------------------------------------------------
// Failure hook

struct FailureContext {
  std::string version = "0.1.0";
  std::string target_arch;
  std::optional<std::filesystem::path> log_file;  // absent in standard-error-only mode
};

// The architecture this program was built for ("x86_64", "aarch64", ...).
std::string_view build_target_arch();

// The failure's text: what() of a std::exception, a thrown C string or std::string;
// "non-string panic payload" for anything else; for no exception at all,
// "terminate called without an active exception".
std::string panic_payload_text(std::exception_ptr failure);

// "file:line:column".
std::string format_source_location(const sim_core::SourceLocation& location);

// "panic captured; payload=\"<payload>\"; location=<location>; version=<version>;
// target=<arch>; log_file=<path or stderr-only>".
std::string format_panic_message(std::string_view payload, std::string_view location, const FailureContext& context);

// Replaces the process's fatal-error reporting: broken invariants (`sim_core::fatal`, with
// their own message and location), uncaught exceptions (terminate handler) and SIGSEGV,
// SIGABRT, SIGFPE, SIGBUS, SIGILL are reported with `context` as an ERROR line with target
// sim_shell::runtime::logging and the same text on standard error, then the process dies
// as it would have. `log_fd` (or -1) receives the signal reports directly. The previous
// handlers are discarded, not chained.
void install_failure_hook(const FailureContext& context, int log_fd);

// ---------------------------------------------------------------------------------------
// Process set-up

// Sets up logging for the process from the real environment, once (later calls do
// nothing). Every failure degrades to standard-error-only logging.
void init_logging_native();

// Waits until the lines logged so far are in the log file (nothing to wait for in
// standard-error-only mode). Also runs at normal process exit, bounded in time.
void flush_logging();

// The file this process logs to; absent before set-up and in standard-error-only mode.
std::optional<std::filesystem::path> current_log_file();

}  // namespace sim_shell::runtime::logging
