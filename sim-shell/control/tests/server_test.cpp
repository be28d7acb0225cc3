/*
 * Runs the control server on a real socket in a scratch runtime directory and watches it from
 * three sides: the answer a client gets, the requests handed to the callback, and the lines
 * written to the log. Tests set accept_ or prepare the directory first, then call start(), which
 * claims the socket and moves the listener into the server. Later tests cover the claim itself:
 * stale, live and unsuitable places, and the path taken from the environment. The last one forks a
 * second user to listen in the server's place.
 */
#include "sim_shell/control/server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.h"
#include "sim_core/log.h"
#include "sim_shell/control/client.h"
#include "sim_shell/control/socket.h"

namespace {

namespace fs = std::filesystem;
namespace control = sim_shell::control;
namespace request = sim_shell::control::request;
using control::ControlRequest;
using sim_shell::testing::ScratchDir;

const char* const kScript = "title: Start\n---\nHi\n===\n";
const char* const kEmptyBoard = "{\"version\": 1, \"cells\": []}";

// Log lines as "LEVEL message", collected from any thread.
class LockedLog {
 public:
  LockedLog() {
    // The sink captures this, so the object must stay where it is until the destructor has put the
    // previous sink back.
    previous_ = sim_core::log::set_sink([this](const sim_core::log::Record& record) {
      std::string line = std::string(sim_core::log::level_name(record.level)) + " " + std::string(record.message);
      for (const auto& field : record.fields) line += " " + field.name + "=" + field.value;
      // The line is built before the lock is taken, which keeps the locked part down to the
      // append.
      const std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
    });
  }
  ~LockedLog() { sim_core::log::set_sink(std::move(previous_)); }

