#pragma once

#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim_core/board/board.h"

namespace sim_shell::cli {

// The window size `lesson run` clicks in: the program's own first window.
inline constexpr float kLessonViewportWidth = 1280.0f;
inline constexpr float kLessonViewportHeight = 720.0f;
// Longest step line `lesson run` reads; a longer one is not a step.
inline constexpr size_t kMaxStepBytes = 4096;

// `kelvari-cli lesson check FILE` and `kelvari-cli lesson run FILE [--input STEPS]`, with
// the arguments after "lesson". Returns the exit status (see ExitCode).
int run_lesson(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

// What a played lesson starts from: the board the student has at first (the lesson's
// board.json; `edit` steps change it and each `board FILE` step, read from `directory`,
// replaces it) and the lesson's vectors tables its checks look at.
struct LessonFolder {
  std::optional<std::filesystem::path> directory;
  sim_core::board::Board board;
  std::map<std::string, std::string> tables;
};

// Plays a lesson with the steps read one line at a time from `steps`, printing a JSON
// line for everything the lesson does. Returns the exit status.
int play_lesson(std::string_view script, std::istream& steps, std::ostream& out, std::ostream& err,
                LessonFolder folder = {});

}  // namespace sim_shell::cli
