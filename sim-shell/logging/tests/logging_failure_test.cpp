/*
 * Checks what a dying process leaves behind: the wording of the failure report and the places it
 * reaches. The tests of the text functions run in the test process itself. The others fork a child
 * that sets up logging and then dies by an uncaught exception, a signal or a call to fatal; the
 * parent matches the exit signal and standard error, then reads the log file the child left in
 * dir_. Tests that loop over several children delete that file after each one, because
 * child_log_file expects exactly one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <thread>

#include "logging_test_support.h"
#include "sim_core/electrical/electrical.h"
#include "sim_core/fatal.h"
#include "sim_shell/icon_rasterize.h"
#include "sim_shell/runtime/background_task.h"
#include "sim_shell/runtime/logging.h"

namespace {

using namespace sim_shell::runtime::logging;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::KilledBySignal;
namespace fs = std::filesystem;

// The string literal is stored as a const char*, so C strings and std::string need separate
// handling from std::exception. Other thrown types share one fixed text, and a null pointer stands
// for a terminate call with no exception in flight.
TEST(PanicPayload, TextWhenTheFailureCarriesText) {
  struct NotText {};
  struct Case {
    const char* what;
    std::exception_ptr failure;
    std::string expected;
  };
  const Case cases[] = {
      {"std::exception", std::make_exception_ptr(std::runtime_error("board file missing")), "board file missing"},
      {"C string", std::make_exception_ptr("literal text"), "literal text"},
      {"std::string", std::make_exception_ptr(std::string("owned text")), "owned text"},
      {"integer", std::make_exception_ptr(42), "non-string panic payload"},
      {"other type", std::make_exception_ptr(NotText{}), "non-string panic payload"},
      {"no exception", nullptr, "terminate called without an active exception"},
  };
  for (const Case& c : cases) EXPECT_EQ(panic_payload_text(c.failure), c.expected) << c.what;
}

TEST(PanicMessage, NamesPayloadLocationVersionTargetAndLogFile) {
  FailureContext context{"0.1.0", "x86_64", fs::path("/var/log/kelvari/sim-shell-0x1.log")};
  EXPECT_EQ(format_panic_message("boom", "src/app.cpp:12:7", context),
            "panic captured; payload=\"boom\"; location=src/app.cpp:12:7; version=0.1.0; target=x86_64; "
            "log_file=/var/log/kelvari/sim-shell-0x1.log");
  // With no log file the field stays in the report and reads stderr-only, so the layout is the
  // same in both modes.
  context.log_file.reset();
  EXPECT_EQ(format_panic_message("non-string panic payload", "<unknown>:0:0", context),
            "panic captured; payload=\"non-string panic payload\"; location=<unknown>:0:0; version=0.1.0; "
            "target=x86_64; log_file=stderr-only");
}

TEST(PanicMessage, SourceLocationIsFileLineColumn) {
  const sim_core::SourceLocation here = sim_core::SourceLocation::current();
  EXPECT_EQ(format_source_location(here),
            std::string(here.file_name()) + ":" + std::to_string(here.line()) + ":" + std::to_string(here.column()));
  // The comparison above would also hold for an empty location, as both sides come from the same
  // object; this shows that a real line was captured.
  EXPECT_GT(here.line(), 0u);
}

// The call site the report must name.
constexpr int kFatalErrorLine = __LINE__ + 1;
[[noreturn]] void stop_for_broken_invariant() { sim_core::fatal("favicon svg should parse"); }

// No logging is set up here, so fatal has to print by itself. The pattern excludes line breaks
// before the file name, which keeps message and location on one line.
TEST(FatalErrorDeathTest, WithoutTheFailureHookItsMessageAndLocationGoToStderr) {
  EXPECT_DEATH(sim_core::fatal("board invariant broken"),
               "fatal error: board invariant broken; location=[^\n]*logging_failure_test\\.cpp:[0-9]+:[0-9]+\n");
}

// Each case runs in a forked child: logging is set up once per process and the failure
// ends the process.
class FailureHook : public logging_test::TempDirTest {
 protected:
  // Runs in the child and has to come before the failure. The filter and limit variables are
  // cleared so that the caller's environment cannot hide the info line or change the pruning, and
  // SIM_LOG_DIR has to be set before init_logging_native, which reads the environment just once.
  // The line logged at the end lets the parent check that output from before the failure survives.
  static void set_up_child_logging(const fs::path& log_dir) {
    // The children die on purpose, and core files from them would be clutter.
    const rlimit no_core_dump{0, 0};
    setrlimit(RLIMIT_CORE, &no_core_dump);
    for (const char* name : {"SIM_LOG_FILTER", "SPDLOG_LEVEL", "SIM_LOG_MAX_FILES", "SIM_LOG_MAX_TOTAL_BYTES"}) {
      unsetenv(name);
    }
    setenv("SIM_LOG_DIR", log_dir.c_str(), 1);
    init_logging_native();
    sim_core::log::info("sim_shell::tests", "before the failure", {{"step", "1"}});
  }

  // The location is fixed at <unknown>:0:0, which is what uncaught exceptions and signals report
  // here; fatal has a call site and needs its own pattern. The text stops after log_file= so that
  // a test can append a path or stderr-only.
  std::string report_prefix(std::string_view payload) const {
    return "panic captured; payload=\"" + std::string(payload) +
           "\"; location=<unknown>:0:0; version=0.1.0; target=" + std::string(build_target_arch()) + "; log_file=";
  }

  // The one log file the child created.
  fs::path child_log_file() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path());
    // This expectation does not end the function, so an empty directory still needs the fallback
    // below.
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? fs::path() : files.front();
  }
};

TEST_F(FailureHook, UncaughtNonTextExceptionIsReportedOnStderrAndInTheLogFile) {
  // An exception that leaves a thread's function calls std::terminate, so join never returns and
  // the child ends with SIGABRT. The parent cannot know the start time in the file name, so it
  // matches the path up to sim-shell-0x and takes the full name from disk afterwards.
  EXPECT_EXIT(
      {
        set_up_child_logging(dir_);
        std::thread([] { throw 42; }).join();
      },
      KilledBySignal(SIGABRT), HasSubstr(report_prefix("non-string panic payload") + (dir_ / "sim-shell-0x").string()));

  const fs::path log_file = child_log_file();
  EXPECT_THAT(log_file.filename().string(), ::testing::MatchesRegex("sim-shell-0x[0-9a-f]+\\.log"));
  const std::string text = logging_test::read_text(log_file);
  EXPECT_THAT(text, HasSubstr("Z  INFO sim_shell::tests: before the failure step=1\n"));
  EXPECT_THAT(text, HasSubstr("Z ERROR sim_shell::runtime::logging: " + report_prefix("non-string panic payload") +
                              log_file.string() + "\n"));
}

TEST_F(FailureHook, FatalSignalsAreReportedOnStderrAndInTheLogFile) {
  for (const auto& [signal_number, name] : {std::pair{SIGSEGV, "SIGSEGV"}, std::pair{SIGBUS, "SIGBUS"}}) {
    const std::string payload = std::string("fatal signal ") + name;
    // The child must die from the signal that was raised, not from SIGABRT, so reporting may not
    // replace the original cause. The flush puts the info line in the file before the signal
    // arrives.
    EXPECT_EXIT(
        {
          set_up_child_logging(dir_);
          flush_logging();
          std::raise(signal_number);
        },
        KilledBySignal(signal_number), HasSubstr(report_prefix(payload) + (dir_ / "sim-shell-0x").string()));

    const fs::path log_file = child_log_file();
    const std::string text = logging_test::read_text(log_file);
    EXPECT_THAT(text, HasSubstr(" INFO sim_shell::tests: before the failure step=1\n"));
    // Written by the signal handler itself, in the same line layout as every other line.
    const std::regex report_line(
        "\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{6}Z ERROR sim_shell::runtime::logging: " +
        std::regex_replace(report_prefix(payload) + log_file.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
        "\n");
    // The report is escaped before it becomes part of the pattern, so 0.1.0 turns into 0\.1\.0 and
    // its dots match nothing but dots.
    EXPECT_TRUE(std::regex_search(text, report_line)) << text;
    fs::remove(log_file);
  }
}

TEST_F(FailureHook, WithoutAWritableLogDirectoryEverythingGoesToStderr) {
  logging_test::write_text(dir_ / "plain-file", "");
  // A directory cannot be created beneath a regular file, whatever the user's permissions, so
  // opening the log fails even for root.
  const fs::path unusable = dir_ / "plain-file" / "logs";
  // The report is expected twice on standard error: once as a formatted log line and once bare.
  // The leading line break in the last pattern tells the bare one apart, since in the log line the
  // same text follows the target name.
  EXPECT_EXIT(
      {
        set_up_child_logging(unusable);
        std::thread([] { throw std::runtime_error("boom"); }).join();
      },
      KilledBySignal(SIGABRT),
      AllOf(HasSubstr("Z  INFO sim_shell::tests: before the failure step=1\n"),
            HasSubstr("Z ERROR sim_shell::runtime::logging: " + report_prefix("boom") + "stderr-only\n"),
            HasSubstr("\n" + report_prefix("boom") + "stderr-only\n")));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "plain-file"));
}

// kFatalErrorLine is computed as __LINE__ + 1, so stop_for_broken_invariant must stay on the very
// next line, with its call on that same line. Even a comment placed between the two would make
// this test fail.
TEST_F(FailureHook, FatalErrorReportsItsMessageAndCallSite) {
  // The column's convention is the compiler's; file and line are fixed.
  const std::string call_site =
      "panic captured; payload=\"favicon svg should parse\"; location=" + std::string(__FILE__) + ":" +
      std::to_string(kFatalErrorLine) + ":";
  // The text before and after the column number is matched separately, which leaves the column
  // itself unchecked.
  const std::string context = "; version=0.1.0; target=" + std::string(build_target_arch()) + "; log_file=";
  EXPECT_EXIT(
      {
        set_up_child_logging(dir_);
        stop_for_broken_invariant();
      },
      KilledBySignal(SIGABRT), AllOf(HasSubstr(call_site), HasSubstr(context + (dir_ / "sim-shell-0x").string())));
  const fs::path log_file = child_log_file();
  EXPECT_THAT(logging_test::read_text(log_file), AllOf(HasSubstr("Z ERROR sim_shell::runtime::logging: " + call_site),
                                                       HasSubstr(context + log_file.string() + "\n")));
}

// A broken invariant anywhere in the program is reported with its own message and call
// site, not as the abort that follows it.
TEST_F(FailureHook, BrokenInvariantsAreReportedWithTheirOwnMessageAndCallSite) {
  // The routes are lambdas without captures, so they convert to plain function pointers.
  // call_site_file is just the last path component; for the worker thread it is this test file,
  // because the report names the caller of background_thread_start_failed.
  struct Route {
    const char* what;
    void (*stop)();
    std::string payload;
    std::string call_site_file;
  };
  const Route routes[] = {
      {"simulation core", [] { sim_core::electrical::ElectricalState().evaluate_runtime_scratch(); },
       "evaluation step without a compiled board", "evaluate.cpp"},
      {"window icon", [] { (void)sim_shell::icon_rasterize::rasterize_icon_document("<svg><rect"); },
       "favicon svg should parse", "icon_rasterize.cpp"},
      {"worker thread", [] { sim_shell::runtime::background_thread_start_failed("Resource temporarily unavailable"); },
       "background thread could not be started: Resource temporarily unavailable", "logging_failure_test.cpp"},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.what);
    const std::string report = "panic captured; payload=\"" + route.payload + "\"; location=";
    EXPECT_EXIT(
        {
          set_up_child_logging(dir_);
          route.stop();
        },
        KilledBySignal(SIGABRT), HasSubstr(report));

    const fs::path log_file = child_log_file();
    const std::string text = logging_test::read_text(log_file);
    // The part before the slash accepts any source directory, so the check does not depend on
    // where the tree was built, and line and column may be any numbers.
    const std::regex report_line("Z ERROR sim_shell::runtime::logging: " +
                                 std::regex_replace(report, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                                 "[^;\n]*/" + std::regex_replace(route.call_site_file, std::regex(R"(\.)"), R"(\.)") +
                                 ":[0-9]+:[0-9]+; version=0\\.1\\.0; ");
    EXPECT_TRUE(std::regex_search(text, report_line)) << text;
    // fatal ends in SIGABRT, and that signal must not add a second report that hides the real
    // cause.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("fatal signal SIGABRT")));
    fs::remove(log_file);
  }
}

}  // namespace
