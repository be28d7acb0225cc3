#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "logging_internal.h"
#include "sim_core/fatal.h"

namespace sim_shell::runtime::logging {

namespace {

constexpr std::string_view kNonStringPayload = "non-string panic payload";
constexpr std::string_view kMessagePrefix = "panic captured; payload=\"";
// Neither a terminate handler nor a signal handler knows where the failure happened.
constexpr std::string_view kUnknownLocation = "<unknown>:0:0";

// Only the first failure is reported; a second one (another thread, or the report's own
// abort reaching the SIGABRT handler) just ends the process.
std::atomic<bool> g_failure_reported{false};

std::mutex g_context_mutex;
FailureContext& failure_context() {
  static FailureContext context{"0.1.0", std::string(build_target_arch()), std::nullopt};
  return context;
}

// Everything a signal handler needs, prepared at installation: it may not allocate,
// lock or touch the writer queue.
constexpr std::size_t kSignalTextCapacity = 8192;
char g_signal_tail[kSignalTextCapacity];
std::size_t g_signal_tail_length = 0;
char g_signal_line[kSignalTextCapacity + 512];
std::atomic<int> g_log_fd{-1};
alignas(16) char g_alternate_stack[64 * 1024];

std::string message_tail(std::string_view location, const FailureContext& context) {
  const std::string log_file = context.log_file ? context.log_file->string() : std::string("stderr-only");
  return "\"; location=" + std::string(location) + "; version=" + context.version + "; target=" + context.target_arch +
         "; log_file=" + log_file;
}

// --- async-signal-safe helpers -------------------------------------------------------

struct SignalText {
  char* data;
  std::size_t capacity;
  std::size_t length = 0;

  void append(const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count && length < capacity; ++i) data[length++] = text[i];
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void append_digits(uint64_t value, int width) {
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 && count < 20);
    for (int i = count; i < width; ++i) append("0", 1);
    while (count > 0) append(&digits[--count], 1);
  }
};

void write_fully(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

// The log line's timestamp without gmtime (not async-signal-safe): days since the epoch
// to a civil date, arithmetic only.
void append_utc_timestamp(SignalText& text) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t seconds = now.tv_sec;
  int64_t days = seconds / 86400;
  int64_t second_of_day = seconds % 86400;
  if (second_of_day < 0) second_of_day += 86400, days -= 1;
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  const int64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  text.append_digits(static_cast<uint64_t>(year > 0 ? year : 0), 4);
  text.append("-");
  text.append_digits(static_cast<uint64_t>(month), 2);
  text.append("-");
  text.append_digits(static_cast<uint64_t>(day), 2);
  text.append("T");
  text.append_digits(static_cast<uint64_t>(second_of_day / 3600), 2);
  text.append(":");
  text.append_digits(static_cast<uint64_t>(second_of_day / 60 % 60), 2);
  text.append(":");
  text.append_digits(static_cast<uint64_t>(second_of_day % 60), 2);
  text.append(".");
  text.append_digits(static_cast<uint64_t>(now.tv_nsec / 1000), 6);
  text.append("Z");
}

std::string_view signal_payload(int signal_number) {
  switch (signal_number) {
    case SIGSEGV: return "fatal signal SIGSEGV";
    case SIGABRT: return "fatal signal SIGABRT";
    case SIGFPE: return "fatal signal SIGFPE";
    case SIGBUS: return "fatal signal SIGBUS";
    case SIGILL: return "fatal signal SIGILL";
    default: return "fatal signal";
  }
}

extern "C" void on_fatal_signal(int signal_number) {
  const int saved_errno = errno;
  if (!g_failure_reported.exchange(true)) {
    SignalText message{g_signal_line, sizeof g_signal_line};
    const int log_fd = g_log_fd.load();
    if (log_fd >= 0) {
      append_utc_timestamp(message);
      message.append(" ERROR ");
      message.append(kLoggingTarget);
      message.append(": ");
    }
    const std::size_t message_start = message.length;
    message.append(kMessagePrefix);
    message.append(signal_payload(signal_number));
    message.append(g_signal_tail, g_signal_tail_length);
    message.append("\n");
    if (log_fd >= 0) write_fully(log_fd, message.data, message.length);
    write_fully(STDERR_FILENO, message.data + message_start, message.length - message_start);
  }
  errno = saved_errno;
  // SA_RESETHAND put the default action back and SA_NODEFER lets it through at once:
  // the process ends as the signal would have ended it.
  raise(signal_number);
}

[[noreturn]] void report_and_abort(const std::string& payload, std::string_view location) {
  if (g_failure_reported.exchange(true)) {
    // Another thread is writing its report and will end the process.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::abort();
  }
  FailureContext context;
  {
    std::lock_guard lock(g_context_mutex);
    context = failure_context();
  }
  const std::string message = format_panic_message(payload, location, context);
  sim_core::log::error(kLoggingTarget, message);
  const std::string stderr_line = message + "\n";
  std::fwrite(stderr_line.data(), 1, stderr_line.size(), stderr);
  std::fflush(stderr);
  detail::flush_logging_within(std::chrono::seconds(2));
  std::abort();
}

// The message and call site of a broken invariant, written like every other failure.
void on_fatal_error(std::string_view message, const sim_core::SourceLocation& location) {
  report_and_abort(std::string(message), format_source_location(location));
}

[[noreturn]] void on_terminate() noexcept {
  report_and_abort(panic_payload_text(std::current_exception()), kUnknownLocation);
}

void use_alternate_signal_stack() {
  // A stack overflow has no stack left to run the handler on.
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t stack{};
  stack.ss_sp = g_alternate_stack;
  stack.ss_size = sizeof g_alternate_stack;
  stack.ss_flags = 0;
  sigaltstack(&stack, nullptr);
}

}  // namespace

std::string_view build_target_arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "x86";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
  return "unknown";
#endif
}

std::string panic_payload_text(std::exception_ptr failure) {
  if (!failure) return "terminate called without an active exception";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (const char* text) {
    return text != nullptr ? std::string(text) : std::string(kNonStringPayload);
  } catch (const std::string& text) {
    return text;
  } catch (...) {
    return std::string(kNonStringPayload);
  }
}

std::string format_source_location(const sim_core::SourceLocation& location) {
  return std::string(location.file_name()) + ":" + std::to_string(location.line()) + ":" +
         std::to_string(location.column());
}

std::string format_panic_message(std::string_view payload, std::string_view location, const FailureContext& context) {
  return std::string(kMessagePrefix) + std::string(payload) + message_tail(location, context);
}

void install_failure_hook(const FailureContext& context, int log_fd) {
  {
    std::lock_guard lock(g_context_mutex);
    failure_context() = context;
  }
  const std::string tail = message_tail(kUnknownLocation, context);
  g_signal_tail_length = std::min(tail.size(), kSignalTextCapacity);
  std::memcpy(g_signal_tail, tail.data(), g_signal_tail_length);
  g_log_fd.store(log_fd);

  sim_core::set_fatal_handler(on_fatal_error);
  std::set_terminate(on_terminate);

  use_alternate_signal_stack();
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  for (int signal_number : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) sigaction(signal_number, &action, nullptr);
}

}  // namespace sim_shell::runtime::logging
