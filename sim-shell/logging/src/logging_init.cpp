#include <fcntl.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <cstdlib>

#include "logging_internal.h"
#include "sim_core/fatal.h"

namespace sim_shell::runtime::logging {

// Once per process: a second set-up would open a second log file.
std::once_flag LOGGING_INIT;

namespace {

// The process's logging pipeline. Created once and never destroyed: any thread may log
// until the very end of the process, and the writer thread runs as long as it does.
struct ActiveLogging {
  LogFilter filter;
  std::unique_ptr<LogWriter> writer;  // absent in standard-error-only mode
  std::shared_ptr<spdlog::sinks::sink> sink;
  std::optional<std::filesystem::path> log_file;
  RepeatLimiter repeats;
};

std::atomic<ActiveLogging*> g_active{nullptr};

void write_record(ActiveLogging& active, const sim_core::log::Record& record) {
  if (!filter_enables(active.filter, record.level, record.target)) return;
  std::string text;
  if (record.level == sim_core::log::Level::Warn || record.level == sim_core::log::Level::Error) {
    const std::string key = std::string(sim_core::log::level_name(record.level)) + ' ' + std::string(record.target) +
                            ' ' + std::string(record.message);
    const RepeatLimiter::Verdict verdict = active.repeats.admit(key, std::chrono::steady_clock::now());
    if (!verdict.write) return;
    if (verdict.suppressed > 0) {
      sim_core::log::Record counted = record;
      counted.fields.push_back({"repeats_dropped", std::to_string(verdict.suppressed)});
      text = detail::compose_message(counted);
    }
  }
  if (text.empty()) text = detail::compose_message(record);
  const spdlog::details::log_msg msg(
      spdlog::source_loc{}, spdlog::string_view_t(record.target.data(), record.target.size()),
      detail::to_spdlog_level(record.level), spdlog::string_view_t(text.data(), text.size()));
  active.sink->log(msg);
}

void set_up_logging(const platform::EnvLookup& env, std::chrono::system_clock::time_point now) {
  const LogConfig config = read_log_config(env);
  auto* active = new ActiveLogging;

  std::optional<OpenedLogFile> file = open_log_file(config, now);
  if (file) {
    // The new file may take the whole budget the pruning keeps; at the next start the
    // older files make room for it.
    active->writer = std::make_unique<LogWriter>(file->fd, kWriterQueueCapacity, config.max_total_bytes);
    if (!active->writer->start()) sim_core::fatal("failed to start the log writer thread");
    // The new file is counted first and always survives.
    (void)prune_log_files(config.log_dir, config.max_files, config.max_total_bytes, file->path);
    active->log_file = file->path;
    active->sink = std::make_shared<detail::WriterSink>(*active->writer);
  } else {
    active->sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  }
  active->sink->set_formatter(detail::make_line_formatter());

  const ParsedFilter parsed = select_log_filter(env, config);
  active->filter = parsed.filter;
  g_active.store(active);

  // A sink someone installed earlier stays: only one process-wide default.
  sim_core::log::Sink previous =
      sim_core::log::set_sink([active](const sim_core::log::Record& record) { write_record(*active, record); });
  if (previous) sim_core::log::set_sink(std::move(previous));
  // Lines logged just before a normal exit (an exit status 1 after an error among them).
  std::atexit([] { detail::flush_logging_within(std::chrono::seconds(2)); });

  install_failure_hook(FailureContext{"0.1.0", std::string(build_target_arch()), active->log_file},
                       file ? file->fd : -1);

  for (const std::string& directive : parsed.invalid_directives) {
    sim_core::log::warn(kLoggingTarget, "invalid log filter directive ignored", {{"directive", directive}});
  }
}

}  // namespace

std::optional<OpenedLogFile> open_log_file(const LogConfig& config, std::chrono::system_clock::time_point now) {
  std::error_code error;
  std::filesystem::create_directories(config.log_dir, error);
  if (error) return std::nullopt;
  (void)prune_log_files(config.log_dir, config.max_files, config.max_total_bytes, std::nullopt);
  std::filesystem::path path = config.log_dir / log_file_name(now);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  return OpenedLogFile{std::move(path), fd};
}

void init_logging_native() {
  std::call_once(LOGGING_INIT,
                 [] { set_up_logging(platform::process_environment(), std::chrono::system_clock::now()); });
}

void flush_logging() { detail::flush_logging_within(std::chrono::hours(1)); }

std::optional<std::filesystem::path> current_log_file() {
  const ActiveLogging* active = g_active.load();
  return active != nullptr ? active->log_file : std::nullopt;
}

namespace detail {

bool flush_logging_within(std::chrono::milliseconds timeout) {
  const ActiveLogging* active = g_active.load();
  if (active == nullptr || active->writer == nullptr) return true;
  return active->writer->flush(timeout);
}

}  // namespace detail

}  // namespace sim_shell::runtime::logging
