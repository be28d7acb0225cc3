#pragma once

// Pieces of the logging module shared between its sources; spdlog stays out of the
// public header.

#include <spdlog/details/log_msg.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "sim_shell/runtime/logging.h"

namespace sim_shell::runtime::logging::detail {

// The line layout of `format_log_line`, as an spdlog formatter (UTC, newline-terminated).
std::unique_ptr<spdlog::formatter> make_line_formatter();

spdlog::level::level_enum to_spdlog_level(sim_core::log::Level level);

// The record's message followed by " name=value" for each field, line breaks escaped.
std::string compose_message(const sim_core::log::Record& record);

// Formats each line and hands it to the writer's queue; a full queue drops the line.
class WriterSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit WriterSink(LogWriter& writer) : writer_(writer) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  LogWriter& writer_;
};

// Bounded wait for the writer; used where the process is about to end.
bool flush_logging_within(std::chrono::milliseconds timeout);

}  // namespace sim_shell::runtime::logging::detail
