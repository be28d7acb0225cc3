/*
 * Runs the control socket on one thread around a single poll loop. serve waits on a wake-up pipe,
 * the listener and the open connections; accept_connections admits peers by user id,
 * read_available collects their bytes, and finish takes a completed request through parsing, file
 * reading and checking to the sink. Connections that are still incomplete go round again until
 * their deadline. The owner touches the running thread only through the pipe: the destructor
 * writes a byte to it and joins before the state goes away.
 */
#include "sim_shell/control/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "sim_core/fatal.h"
#include "sim_core/log.h"
#include "unix_socket.h"

namespace sim_shell::control {
namespace {

using Clock = std::chrono::steady_clock;
namespace log = sim_core::log;

// Reasons go back to the peer as one line; a board error may quote a long stretch.
constexpr std::size_t kMaxReasonBytes = 1000;

// The client reads its answer up to the first newline, so one inside a reason would cut the
// message short.
std::string one_line(std::string text) {
  if (text.size() > kMaxReasonBytes) text.resize(kMaxReasonBytes);
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Connections served at once. A request is small work once read, so this many clients
// that say nothing still leave room for the user's own.
constexpr std::size_t kMaxConnections = 512;

// One accepted connection whose request is still arriving.
struct Connection {
  UniqueFd fd;
  // Set once on acceptance and not extended by arriving bytes, so sending slowly gains no time.
  Clock::time_point deadline;
  // Holds no newline while the request is pending, and never more than kMaxRequestBytes + 1 bytes.
  std::string text;
};

// Complete means that a newline arrived or the peer finished sending after at least one byte;
// Empty means it finished without any. Pending means the socket is drained for now.
enum class ReadOutcome : uint8_t { Pending, Complete, Empty, TooLarge, Failed };

}  // namespace

struct ControlServer::State {
  // start fills these members by position, so their order matters there.
  ControlListener listener;
  ServerOptions options;
  RequestSink sink;
  UniqueFd wake_read;
  UniqueFd wake_write;
  std::thread thread;

