/*
 * Answers one-line requests on a local socket from a single background thread, one connection at a
 * time. Each connection is checked for its user, read up to a newline or end of stream, parsed and
 * validated; a status request is answered on the spot and other requests go to the sink. The same
 * thread waits on a pipe next to each socket, and a byte written there by the destructor ends the
 * wait. That byte is never read, so the stop request stays visible to every later poll.
 */
#include "sim_shell/control/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "sim_core/fatal.h"
#include "sim_core/log.h"
#include "unix_socket.h"

namespace sim_shell::control {
namespace {

using Clock = std::chrono::steady_clock;
namespace log = sim_core::log;

// Reasons go back to the peer as one line; a board error may quote a long stretch.
constexpr std::size_t kMaxReasonBytes = 1000;

// The peer reads an answer up to its newline, so a line break inside the reason would cut it
// short. The length is capped first, in bytes, which also bounds the loop.
std::string one_line(std::string text) {
  if (text.size() > kMaxReasonBytes) text.resize(kMaxReasonBytes);
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Empty means that the peer closed without sending a byte, which is not an error; Stopping means
// that the server is shutting down, and no answer is sent.
enum class ReadOutcome : uint8_t { Complete, Empty, TooLarge, TimedOut, Failed, Stopping };

}  // namespace

// Lives on the heap so that the thread's pointer to it stays valid while its owner is moved. The
// field order matters: start fills the struct by position.
struct ControlServer::State {
  ControlListener listener;
  ServerOptions options;
  RequestSink sink;
  UniqueFd wake_read;
  UniqueFd wake_write;
  std::thread thread;

  void serve();
  // Serves one connection; false when the server is asked to stop meanwhile.
  bool serve_connection(int connection);
  // On Failed, `error` holds the errno.
  ReadOutcome read_request(int connection, std::string& text, int& error);
  bool stop_requested() const;
};

bool ControlServer::State::stop_requested() const {
  pollfd wake{wake_read.get(), POLLIN, 0};
  return ::poll(&wake, 1, 0) > 0;
}

void ControlServer::State::serve() {
  for (;;) {
    pollfd watched[2] = {{listener.fd(), POLLIN, 0}, {wake_read.get(), POLLIN, 0}};
    // No timeout: an idle server sleeps until a connection or the stop byte arrives.
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      log::warn(kLogTarget, "control socket stopped", {{"error", system_error_text("poll", errno)}});
      return;
    }
    // Looked at before the listener, so a connection that is already waiting does not delay
    // shutdown.
    if (watched[1].revents != 0) return;
    if (watched[0].revents == 0) continue;
    // Non-blocking, because poll may report data that recv then does not find, and a blocking call
    // would ignore both deadline and stop. UniqueFd closes the connection on each way out of this
    // round.
    UniqueFd connection(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection) {
      const int error = errno;
      // These mean that the client went away or the call was interrupted between poll and accept,
      // so there is nothing to report.
      if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED) continue;
      log::warn(kLogTarget, "control connection failed", {{"error", system_error_text("accept", error)}});
      // Out of descriptors, say: the listener stays readable, so wait rather than spin.
      pollfd wake{wake_read.get(), POLLIN, 0};
      // Waiting on the pipe instead of sleeping lets a stop end the pause at once.
      if (::poll(&wake, 1, 100) > 0) return;
      continue;
    }
    if (!serve_connection(connection.get())) return;
  }
}

ReadOutcome ControlServer::State::read_request(int connection, std::string& text, int& error) {
  // One deadline covers the whole request. A timeout for each recv would let a peer that sends a
  // byte now and then hold up the only thread indefinitely.
  const auto deadline = Clock::now() + options.deadline;
  char buffer[1 << 16];
  for (;;) {
    // Rounded up, so that 0.4 ms left becomes a wait of 1 ms; rounding down would give 0 and time
    // out early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return ReadOutcome::TimedOut;
    pollfd watched[2] = {{connection, POLLIN, 0}, {wake_read.get(), POLLIN, 0}};
    const int ready = ::poll(watched, 2, static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return ReadOutcome::Failed;
    }
    if (ready == 0) return ReadOutcome::TimedOut;
    if (watched[1].revents != 0) return ReadOutcome::Stopping;
    // One byte past the limit is enough to know the request is too large.
    const std::size_t room = kMaxRequestBytes + 1 - text.size();
    // `room` is at least 1 here, since text over the limit has already returned below. A length of
    // 0 would make recv return 0, which the next check takes for the end of the stream.
    const ssize_t got = ::recv(connection, buffer, std::min(sizeof buffer, room), 0);
    if (got < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      error = errno;
      return ReadOutcome::Failed;
    }
    // A peer may close its sending side instead of ending the line; what has arrived by then
    // counts as the request.
    if (got == 0) return text.empty() ? ReadOutcome::Empty : ReadOutcome::Complete;
    // Earlier chunks held no newline, so only the new bytes are searched.
    const std::size_t start = text.size();
    text.append(buffer, static_cast<std::size_t>(got));
    const std::size_t end = text.find('\n', start);
    if (end != std::string::npos) {
      // Drops the newline and whatever follows it: a connection carries one request.
      text.resize(end);
      return text.size() > kMaxRequestBytes ? ReadOutcome::TooLarge : ReadOutcome::Complete;
    }
    if (text.size() > kMaxRequestBytes) return ReadOutcome::TooLarge;
  }
}