  std::vector<std::string> take() {
    const std::lock_guard lock(mutex_);
    // Taking also empties the list, so each call returns only what was logged since the one
    // before.
    return std::exchange(lines_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  sim_core::log::Sink previous_;
};

// Stands in for the process environment, which other tests would share. The map moves into the
// closure, so the lookup can outlive the caller's argument.
sim_shell::platform::EnvLookup env_with(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto it = variables.find(std::string(name));
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

mode_t mode_of(const fs::path& path) {
  // lstat reports on the entry itself, so a symbolic link would show its own mode and not its
  // target's.
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// A connected raw socket, for clients that misbehave.
int connect_raw(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying at most one byte less than the array leaves the last zero of the cleared address as
  // terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  return fd;
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

// Holds one server with all that its callback and log sink touch. No server runs until a test
// calls start(), which leaves room to set accept_ or fill the directory beforehand.
class ControlServerTest : public ::testing::Test {
 protected:
  void start(control::ServerOptions options = {::getuid(), std::chrono::milliseconds(5000)}) {
    auto claimed = control::claim_control_socket(socket_);
    ASSERT_TRUE(claimed) << claimed.error();
    ASSERT_TRUE(std::holds_alternative<control::ControlListener>(*claimed));
    // The listener is moved out of the claim result, so from here the server answers for the
    // socket file and removes it when it ends.
    auto started = control::ControlServer::start(std::get<control::ControlListener>(std::move(*claimed)), options,
                                                 [this](ControlRequest request) {
                                                   // The callback may run on another thread than the
                                                   // test's, hence the lock around posted_. A request
                                                   // is recorded even when accept_ makes the callback
                                                   // turn it down.
                                                   const std::lock_guard lock(mutex_);
                                                   posted_.push_back(std::move(request));
                                                   return accept_;
                                                 });
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
  }

  std::string send(const ControlRequest& request) { return send_text(control::encode_control_request(request)); }
  std::string send_text(const std::string& text) {
    // A refusal by the server is still an answer, beginning with `error: `. Only a failed exchange
    // trips the expectation, and the empty string then returned matches no expected answer.
    auto answer = control::send_control_request(socket_, text);
    EXPECT_TRUE(answer) << answer.error().message;
    return answer ? *answer : std::string();
  }

  std::vector<ControlRequest> posted() {
    // Returns a copy made under the lock, so the comparison runs without holding up the callback.
    const std::lock_guard lock(mutex_);
    return posted_;
  }

  std::vector<std::string> warnings() {
    std::vector<std::string> found;
    // Draws on take(), so the INFO lines in between are dropped too; a test that wants those must
    // call log_.take() first.
    for (std::string& line : log_.take()) {
      if (line.rfind("WARN ", 0) == 0) found.push_back(std::move(line));
    }
    return found;
  }

  ScratchDir runtime_dir_;
  // These two names must match the ones control_socket_path appends; the runtime directory test at
  // the end of the fixture compares them.
  fs::path socket_ = runtime_dir_ / "kelvari" / "control";
  LockedLog log_;
  std::mutex mutex_;
  std::vector<ControlRequest> posted_;
  bool accept_ = true;
  // Declared last and so destroyed first: the server is gone before the callback's mutex and list,
  // the log and the scratch directory.
  std::unique_ptr<control::ControlServer> server_;
};

TEST_F(ControlServerTest, EachValidRequestIsPostedExactlyOnce) {
  start();
  const std::vector<ControlRequest> requests = {request::Lesson{"Wires", kEmptyBoard, kScript, true},
                                                request::Restore{}, request::Suspend{}, request::Resume{}};
  for (const ControlRequest& sent : requests) EXPECT_EQ(send(sent), "ok");
  // Comparing the whole list checks order and count as well as content.
  EXPECT_EQ(posted(), requests);
  const auto lines = log_.take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "INFO control request accepted request=suspend"), 1);
}

TEST_F(ControlServerTest, MalformedRequestsAreAnsweredAndChangeNothing) {
  start();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not json", "error: invalid JSON: "},
      {R"({"request":"reboot"})", "error: unknown request \"reboot\""},
      {R"({"request":"suspend","now":true})", "error: unknown key \"now\""},
      {R"({"request":"lesson","title":"T","board":"b","script":"s"})", "error: missing key \"start_running\""},
  };
  for (const auto& [text, answer] : cases) {
    EXPECT_EQ(send_text(text).rfind(answer, 0), 0u) << text;
    // Emptied on every round, so the count of one belongs to this case alone.
    const auto warned = warnings();
    ASSERT_EQ(warned.size(), 1u) << text;
    // `error: ` is seven characters long; what follows it in the answer must also follow the log's
    // own prefix.
    EXPECT_EQ(warned[0].rfind("WARN control request refused: " + answer.substr(7), 0), 0u) << warned[0];
  }
  EXPECT_TRUE(posted().empty());
}

TEST_F(ControlServerTest, ALessonThatCannotStartIsRefusedBeforePosting) {
  start();
  // The board is valid JSON with a cell that has only an x, so it fails in the import and not in
  // the request parser.
  EXPECT_EQ(send(request::Lesson{"T", "{\"version\": 1, \"cells\": [{\"x\": 0}]}", kScript, true})
                .rfind("error: board import failed: ", 0),
            0u);
  EXPECT_EQ(send(request::Lesson{"T", kEmptyBoard, "title: Intro\n---\nHi\n===\n", true}),
            "error: script start failed: unknown node 'Start'");
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(warnings().size(), 2u);
}

TEST_F(ControlServerTest, RequestsPastFourMebibytesAreRefused) {
  start();
  // Padding is white space the reader skips: exactly the limit is still a request.
  std::string padded = R"({"request":"suspend"})";
  // Fills up with spaces to 4194304 bytes, the limit itself. The push_back below makes it 4194305,
  // the smallest size refused.
  padded.resize(control::kMaxRequestBytes, ' ');
  EXPECT_EQ(send_text(padded), "ok");
  padded.push_back(' ');
  EXPECT_EQ(send_text(padded), "error: request too large");
  // Without a newline or an end the server stops reading one byte past the limit.
  EXPECT_EQ(send_text(std::string(3 * control::kMaxRequestBytes, 'x')), "error: request too large");
  // One of the three sends got through, the one exactly at the limit.
  EXPECT_EQ(posted(), (std::vector<ControlRequest>{request::Suspend{}}));
  const auto warned = warnings();
  ASSERT_EQ(warned.size(), 2u);
  // The limit is logged in bytes: 4 * 1024 * 1024 = 4194304.
  EXPECT_EQ(warned[0], "WARN control request refused: request too large limit=4194304");
}

TEST_F(ControlServerTest, ASlowRequestTimesOutAndTheServerGoesOn) {
  // A short deadline keeps the test quick, as it has to wait it out in full.
  start({::getuid(), std::chrono::milliseconds(200)});
  const int slow = connect_raw(socket_);
  const std::string part = R"({"request":)";
  // Eleven bytes of an unfinished object. A raw socket is used so that the test decides how much
  // is sent and when the connection ends.
  ASSERT_EQ(::send(slow, part.data(), part.size(), MSG_NOSIGNAL), static_cast<ssize_t>(part.size()));
  // The answer comes at the deadline although the client never finishes.
  EXPECT_EQ(read_all(slow), "error: request timed out\n");
  ::close(slow);
  EXPECT_EQ(send(request::Resume{}), "ok");
  EXPECT_EQ(posted(), (std::vector<ControlRequest>{request::Resume{}}));
  EXPECT_EQ(warnings(), (std::vector<std::string>{"WARN control request refused: request timed out deadline_ms=200"}));
}

// Clients that connect and say nothing each hold a connection until their deadline; the
// user's own request is served meanwhile.
TEST_F(ControlServerTest, SilentClientsDoNotDelayARealRequest) {
  start();
  std::vector<int> silent;
  // None of these sends a byte, so each is still within its 5000 ms deadline when the real request
  // arrives.
  for (int i = 0; i < 200; ++i) silent.push_back(connect_raw(socket_));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(send(request::Suspend{}), "ok");
  // A server that waited on even one silent client before serving the next would need about five
  // seconds, well past this bound.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_EQ(posted(), (std::vector<ControlRequest>{request::Suspend{}}));
  for (const int fd : silent) ::close(fd);
}

TEST_F(ControlServerTest, AForeignPeerIsRefused) {
  // The server is told to expect the user id after ours, which turns the test's own connection
  // into a foreign one without a second account.
  start({::getuid() + 1, std::chrono::milliseconds(5000)});
  EXPECT_EQ(send(request::Suspend{}), "error: permission denied");
  EXPECT_TRUE(posted().empty());
  const auto warned = warnings();
  ASSERT_EQ(warned.size(), 1u);
  // The prefix ends with the peer's real uid, not the one the server was told to accept.
  EXPECT_EQ(warned[0].rfind("WARN control request refused: permission denied uid=" + std::to_string(::getuid()), 0), 0u)
      << warned[0];
}

TEST_F(ControlServerTest, AConnectionWithoutARequestIsNoRefusal) {
  start();
  ::close(connect_raw(socket_));
  // The answered request also gives the server a later connection to handle before the log is
  // examined.
  EXPECT_EQ(send(request::Suspend{}), "ok");
  EXPECT_TRUE(warnings().empty());
}

TEST_F(ControlServerTest, ARequestTheProgramCannotTakeAnymoreIsAnError) {
  // Makes the callback return false, which the server reports to the client as an error although
  // the request itself was valid.
  accept_ = false;
  start();
  EXPECT_EQ(send(request::Restore{}), "error: Kelvari is shutting down");
}

TEST_F(ControlServerTest, ModesAndRemovalOnShutdown) {
  // With no umask, bind would leave the socket open to everybody, so 0600 can only come from the
  // explicit chmod. The umask belongs to the whole process and is put back right after the start.
  const mode_t previous = ::umask(0);  // the modes do not depend on the umask
  start();
  ::umask(previous);
  EXPECT_EQ(mode_of(socket_.parent_path()), 0700u);
  EXPECT_EQ(mode_of(socket_), 0600u);
  EXPECT_TRUE(fs::is_socket(socket_));
  // Ending the server destroys its listener, whose destructor unlinks the socket if device and
  // inode still match.
  server_.reset();
  EXPECT_FALSE(fs::exists(socket_));
  auto answer = control::send_control_request(socket_, R"({"request":"suspend"})");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, control::ClientError::Kind::NoInstance);
}

TEST_F(ControlServerTest, AStaleSocketIsReplacedAndALiveOneDetected) {
  // What a killed instance leaves: a bound socket file that nobody listens on.
  fs::create_directory(socket_.parent_path());
  // The claim refuses a directory with any group or other bits, and create_directory leaves those
  // to the umask.
  fs::permissions(socket_.parent_path(), fs::perms::owner_all);
  {
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    // Bound but never given to listen: the file stays after the close, and a connect to it fails
    // with ECONNREFUSED.
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
  }
  auto before = control::send_control_request(socket_, R"({"request":"suspend"})");
  ASSERT_FALSE(before);
  // To a client a socket nobody listens on counts the same as no socket at all.
  EXPECT_EQ(before.error().kind, control::ClientError::Kind::NoInstance);

  // The claim's probe is refused, so it unlinks the leftover and binds a new socket at the same
  // path.
  start();
  EXPECT_EQ(send(request::Suspend{}), "ok");

  // This time the probe connects, and the peer's uid is ours, so the claim reports the running
  // instance and leaves the file in place.
  auto second = control::claim_control_socket(socket_);
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(std::holds_alternative<control::AlreadyRunning>(*second));
  EXPECT_EQ(std::get<control::AlreadyRunning>(*second).path, socket_);
  // The second instance's look leaves the first one serving, its socket in place.
  EXPECT_EQ(send(request::Resume{}), "ok");
  // The probe connected and closed without a request, which must not be logged as a refusal.
  EXPECT_TRUE(warnings().empty());
}

TEST_F(ControlServerTest, UnsafePlacesAreRefused) {
  fs::create_directory(socket_.parent_path());
  // Mode 0750: the owner's bits are right, but 0750 & 077 is 050, and any remainder is refused.
  fs::permissions(socket_.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  auto shared = control::claim_control_socket(socket_);
  ASSERT_FALSE(shared);
  EXPECT_EQ(shared.error(), socket_.parent_path().string() + " may be entered by other users (its mode is not 0700)");

  fs::permissions(socket_.parent_path(), fs::perms::owner_all);
  sim_shell::testing::write_file(socket_, "not a socket");
  auto occupied = control::claim_control_socket(socket_);
  ASSERT_FALSE(occupied);
  EXPECT_EQ(occupied.error(), socket_.string() + " exists and is not a socket");
  EXPECT_TRUE(fs::is_regular_file(socket_)) << "a file that is not a socket is left alone";

  fs::remove_all(socket_.parent_path());
  // A plain file where the directory belongs: mkdir fails with EEXIST, and the look that follows
  // finds no directory.
  sim_shell::testing::write_file(socket_.parent_path(), "");
  auto not_directory = control::claim_control_socket(socket_);
  ASSERT_FALSE(not_directory);
  EXPECT_EQ(not_directory.error(), socket_.parent_path().string() + " is not a directory");

  // A runtime directory others may write to lets them swap our directory for theirs.
  fs::remove(socket_.parent_path());
  // Modes 0777, 01777 and 0770 all keep a bit under the mask 022; for 0770 it is 020. The sticky
  // bit earns no exception, unlike what /tmp might suggest.
  for (const fs::perms shared_mode :
       {fs::perms::all, fs::perms::all | fs::perms::sticky_bit, fs::perms::owner_all | fs::perms::group_all}) {
    fs::permissions(runtime_dir_.path(), shared_mode);
    auto writable = control::claim_control_socket(socket_);
    ASSERT_FALSE(writable);
    EXPECT_EQ(writable.error().find("the runtime directory " + runtime_dir_.path().string() +
                                    " may be written by other users (mode "),
              0u)
        << writable.error();
    // Holds because the runtime directory is checked before the mkdir.
    EXPECT_FALSE(fs::exists(socket_.parent_path())) << "nothing is made in a shared runtime directory";
  }
  fs::permissions(runtime_dir_.path(), fs::perms::owner_all);
  // One that belongs to someone else, however closed: only root can make one to try.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(runtime_dir_.path().c_str(), 65534, 65534), 0);
    auto foreign = control::claim_control_socket(socket_);
    // Handed back before the assertions, so a failing one does not return with the directory still
    // owned by the other user.
    ASSERT_EQ(::chown(runtime_dir_.path().c_str(), 0, 0), 0);
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error(),
              "the runtime directory " + runtime_dir_.path().string() + " belongs to another user (uid 65534)");
  }

