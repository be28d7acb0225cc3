#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim_core::log {

enum class Level : uint8_t { Error = 0, Warn = 1, Info = 2, Debug = 3, Trace = 4 };

struct Field {
  std::string name;
  std::string value;
};

// One structured log line: level, the module path as target, a fixed message, fields.
struct Record {
  Level level = Level::Info;
  std::string_view target;
  std::string_view message;
  std::vector<Field> fields;
};

using Sink = std::function<void(const Record&)>;

// The library writes nothing itself: the program installs a sink at start-up (the shell's
// logging, or standard error in command-line tools). Returns the sink it replaces.
Sink set_sink(Sink sink);

void write(const Record& record);

inline void error(std::string_view target, std::string_view message, std::vector<Field> fields = {}) {
  write(Record{Level::Error, target, message, std::move(fields)});
}
inline void warn(std::string_view target, std::string_view message, std::vector<Field> fields = {}) {
  write(Record{Level::Warn, target, message, std::move(fields)});
}
inline void info(std::string_view target, std::string_view message, std::vector<Field> fields = {}) {
  write(Record{Level::Info, target, message, std::move(fields)});
}
inline void debug(std::string_view target, std::string_view message, std::vector<Field> fields = {}) {
  write(Record{Level::Debug, target, message, std::move(fields)});
}
inline void trace(std::string_view target, std::string_view message, std::vector<Field> fields = {}) {
  write(Record{Level::Trace, target, message, std::move(fields)});
}

const char* level_name(Level level);

}  // namespace sim_core::log
