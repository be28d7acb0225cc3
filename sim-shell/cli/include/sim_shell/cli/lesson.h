#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace sim_shell::cli {

// The window size `lesson run` clicks in: the program's own first window.
inline constexpr float kLessonViewportWidth = 1280.0f;
inline constexpr float kLessonViewportHeight = 720.0f;
// Longest step line `lesson run` reads; a longer one is not a step.
inline constexpr size_t kMaxStepBytes = 4096;

// `kelvari-cli lesson check FILE` and `kelvari-cli lesson run FILE [--input STEPS]`, with
// the arguments after "lesson". Returns the exit status (see ExitCode).
int run_lesson(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

// Plays a lesson with the steps read one line at a time from `steps`, printing a JSON
// line for everything the lesson does. Returns the exit status.
int play_lesson(std::string_view script, std::istream& steps, std::ostream& out, std::ostream& err);

}  // namespace sim_shell::cli
