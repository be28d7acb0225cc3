#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "sim_core/expected.h"

// What a host asks of a running Kelvari through its control socket: one JSON object per
// connection, e.g. {"request":"lesson","title":"...","board":"...","script":"...",
// "start_running":true}, {"request":"open","path":"/abs/board.json"} or {"request":"suspend"}. The requests know
// nothing of the event loop; the program turns each accepted one into the event it stands for.
namespace sim_shell::control {

// The largest request, its terminating newline excluded.
inline constexpr std::size_t kMaxRequestBytes = 4194304;

namespace request {
// Start a lesson: its board file text, its script and whether the board starts running.
struct Lesson {
  std::string title;
  std::string board_text;
  std::string script_text;
  bool start_running = false;
  // The lesson's vectors tables by name, each sent as the key "table.NAME".
  std::map<std::string, std::string> tables{};
  std::optional<std::string> next_lesson{};  // key "next_lesson", when there is one
  std::optional<std::string> course_name{};  // key "course_name", when there is one

  bool operator==(const Lesson&) const = default;
};
// Bring the user's own board back.
struct Restore {
  bool operator==(const Restore&) const = default;
};
struct Suspend {
  bool operator==(const Suspend&) const = default;
};
struct Resume {
  bool operator==(const Resume&) const = default;
};
// How the simulation and the view stand: answered with one line of JSON, not "ok".
struct Status {
  bool operator==(const Status&) const = default;
};
// Open a board file as Import JSON opens a chosen file (kelvari FILE while Kelvari is
// already running). The request names the file, an absolute path; the running program
// reads it itself, with the limits of Import JSON, so a board of any size that the
// import takes can be handed over.
struct Open {
  std::string path;
  // Filled by read_request_files on the receiving side.
  std::string board_text;

  bool operator==(const Open&) const = default;
};
}  // namespace request

using ControlRequest =
    std::variant<request::Lesson, request::Restore, request::Suspend, request::Resume, request::Open, request::Status>;

// The request's name as the protocol spells it: "lesson", "restore", "suspend", "resume",
// "open", "status".
std::string_view request_name(const ControlRequest& request);

// One request's text (without its newline). Only a flat object is accepted: the known
// keys of its kind, each once, with values of the right type; nothing nested. The failure
// is the reason the answer gives.
sim_core::Expected<ControlRequest, std::string> parse_control_request(std::string_view text);

// The request as one line of JSON, without the newline; texts that are not UTF-8 are sent
// with U+FFFD in place of the bad bytes.
std::string encode_control_request(const ControlRequest& request);

// Reads the file an open request names into its text, through the bounded reader of
// Import JSON. The failure is the reason for the answer, e.g. "board import failed:
// /x.json: not a regular file". Other requests name no file.
std::optional<std::string> read_request_files(ControlRequest& request);

// Checks a lesson request as the program will start it: the board file reads and the
// script compiles and starts at "Start"; an open request's board must read. The failure
// is the reason for the answer, e.g. "script start failed: unknown node 'Start'". Other
// requests always pass.
std::optional<std::string> check_control_request(const ControlRequest& request);

}  // namespace sim_shell::control
