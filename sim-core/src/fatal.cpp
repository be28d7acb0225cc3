#include "sim_core/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace sim_core {

namespace {

void report_to_stderr(std::string_view message, const SourceLocation& location) {
  std::fprintf(stderr, "fatal error: %.*s; location=%s:%u:%u\n", static_cast<int>(message.size()), message.data(),
               location.file_name(), static_cast<unsigned>(location.line()), static_cast<unsigned>(location.column()));
  std::fflush(stderr);
}

// Any thread may stop the process, so the handler is read and replaced atomically.
std::atomic<FatalHandler> g_handler{report_to_stderr};

}  // namespace

FatalHandler set_fatal_handler(FatalHandler handler) {
  return g_handler.exchange(handler != nullptr ? handler : report_to_stderr);
}

void fatal(std::string_view message, SourceLocation location) {
  g_handler.load()(message, location);
  std::abort();
}

}  // namespace sim_core
