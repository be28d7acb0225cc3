/*
 * Gives the logging tests a map-backed environment, binary file helpers and a fixture with its own
 * directory. A derived fixture that overrides SetUp must call the base version before using dir_,
 * which is empty until then.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "sim_shell/platform/environment.h"

namespace logging_test {

// An environment made of the given variables only.
inline sim_shell::platform::EnvLookup env_table(std::map<std::string, std::string> variables) {
  // The lambda owns the map, so the lookup stays valid after this call. A variable set to "" is
  // found; a missing one gives nullopt.
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto it = variables.find(std::string(name));
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A fresh directory per test, removed afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps parallel runs of the same test apart.
    dir_ = std::filesystem::temp_directory_path() / ("kelvari-logging-" + std::string(info->test_suite_name()) + "-" +
                                                     info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // With an error_code, a failed cleanup does not throw.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path dir_;
};

}  // namespace logging_test
