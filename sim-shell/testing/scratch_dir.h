/*
 * Gives tests a throwaway directory, byte-exact file reading and writing, and a recorder that
 * takes over the log sink. Both classes acquire in the constructor and undo it in the destructor,
 * so a test cleans up when its scope ends, even when a failed ASSERT returns early.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sim_core/log.h"

namespace sim_shell::testing {

// A fresh directory under the system temporary directory, removed with its contents.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvari-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern is the real name only after success; on
    // failure path_ stays empty and the destructor removes nothing.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    // The error_code overload reports file system errors without throwing; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The file's bytes; absent when it is not a readable regular file.
inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Captures log lines as "LEVEL target message field=value..." while in scope.
class LogCapture {
 public:
  LogCapture() {
    // The sink holds this, so the object has to stay at one address while installed; hence no
    // copying.
    previous_ = sim_core::log::set_sink([this](const sim_core::log::Record& record) {
      std::string line = std::string(sim_core::log::level_name(record.level)) + " " + std::string(record.target) + " " +
                         std::string(record.message);
      for (const auto& field : record.fields) line += " " + field.name + "=" + field.value;
      lines.push_back(line);
    });
  }
  // Nested captures must end in reverse order, or an outer sink is put back too early.
  ~LogCapture() { sim_core::log::set_sink(std::move(previous_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines;

 private:
  sim_core::log::Sink previous_;
};

}  // namespace sim_shell::testing
