/*
 * Hands log records to one process-wide sink; set_sink installs a new one and returns the
 * previous, and while the sink is empty write drops the record.
 */
#include "sim_core/log.h"

namespace sim_core::log {

namespace {
Sink& current_sink() {
  static Sink sink;
  return sink;
}
}  // namespace

Sink set_sink(Sink sink) { return std::exchange(current_sink(), std::move(sink)); }

void write(const Record& record) {
  if (const Sink& sink = current_sink()) sink(record);
}

const char* level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "INFO";
}

}  // namespace sim_core::log