bool ControlServer::State::serve_connection(int connection) {
  const auto answer = [connection](const std::string& line) {
    const std::string text = line + "\n";
    // The peer may be gone or not reading; the answer is small and never waited for.
    (void)::send(connection, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  };
  // The peer gets only the reason; the fields go to the log alone.
  const auto refuse = [&](const std::string& reason, std::vector<log::Field> fields = {}) {
    const std::string message = "control request refused: " + reason;
    log::warn(kLogTarget, message, std::move(fields));
    answer("error: " + reason);
  };

  ucred peer{};
  socklen_t peer_size = sizeof peer;
  // The kernel supplies these credentials, so they do not depend on what the peer sends. They are
  // checked before a single byte is read.
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0) {
    refuse("peer unknown", {{"error", system_error_text("SO_PEERCRED", errno)}});
    return true;
  }
  if (peer.uid != options.expected_uid) {
    refuse("permission denied", {{"uid", std::to_string(peer.uid)}, {"pid", std::to_string(peer.pid)}});
    return true;
  }

  std::string text;
  int read_error = 0;
  switch (read_request(connection, text, read_error)) {
    case ReadOutcome::Stopping: return false;
    case ReadOutcome::Empty:
      // A later instance only checking whether we listen.
      log::debug(kLogTarget, "control connection closed without a request");
      return true;
    case ReadOutcome::TooLarge: refuse("request too large", {{"limit", std::to_string(kMaxRequestBytes)}}); return true;
    case ReadOutcome::TimedOut:
      refuse("request timed out", {{"deadline_ms", std::to_string(options.deadline.count())}});
      return true;
    case ReadOutcome::Failed:
      log::warn(kLogTarget, "control request refused: read failed", {{"error", system_error_text("recv", read_error)}});
      return true;
    case ReadOutcome::Complete: break;
  }

  auto request = parse_control_request(text);
  if (!request) {
    refuse(one_line(request.error()));
    return true;
  }
  if (auto problem = check_control_request(*request)) {
    refuse(one_line(*problem), {{"request", std::string(request_name(*request))}});
    return true;
  }
  // Copied now, because the request is moved into the sink below and the name is still needed for
  // the log afterwards.
  const std::string name(request_name(*request));
  if (std::holds_alternative<request::Status>(*request)) {
    // A missing callback and a callback with nothing to say both end in the same refusal. The
    // callback runs on this thread, not on the one that called start.
    const std::optional<std::string> status = options.status ? options.status() : std::nullopt;
    if (!status) {
      refuse("no status available", {{"request", name}});
      return true;
    }
    answer(*status);
    return true;
  }
  // "ok" means that the sink took the request, not that it has been carried out.
  if (!sink(std::move(*request))) {
    refuse("Kelvari is shutting down", {{"request", name}});
    return true;
  }
  log::info(kLogTarget, "control request accepted", {{"request", name}});
  answer("ok");
  return true;
}

ControlServer::ControlServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Wakes the thread from whichever poll it is in and waits for it, so the state is not destroyed
// under it. A callback or sink call in progress has to return first.
ControlServer::~ControlServer() {
  const char wake = 1;
  (void)!::write(state_->wake_write.get(), &wake, 1);
  if (state_->thread.joinable()) state_->thread.join();
}

sim_core::Expected<std::unique_ptr<ControlServer>, std::string> ControlServer::start(ControlListener listener,
                                                                                     ServerOptions options,
                                                                                     RequestSink sink) {
  int pipe_ends[2] = {-1, -1};
  if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    return sim_core::Unexpected{system_error_text("cannot create the wake-up pipe", errno)};
  }
  auto state = std::unique_ptr<State>(
      new State{std::move(listener), options, std::move(sink), UniqueFd(pipe_ends[0]), UniqueFd(pipe_ends[1]), {}});
  try {
    // Captures the plain pointer; the unique_ptr moves into the server below, but the State itself
    // stays where it is.
    state->thread = std::thread([raw = state.get()] { raw->serve(); });
  } catch (const std::system_error& error) {
    sim_core::fatal(std::string("background thread could not be started: ") + error.what());
  }
  return std::unique_ptr<ControlServer>(new ControlServer(std::move(state)));
}

}  // namespace sim_shell::control