  // Every connection is read as its bytes arrive, so a client that sends nothing keeps
  // only its own slot until its deadline and never holds up another.
  void serve();
  void accept_connections(std::vector<Connection>& open);
  // Reads what has arrived; on Failed, `error` holds the errno.
  ReadOutcome read_available(Connection& connection, int& error);
  void finish(Connection& connection, ReadOutcome outcome, int error);
  void answer(int connection, const std::string& line);
  void refuse(int connection, const std::string& reason, std::vector<log::Field> fields = {});
};

// The poll set is rebuilt each round: slot 0 is the wake-up pipe, slot 1 the listener if there is
// room, then the connections in the order of open.
void ControlServer::State::serve() {
  std::vector<Connection> open;
  std::vector<pollfd> watched;
  for (;;) {
    watched.clear();
    watched.push_back({wake_read.get(), POLLIN, 0});
    // A full table stops accepting until a slot frees; the kernel queues the rest.
    if (open.size() < kMaxConnections) watched.push_back({listener.fd(), POLLIN, 0});
    // Is 2 when the listener is watched and 1 when the table is full; connection i sits at this
    // offset plus i.
    const std::size_t first_connection = watched.size();
    // A negative timeout makes poll wait without limit, which is right with no connections open.
    // Otherwise the earliest deadline wins. Rounding up matters: 0.4 ms left becomes 1 ms, while 0
    // would make the loop spin until the deadline passed.
    auto timeout = std::chrono::milliseconds(-1);
    const auto now = Clock::now();
    for (const Connection& connection : open) {
      watched.push_back({connection.fd.get(), POLLIN, 0});
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(connection.deadline - now);
      const auto wait = std::max(left, std::chrono::milliseconds(0));
      if (timeout.count() < 0 || wait < timeout) timeout = wait;
    }
    if (::poll(watched.data(), watched.size(), static_cast<int>(timeout.count())) < 0) {
      if (errno == EINTR) continue;
      log::warn(kLogTarget, "control socket stopped", {{"error", system_error_text("poll", errno)}});
      return;
    }
    // Shutdown comes before all other work; connections still open get no answer.
    if (watched[0].revents != 0) return;

    const auto after = Clock::now();
    std::vector<Connection> still_open;
    still_open.reserve(open.size());
    for (std::size_t i = 0; i < open.size(); ++i) {
      Connection& connection = open[i];
      ReadOutcome outcome = ReadOutcome::Pending;
      int error = 0;
      // Hang-ups and errors count as well as data, since recv then tells which it was.
      if (watched[first_connection + i].revents != 0) outcome = read_available(connection, error);
      // Reading comes first, so a request that is completed in this round is still served even if
      // its deadline has just passed.
      if (outcome == ReadOutcome::Pending && after >= connection.deadline) {
        refuse(connection.fd.get(), "request timed out", {{"deadline_ms", std::to_string(options.deadline.count())}});
        continue;
      }
      if (outcome == ReadOutcome::Pending) {
        still_open.push_back(std::move(connection));
      } else {
        finish(connection, outcome, error);
      }
    }
    open = std::move(still_open);
    // Accepting waits until the loop above is done, because new entries in open have no slot in
    // watched. The test on first_connection is needed because with a full table watched[1] is a
    // connection, not the listener.
    if (first_connection > 1 && watched[1].revents != 0) accept_connections(open);
  }
}

// Accepts until the queue is empty or the table full. The listener has to be non-blocking, or the
// last accept4 would hold up the whole thread.
void ControlServer::State::accept_connections(std::vector<Connection>& open) {
  while (open.size() < kMaxConnections) {
    UniqueFd connection(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection) {
      const int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) return;
      // ECONNABORTED concerns only a client that gave up while queued, so the next one is tried.
      if (error == EINTR || error == ECONNABORTED) continue;
      log::warn(kLogTarget, "control connection failed", {{"error", system_error_text("accept", error)}});
      // Out of descriptors, say: the listener stays readable, so wait rather than spin.
      pollfd wake{wake_read.get(), POLLIN, 0};
      (void)::poll(&wake, 1, 100);
      // A byte on the pipe is left unread here, so the next poll in serve sees it and stops.
      return;
    }
    ucred peer{};
    socklen_t peer_size = sizeof peer;
    if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0) {
      refuse(connection.get(), "peer unknown", {{"error", system_error_text("SO_PEERCRED", errno)}});
      continue;
    }
    // The match is exact, so root is refused too unless it is the expected user. The uid and pid
    // go to the log; the peer is told only the reason.
    if (peer.uid != options.expected_uid) {
      refuse(connection.get(), "permission denied",
             {{"uid", std::to_string(peer.uid)}, {"pid", std::to_string(peer.pid)}});
      continue;
    }
    open.push_back(Connection{std::move(connection), Clock::now() + options.deadline, {}});
  }
}

ReadOutcome ControlServer::State::read_available(Connection& connection, int& error) {
  char buffer[1 << 16];
  for (;;) {
    // One byte past the limit is enough to know the request is too large.
    const std::size_t room = kMaxRequestBytes + 1 - connection.text.size();
    const ssize_t got = ::recv(connection.fd.get(), buffer, std::min(sizeof buffer, room), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadOutcome::Pending;
      error = errno;
      return ReadOutcome::Failed;
    }
    if (got == 0) return connection.text.empty() ? ReadOutcome::Empty : ReadOutcome::Complete;
    // Earlier bytes are known to hold no newline, so only the new ones are searched.
    const std::size_t start = connection.text.size();
    connection.text.append(buffer, static_cast<std::size_t>(got));
    const std::size_t end = connection.text.find('\n', start);
    if (end != std::string::npos) {
      // Anything after the newline is dropped, as a connection carries one request.
      connection.text.resize(end);
      return connection.text.size() > kMaxRequestBytes ? ReadOutcome::TooLarge : ReadOutcome::Complete;
    }
    // A request of exactly 4194304 bytes passes when its newline is byte 4194305; without a
    // newline there, that byte makes it too large.
    if (connection.text.size() > kMaxRequestBytes) return ReadOutcome::TooLarge;
  }
}

