/*
 * Runs the host command: turns its words into one control request, sends it to the running
 * instance through the control socket and prints the answer. The words are checked, and a lesson
 * is loaded and measured, before the socket is looked up, so those errors appear whether or not an
 * instance is running. Wrong words return Usage along with the usage text; later failures return
 * Refused with just a message.
 */
#include "sim_shell/cli/host.h"

#include <utility>

#include "sim_shell/cli/cli.h"
#include "sim_shell/control/client.h"
#include "sim_shell/control/request.h"
#include "sim_shell/control/socket.h"
#include "sim_shell/lessons/course.h"
#include "sim_shell/lessons/lesson.h"

namespace sim_shell::cli {
namespace {

using control::ControlRequest;

int code(ExitCode exit_code) { return static_cast<int>(exit_code); }

int usage_error(std::ostream& err, const std::string& problem) {
  err << "kelvari-cli: " << problem << "\n" << usage_text();
  return code(ExitCode::Usage);
}

int refused(std::ostream& err, const std::string& problem) {
  err << "kelvari-cli: " << problem << '\n';
  return code(ExitCode::Refused);
}

// Finds the lesson directory, then loads it, passing on the error text of whichever step fails.
// The loaded parts are moved into the request because the local lesson is not used again.
sim_core::Expected<ControlRequest, std::string> lesson_request(
    const std::string& directory_or_name, const std::optional<std::filesystem::path>& course_directory) {
  auto directory = lessons::resolve_lesson(directory_or_name, course_directory);
  if (!directory) return sim_core::Unexpected{directory.error()};
  auto lesson = lessons::load_lesson(*directory);
  if (!lesson) return sim_core::Unexpected{lesson.error()};
  return ControlRequest{control::request::Lesson{
      std::move(lesson->title), std::move(lesson->board_text), std::move(lesson->script_text), lesson->start_running,
      std::move(lesson->tables), std::move(lesson->next_lesson), std::move(lesson->course_name)}};
}

}  // namespace

int run_host(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const platform::EnvLookup& env,
             const std::optional<std::filesystem::path>& course_directory) {
  if (args.empty()) return usage_error(err, "host needs lesson, restore, suspend, resume or status");
  const std::string& command = args[0];
  std::optional<ControlRequest> request;
  if (command == "lesson") {
    if (args.size() != 2) return usage_error(err, "host lesson takes one DIR_OR_NAME");
    auto loaded = lesson_request(args[1], course_directory);
    if (!loaded) return refused(err, loaded.error());
    request = std::move(*loaded);
  } else if (command == "restore" || command == "suspend" || command == "resume" || command == "status") {
    if (args.size() != 1) return usage_error(err, "host " + command + " takes no arguments");
    if (command == "restore") request = control::request::Restore{};
    if (command == "suspend") request = control::request::Suspend{};
    if (command == "resume") request = control::request::Resume{};
    if (command == "status") request = control::request::Status{};
  } else {
    return usage_error(err, "unknown host command \"" + command + "\"");
  }

  const std::string text = control::encode_control_request(*request);
  // The limit applies to the encoded text, which can be longer than the lesson's own files. The
  // message speaks of a lesson because the other requests are built without any content.
  if (text.size() > control::kMaxRequestBytes) {
    return refused(err, "the lesson is too large to send (" + std::to_string(text.size()) +
                            " bytes as a request, at most " + std::to_string(control::kMaxRequestBytes) + ")");
  }
  auto socket_path = control::control_socket_path(env);
  if (!socket_path) return refused(err, "no running Kelvari (" + socket_path.error() + ")");
  auto answer = control::send_control_request(*socket_path, text);
  if (!answer) {
    // Worded like the missing socket path above, so the user sees one message for both ways of
    // finding no instance.
    if (answer.error().kind == control::ClientError::Kind::NoInstance) {
      return refused(err, "no running Kelvari (" + answer.error().message + ")");
    }
    return refused(err, answer.error().message);
  }
  // Printed before it is judged, so an answer that counts as a refusal still reaches the output
  // and the exit code alone marks it.
  out << *answer << '\n';
  out.flush();
  // A status request is answered with its JSON object, the others with "ok".
  const bool done =
      std::holds_alternative<control::request::Status>(*request) ? answer->starts_with('{') : *answer == "ok";
  return code(done ? ExitCode::Success : ExitCode::Refused);
}

}  // namespace sim_shell::cli
