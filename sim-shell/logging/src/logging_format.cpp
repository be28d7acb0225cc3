#include <spdlog/pattern_formatter.h>

#include "logging_internal.h"
#include "sim_shell/platform/bounded_file.h"

namespace sim_shell::runtime::logging {

namespace detail {

namespace {

// The facility's own level names ("warning", "critical") are not ours: this flag writes
// ERROR, WARN, INFO, DEBUG or TRACE, right-aligned to five characters.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    const std::string_view name = padded_name(msg.level);
    dest.append(name.data(), name.data() + name.size());
  }

  std::unique_ptr<spdlog::custom_flag_formatter> clone() const override { return std::make_unique<LevelNameFlag>(); }

 private:
  static std::string_view padded_name(spdlog::level::level_enum level) {
    switch (level) {
      case spdlog::level::trace: return "TRACE";
      case spdlog::level::debug: return "DEBUG";
      case spdlog::level::info: return " INFO";
      case spdlog::level::warn: return " WARN";
      default: return "ERROR";
    }
  }
};

// A record stays one line of valid UTF-8 whatever it quotes: line breaks become \n and
// \r, other control bytes and bytes that are not UTF-8 become \xNN.
void append_escaped(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += '\t';
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else if (const std::size_t length = platform::utf8_sequence_length(text, i); length > 0) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
    ++i;
  }
}

}  // namespace

std::unique_ptr<spdlog::formatter> make_line_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc, "\n");
  formatter->add_flag<LevelNameFlag>('*').set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %* %n: %v");
  return formatter;
}

spdlog::level::level_enum to_spdlog_level(sim_core::log::Level level) {
  switch (level) {
    case sim_core::log::Level::Error: return spdlog::level::err;
    case sim_core::log::Level::Warn: return spdlog::level::warn;
    case sim_core::log::Level::Info: return spdlog::level::info;
    case sim_core::log::Level::Debug: return spdlog::level::debug;
    case sim_core::log::Level::Trace: return spdlog::level::trace;
  }
  return spdlog::level::info;
}

std::string compose_message(const sim_core::log::Record& record) {
  std::string text;
  append_escaped(text, record.message);
  for (const sim_core::log::Field& field : record.fields) {
    text += ' ';
    text += field.name;
    text += '=';
    append_escaped(text, field.value);
  }
  return text;
}

void WriterSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  writer_.try_push(std::string(line.data(), line.size()));
}

void WriterSink::flush_() { writer_.flush(std::chrono::seconds(2)); }

}  // namespace detail

std::string format_log_line(const sim_core::log::Record& record, std::chrono::system_clock::time_point time) {
  const std::string text = detail::compose_message(record);
  const spdlog::details::log_msg msg(
      std::chrono::time_point_cast<spdlog::log_clock::duration>(time), spdlog::source_loc{},
      spdlog::string_view_t(record.target.data(), record.target.size()), detail::to_spdlog_level(record.level),
      spdlog::string_view_t(text.data(), text.size()));
  spdlog::memory_buf_t line;
  detail::make_line_formatter()->format(msg, line);
  return std::string(line.data(), line.size());
}

}  // namespace sim_shell::runtime::logging