  // The 120 letters alone exceed what an address holds. The length is tested before the disk is
  // touched, so the missing directory is not what gets reported.
  auto too_long = control::claim_control_socket(runtime_dir_ / std::string(120, 'x') / "control");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().rfind("socket path is too long", 0), 0u) << too_long.error();
}

TEST_F(ControlServerTest, OpeningFollowsTheRuntimeDirectory) {
  EXPECT_FALSE(control::open_control_socket(env_with({})));
  EXPECT_FALSE(control::open_control_socket(env_with({{"XDG_RUNTIME_DIR", ""}})));
  // Unset and empty are treated alike, and both rank as INFO; the two cases below are warnings.
  EXPECT_EQ(log_.take(), (std::vector<std::string>{"INFO control socket disabled: XDG_RUNTIME_DIR is not set",
                                                   "INFO control socket disabled: XDG_RUNTIME_DIR is not set"}));
  EXPECT_FALSE(control::open_control_socket(env_with({{"XDG_RUNTIME_DIR", "relative/dir"}})));
  EXPECT_FALSE(control::open_control_socket(env_with({{"XDG_RUNTIME_DIR", (runtime_dir_ / "gone").string()}})));
  const auto warned = warnings();
  ASSERT_EQ(warned.size(), 2u);
  EXPECT_EQ(warned[0], "WARN control socket disabled: XDG_RUNTIME_DIR is not an absolute path: relative/dir");
  // A missing runtime directory passes the first check and is reported by mkdir, which creates one
  // level only and so fails on the absent parent.
  EXPECT_EQ(warned[1], "WARN control socket disabled: cannot create " + (runtime_dir_ / "gone" / "kelvari").string() +
                           ": No such file or directory");

  auto opened = control::open_control_socket(env_with({{"XDG_RUNTIME_DIR", runtime_dir_.path().string()}}));
  ASSERT_TRUE(opened);
  ASSERT_TRUE(std::holds_alternative<control::ControlListener>(*opened));
  EXPECT_EQ(std::get<control::ControlListener>(*opened).path(), socket_);
}

