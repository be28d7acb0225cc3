#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "sim_core/expected.h"

// The learner's way through the course, kept beside the autosave: the lessons finished
// and each puzzle's best design.
//   {"version": 1, "finished": ["wires", "xor"],
//    "best": {"xor": {"transistors": 4, "cells": 71, "ticks": 2}}}
namespace sim_shell::lessons {

inline constexpr std::string_view kProgressFileName = "progress.json";
inline constexpr std::string_view kProgressLogTarget = "sim_shell::lessons::progress";
// A course of a few dozen lessons needs a few kilobytes.
inline constexpr std::size_t kMaxProgressBytes = 64 * 1024;

struct LessonBest {
  uint64_t transistors = 0;
  uint64_t cells = 0;
  uint64_t ticks = 0;

  friend bool operator==(const LessonBest&, const LessonBest&) = default;
};

struct Progress {
  std::set<std::string> finished;
  std::map<std::string, LessonBest> best;

  friend bool operator==(const Progress&, const Progress&) = default;
};

// "progress.json" in the directory of the autosave primary.
std::filesystem::path progress_path(const std::filesystem::path& autosave_primary);

std::string progress_to_json(const Progress& progress);
// The failure says what is wrong with the text.
sim_core::Expected<Progress, std::string> progress_from_json(std::string_view text);

// Notes `lesson` as finished, with its design when it has one; the best design is the one
// with the fewest transistors, then cells, then ticks. Returns whether anything changed.
bool record_finished(Progress& progress, const std::string& lesson, const std::optional<LessonBest>& design);

// The progress in `path`: empty when the file does not exist; empty and one WARN line
// "progress file ignored: ..." when it cannot be read, is too large or is damaged.
Progress read_progress(const std::filesystem::path& path);

}  // namespace sim_shell::lessons
