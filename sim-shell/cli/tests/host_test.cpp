/*
 * Runs the commands that talk to a running instance against a control server living inside the
 * test process. host() calls run_host with a made-up environment whose runtime directory is a
 * scratch directory, and the server listens on a socket below it. The server's handler stores each
 * request it gets under a mutex, and the test reads them back to see what was sent. A test that
 * needs a listener has to call start_instance() before host(); without it the commands must report
 * that nothing is running.
 */
#include "sim_shell/cli/host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <sstream>
#include <vector>

#include "scratch_dir.h"
#include "sim_shell/control/server.h"
#include "sim_shell/control/socket.h"

namespace {

namespace fs = std::filesystem;
namespace control = sim_shell::control;
using sim_shell::testing::ScratchDir;

// The folder where run_host looks up lessons given by name, such as "first".
const fs::path kCourse = fs::path(KELVARI_TEST_LESSONS) / "course";

struct HostRun {
  int status = -1;
  std::string out;
  std::string err;
};

class HostCommandTest : public ::testing::Test {
 protected:
  // The environment answers for XDG_RUNTIME_DIR alone and reports every other name as unset, so
  // the settings of the machine running the tests cannot leak in.
  HostRun host(const std::vector<std::string>& args, bool with_runtime_dir = true) {
    std::ostringstream out, err;
    const std::string dir = runtime_dir_.path().string();
    const auto env = [dir, with_runtime_dir](std::string_view name) -> std::optional<std::string> {
      if (name == "XDG_RUNTIME_DIR" && with_runtime_dir) return dir;
      return std::nullopt;
    };
    const int status = sim_shell::cli::run_host(args, out, err, env, kCourse);
    return {status, out.str(), err.str()};
  }

  // An ASSERT that fails in here leaves only this helper. The calling test would carry on with no
  // server, and its own checks then fail as well.
  void start_instance() {
    auto claimed = control::claim_control_socket(socket_);
    ASSERT_TRUE(claimed) << claimed.error();
    auto started =
        control::ControlServer::start(std::get<control::ControlListener>(std::move(*claimed)),
                                      {::getuid(), control::kRequestDeadline}, [this](control::ControlRequest request) {
                                        // The handler may run on another thread than the test, so
                                        // both sides take the lock to touch posted_.
                                        const std::lock_guard lock(mutex_);
                                        posted_.push_back(std::move(request));
                                        return true;
                                      });
    ASSERT_TRUE(started);
    server_ = std::move(*started);
  }

  // Returns a copy made under the lock, so a test can look through it without holding the mutex.
  std::vector<control::ControlRequest> posted() {
    const std::lock_guard lock(mutex_);
    return posted_;
  }

  ScratchDir runtime_dir_;
  // Must equal the path run_host derives from XDG_RUNTIME_DIR, otherwise client and server would
  // miss each other. It is built from runtime_dir_, so it has to be declared after it.
  fs::path socket_ = runtime_dir_ / "kelvari" / "control";
  std::mutex mutex_;
  std::vector<control::ControlRequest> posted_;
  // Declared last so that it is destroyed first, while the mutex and the vector its handler uses
  // still exist.
  std::unique_ptr<control::ControlServer> server_;
};

// The two causes get different messages, an unset variable and a socket path without a listener,
// but share status 1. The second message names the exact path that was tried.
TEST_F(HostCommandTest, WithoutARunningKelvari) {
  const HostRun unset = host({"suspend"}, false);
  EXPECT_EQ(unset.status, 1);
  EXPECT_EQ(unset.err, "kelvari-cli: no running Kelvari (XDG_RUNTIME_DIR is not set)\n");

  const HostRun absent = host({"restore"});
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.out, "");
  EXPECT_EQ(absent.err, "kelvari-cli: no running Kelvari (nothing listens on " + socket_.string() + ")\n");
}

// Each host() call finishes before the next begins, so the five requests arrive in command order.
// The size check is fatal because the indexes 0 to 4 below depend on it.
TEST_F(HostCommandTest, RequestsReachTheRunningInstance) {
  start_instance();
  for (const char* command : {"suspend", "resume", "restore"}) {
    const HostRun run = host({command});
    EXPECT_EQ(run.status, 0) << command << ": " << run.err;
    EXPECT_EQ(run.out, "ok\n");
  }
  const HostRun by_name = host({"lesson", "first"});
  EXPECT_EQ(by_name.status, 0) << by_name.err;
  const HostRun by_directory = host({"lesson", (kCourse / "second").string()});
  EXPECT_EQ(by_directory.status, 0) << by_directory.err;

  const auto requests = posted();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0], control::ControlRequest{control::request::Suspend{}});
  EXPECT_EQ(requests[1], control::ControlRequest{control::request::Resume{}});
  EXPECT_EQ(requests[2], control::ControlRequest{control::request::Restore{}});
  // The request carries the lesson's own title, not the name "first" typed on the command line, so
  // the lesson has been read before it is sent.
  const auto& first = std::get<control::request::Lesson>(requests[3]);
  EXPECT_EQ(first.title, "A wire and a port");
  EXPECT_TRUE(first.start_running);
  EXPECT_EQ(std::get<control::request::Lesson>(requests[4]).title, "An empty board");
}

// A lesson that loads but cannot start is reported on standard output as "error: ...", while one
// that is not found or cannot be read goes to standard error. All three give status 1, and the
// empty list at the end shows that none of them reached the handler.
TEST_F(HostCommandTest, RefusedLessons) {
  start_instance();
  ScratchDir lesson;
  sim_shell::testing::write_file(lesson / "lesson.json", R"({"title": "No start", "start_running": false})");
  // The only node is titled Intro, so starting at 'Start' fails even though the script itself is
  // well formed.
  sim_shell::testing::write_file(lesson / "lesson.txt", "title: Intro\n---\nHi\n===\n");
  const HostRun refused = host({"lesson", lesson.path().string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "error: script start failed: unknown node 'Start'\n");

  const HostRun unknown = host({"lesson", "third"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err.rfind("kelvari-cli: no such lesson: \"third\"", 0), 0u) << unknown.err;

  // lesson.json stays behind, so the folder is still taken for a lesson and the failure comes from
  // reading its script.
  fs::remove(lesson / "lesson.txt");
  const HostRun unreadable = host({"lesson", lesson.path().string()});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err,
            "kelvari-cli: " + (lesson / "lesson.txt").string() + ": cannot read: No such file or directory\n");
  EXPECT_TRUE(posted().empty());
}

// No instance is started here. Getting status 2 instead of 1 therefore also shows that the
// arguments are judged before a connection is tried.
TEST_F(HostCommandTest, UsageErrors) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"reboot"}, {"lesson"}, {"lesson", "a", "b"}, {"suspend", "now"}}) {
    const HostRun run = host(args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(run.err.rfind("kelvari-cli: ", 0), 0u);
    EXPECT_NE(run.err.find("Usage:"), std::string::npos);
  }
}

}  // namespace