// Another user who can write to the runtime directory puts a listener where our socket
// belongs: the client sees whose it is and sends nothing. Needs a second user id, so root.
TEST(ControlClient, SendsNothingToAListenerOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "listening as a second user needs root";
  ScratchDir runtime_dir;
  // Open to everyone, so that the child can still create its directory here after giving up root.
  fs::permissions(runtime_dir.path(), fs::perms::all | fs::perms::sticky_bit);
  const fs::path directory = runtime_dir / "kelvari";
  const fs::path socket = directory / "control";
  constexpr uid_t kOtherUser = 65534;
  // Carries one byte from the child once it listens; without that wait the client could come too
  // early and find no socket.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t listener = ::fork();
  ASSERT_GE(listener, 0);
  // The child leaves through _exit on each path, so it never runs the parent's test cleanup. Codes
  // 2 and 3 mean its setup failed, 1 that bytes arrived and 0 that none did.
  if (listener == 0) {
    // The other user: makes the directory and listens, reporting how many bytes it got.
    if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(2);
    ::mkdir(directory.c_str(), 0777);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
    ::chmod(socket.c_str(), 0777);
    ::listen(fd, 4);
    (void)!::write(ready[1], "r", 1);
    // Blocks until the client connects; read_all then returns when the client closes, with
    // whatever was sent before that.
    const int connection = ::accept(fd, nullptr, nullptr);
    std::string got = read_all(connection);
    ::_exit(got.empty() ? 0 : 1);
  }
  ::close(ready[1]);
  char byte = 0;
  // The parent has closed its own write end, so a child that died early gives a read of 0 here and
  // not a hang.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);

  auto answer = control::send_control_request(socket, R"({"request":"suspend"})");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message,
            socket.string() + " is served by another user (uid " + std::to_string(kOtherUser) + "); nothing was sent");
  int status = -1;
  // The child's exit code is the real evidence: the client's message claims nothing was sent, and
  // the listener confirms it.
  ASSERT_EQ(::waitpid(listener, &status, 0), listener);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user received bytes";

  // And the program refuses to serve from such a runtime directory at all.
  auto claimed = control::claim_control_socket(socket);
  ASSERT_FALSE(claimed);
  EXPECT_NE(claimed.error().find("may be written by other users"), std::string::npos) << claimed.error();
}

}  // namespace