void ControlServer::State::answer(int connection, const std::string& line) {
  const std::string text = line + "\n";
  // The peer may be gone or not reading; the answer is small and never waited for.
  (void)::send(connection, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The fields go to the log alone. The reason must be a single line, so callers pass text from
// parsing and checking through one_line first.
void ControlServer::State::refuse(int connection, const std::string& reason, std::vector<log::Field> fields) {
  log::warn(kLogTarget, "control request refused: " + reason, std::move(fields));
  answer(connection, "error: " + reason);
}

// Runs once for a connection that is no longer pending; serve does not keep it afterwards.
void ControlServer::State::finish(Connection& connection, ReadOutcome outcome, int error) {
  const int fd = connection.fd.get();
  switch (outcome) {
    case ReadOutcome::Pending: return;
    case ReadOutcome::Empty:
      // A later instance only checking whether we listen.
      log::debug(kLogTarget, "control connection closed without a request");
      return;
    case ReadOutcome::TooLarge: refuse(fd, "request too large", {{"limit", std::to_string(kMaxRequestBytes)}}); return;
    case ReadOutcome::Failed:
      log::warn(kLogTarget, "control request refused: read failed", {{"error", system_error_text("recv", error)}});
      return;
    case ReadOutcome::Complete: break;
  }

  auto request = parse_control_request(connection.text);
  // The text may be megabytes; it is not needed past this point.
  std::string().swap(connection.text);
  if (!request) {
    refuse(fd, one_line(request.error()));
    return;
  }
  // Must precede the check, which reads the board text this step fills in.
  if (auto problem = read_request_files(*request)) {
    refuse(fd, one_line(*problem), {{"request", std::string(request_name(*request))}});
    return;
  }
  if (auto problem = check_control_request(*request)) {
    refuse(fd, one_line(*problem), {{"request", std::string(request_name(*request))}});
    return;
  }
  // Taken before the request is moved into the sink, so that nothing reads it afterwards.
  const std::string name(request_name(*request));
  // The answer waits for the sink's result, so a request that could not be delivered is not
  // reported as accepted.
  if (!sink(std::move(*request))) {
    refuse(fd, "Kelvari is shutting down", {{"request", name}});
    return;
  }
  log::info(kLogTarget, "control request accepted", {{"request", name}});
  answer(fd, "ok");
}

ControlServer::ControlServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The byte makes poll return in serve, which then leaves its loop. The join has to finish before
// state_ is destroyed, because the thread works on it through a raw pointer, and destroying a
// joinable std::thread would end the program.
ControlServer::~ControlServer() {
  const char wake = 1;
  (void)!::write(state_->wake_write.get(), &wake, 1);
  if (state_->thread.joinable()) state_->thread.join();
}

sim_core::Expected<std::unique_ptr<ControlServer>, std::string> ControlServer::start(ControlListener listener,
                                                                                     ServerOptions options,
                                                                                     RequestSink sink) {
  int pipe_ends[2] = {-1, -1};
  // Non-blocking, so the write in the destructor cannot hang.
  if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    return sim_core::Unexpected{system_error_text("cannot create the wake-up pipe", errno)};
  }
  auto state = std::unique_ptr<State>(
      new State{std::move(listener), options, std::move(sink), UniqueFd(pipe_ends[0]), UniqueFd(pipe_ends[1]), {}});
  try {
    // The State stays at the same heap address when its unique_ptr moves into the ControlServer,
    // so the raw pointer remains valid. serve never touches the thread member, which may still be
    // being assigned when it starts running.
    state->thread = std::thread([raw = state.get()] { raw->serve(); });
  } catch (const std::system_error& error) {
    sim_core::fatal(std::string("background thread could not be started: ") + error.what());
  }
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<ControlServer>(new ControlServer(std::move(state)));
}

}  // namespace sim_shell::control
