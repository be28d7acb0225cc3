/*
 * Tests the file dialogs from their parts up to whole calls. Argument vectors, exit statuses, the
 * PATH search, file URIs and portal messages are checked directly, while complete dialogs run
 * against fake helper scripts in a scratch directory. The environment is passed in as a lookup
 * function, so a test chooses PATH and the bus address without changing the process's own. A
 * backend ends as chosen, cancelled or unavailable, and the difference between the last two
 * matters: a cancel is final, while an unavailable backend lets the next one be asked.
 */
#include "sim_shell/platform/file_dialog.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "sim_shell/platform/file_dialog_command.h"
#include "sim_shell/platform/file_dialog_portal.h"

namespace sim_shell::platform::file_dialog {
namespace {

using testing::LogCapture;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;
namespace fs = std::filesystem;
using Outcome = BackendResult::Outcome;

// The filter names its extension without a dot or star. The code under test turns it into each
// backend's form: "JSON | *.json" for zenity, "JSON (*.json)" for kdialog and the glob "*.json"
// for the portal.
DialogRequest board_request(std::optional<std::string> initial_name) {
  return DialogRequest{{FileFilter{"JSON", {"json"}}}, std::move(initial_name)};
}

// The returned function owns the table, so it can outlive the argument. A name that is not in the
// table gives nullopt, while one set to an empty string gives that empty string, so tests can tell
// unset from empty.
EnvLookup table_env(std::map<std::string, std::string> table) {
  return [table = std::move(table)](std::string_view name) -> std::optional<std::string> {
    auto found = table.find(std::string(name));
    if (found == table.end()) return std::nullopt;
    return found->second;
  };
}

TEST(DialogHelperArguments, EachHelperGetsItsOwnArgumentVector) {
  // kdialog takes its start location and filter by position, so opening without a name still
  // passes an empty string; without it the filter would land in the location's place. zenity names
  // its options, so there the file name is simply left out.
  const struct {
    DialogHelper helper;
    DialogKind kind;
    std::vector<std::string> expected;
  } cases[] = {
      {DialogHelper::Zenity, DialogKind::Open, {"zenity", "--file-selection", "--file-filter=JSON | *.json"}},
      {DialogHelper::Zenity,
       DialogKind::Save,
       {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--filename=board.json",
        "--file-filter=JSON | *.json"}},
      {DialogHelper::KDialog, DialogKind::Open, {"kdialog", "--getopenfilename", "", "JSON (*.json)"}},
      {DialogHelper::KDialog, DialogKind::Save, {"kdialog", "--getsavefilename", "board.json", "JSON (*.json)"}},
  };
  for (const auto& c : cases) {
    const DialogRequest request =
        board_request(c.kind == DialogKind::Save ? std::optional<std::string>("board.json") : std::nullopt);
    EXPECT_EQ(helper_arguments(c.helper, c.kind, request), c.expected)
        << helper_program(c.helper) << " " << static_cast<int>(c.kind);
  }
}

TEST(DialogHelperResult, ExitStatusAndOutputDecideTheOutcome) {
  // Status 0 counts as a choice only if text remains once the newline is gone. Status 1 is a
  // cancel whatever was printed, and any other status here, or none at all, means the helper could
  // not do its job, so its output is ignored.
  const struct {
    std::optional<int> status;
    std::string output;
    BackendResult expected;
  } cases[] = {
      {0, "/home/u/my board.json\n", {Outcome::Chosen, "/home/u/my board.json"}},
      // Only the one newline the helper adds is removed.
      {0, "/tmp/ends with space \n", {Outcome::Chosen, "/tmp/ends with space "}},
      {0, "/tmp/no-newline.json", {Outcome::Chosen, "/tmp/no-newline.json"}},
      {0, "", {Outcome::Cancelled, {}}},
      {0, "\n", {Outcome::Cancelled, {}}},
      {1, "", {Outcome::Cancelled, {}}},
      {1, "/tmp/ignored.json\n", {Outcome::Cancelled, {}}},
      {2, "", {Outcome::Unavailable, {}}},
      {255, "/tmp/x.json\n", {Outcome::Unavailable, {}}},
      {std::nullopt, "/tmp/x.json\n", {Outcome::Unavailable, {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(helper_result(c.status, c.output), c.expected) << c.status.value_or(-1) << " '" << c.output << "'";
  }
}

// Fake helper programs in a private PATH directory. Each records its arguments, one per
// line, in NAME.args, prints NAME.choice and exits with the status in NAME.status.
class FakeHelpers : public ::testing::Test {
 protected:
  // The script finds its data files beside itself through $0. It records its arguments before it
  // prints or exits, so the .args file appears even when the helper reports failure. The choice is
  // printed exactly as given, so a test that wants the trailing newline of a real helper must
  // include it.
  void install(const std::string& name, const std::string& choice, int status) {
    const fs::path script = bin / name;
    write_file(script,
               "#!/bin/sh\n"
               "here=$(dirname \"$0\")\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$here/" +
                   name +
                   ".args\"\n"
                   "cat \"$here/" +
                   name +
                   ".choice\"\n"
                   "exit \"$(cat \"$here/" +
                   name + ".status\")\"\n");
    ::chmod(script.c_str(), 0755);
    write_file(bin / (name + ".choice"), choice);
    write_file(bin / (name + ".status"), std::to_string(status));
  }
  // An empty optional means that the helper was never run: the script creates its .args file even
  // when it gets no arguments.
  std::optional<std::string> recorded_args(const std::string& name) { return read_file(bin / (name + ".args")); }

  // The order of these members matters, because bin and env are initialised from scratch. PATH
  // names the private directory alone, so helpers installed on the machine are not found through
  // env.
  ScratchDir scratch;
  fs::path bin = scratch / "bin";
  // No DBUS_SESSION_BUS_ADDRESS: the portal is never tried.
  EnvLookup env = table_env({{"PATH", (scratch / "bin").string()}});

  void SetUp() override { fs::create_directories(bin); }
};

TEST_F(FakeHelpers, PathsAndNamesPassVerbatimWithoutAShell) {
  // Quotes, spaces and command substitutions that a shell would act on.
  const std::string tricky = (scratch / "it's a \"board\" $(touch PWNED) `touch PWNED2`.json").string();
  install("zenity", tricky + "\n", 0);
  DialogRequest request = board_request("$(touch PWNED3) name's.json");

  const BackendResult result = show_helper_dialog(DialogHelper::Zenity, DialogKind::Save, request, env);
  EXPECT_EQ(result, (BackendResult{Outcome::Chosen, tricky}));
  EXPECT_EQ(recorded_args("zenity"),
            "--file-selection\n--save\n--confirm-overwrite\n--filename=$(touch PWNED3) name's.json\n"
            "--file-filter=JSON | *.json\n");
  // A shell would run touch in its working directory, so the marker files are looked for there as
  // well as in the scratch directory.
  for (const char* name : {"PWNED", "PWNED2", "PWNED3"}) {
    EXPECT_FALSE(fs::exists(scratch / name)) << name;
    EXPECT_FALSE(fs::exists(fs::current_path() / name)) << name;
  }
}

TEST_F(FakeHelpers, AHelperThatIsMissingOrFailsIsUnavailable) {
  // Nothing is installed yet, so this call covers the missing program and has to come before
  // install().
  EXPECT_EQ(show_helper_dialog(DialogHelper::KDialog, DialogKind::Open, board_request(std::nullopt), env).outcome,
            Outcome::Unavailable);
  install("kdialog", "", 1);
  EXPECT_EQ(show_helper_dialog(DialogHelper::KDialog, DialogKind::Open, board_request(std::nullopt), env).outcome,
            Outcome::Cancelled);
  // The blank second line is the empty start location, recorded as an argument of its own.
  EXPECT_EQ(recorded_args("kdialog"), "--getopenfilename\n\nJSON (*.json)\n");
  // Present but not executable.
  install("zenity", "/x.json\n", 0);
  ::chmod((bin / "zenity").c_str(), 0644);
  EXPECT_EQ(show_helper_dialog(DialogHelper::Zenity, DialogKind::Open, board_request(std::nullopt), env).outcome,
            Outcome::Unavailable);
}

TEST_F(FakeHelpers, NativeDialogFallsBackFromZenityToKDialog) {
  // zenity cannot open a display (status 255): kdialog is asked next.
  install("zenity", "", 255);
  install("kdialog", "/home/u/from kdialog.json\n", 0);
  NativeFileDialog dialog(env);
  LogCapture log;
  // The path comes from the second helper, and the empty log shows that a fallback which succeeds
  // is not reported.
  EXPECT_EQ(dialog.save(board_request("board.json")), fs::path("/home/u/from kdialog.json"));
  // Shows that zenity was really started and failed, and was not merely passed over.
  EXPECT_TRUE(recorded_args("zenity").has_value());
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(FakeHelpers, ACancelInTheFirstHelperIsFinal) {
  install("zenity", "", 1);
  // kdialog has an answer ready, so asking it after the cancel would return a path and leave an
  // .args file; the checks below rule out both.
  install("kdialog", "/home/u/never.json\n", 0);
  NativeFileDialog dialog(env);
  EXPECT_EQ(dialog.open(board_request(std::nullopt)), std::nullopt);
  EXPECT_FALSE(recorded_args("kdialog").has_value());
}

TEST_F(FakeHelpers, WithNoDialogAtAllEveryCallIsCancelledAndThatIsLoggedOnce) {
  // Neither a bus address nor a helper exists here. Both calls go through the same object, one to
  // open and one to save, and together they may log a single line.
  NativeFileDialog dialog(env);
  LogCapture log;
  EXPECT_EQ(dialog.open(board_request(std::nullopt)), std::nullopt);
  EXPECT_EQ(dialog.save(board_request("board.json")), std::nullopt);
  // Asserted because the next check reads the first line. There, rfind with position 0 can match
  // only at the start, which makes it a prefix test.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].rfind("INFO sim_shell::platform::file_dialog no file dialog is available", 0), 0u)
      << log.lines[0];
}

TEST(FindProgramOnPath, TakesTheFirstExecutableFile) {
  ScratchDir scratch;
  // Directories normally carry execute permission, so a search that looked at permission alone
  // would stop here.
  fs::create_directories(scratch / "a" / "zenity");  // a directory, not a program
  fs::create_directories(scratch / "b");
  fs::create_directories(scratch / "c");
  write_file(scratch / "b" / "zenity", "#!/bin/sh\n");
  ::chmod((scratch / "b" / "zenity").c_str(), 0755);
  write_file(scratch / "c" / "zenity", "#!/bin/sh\n");
  ::chmod((scratch / "c" / "zenity").c_str(), 0755);
  // The search must pass over the directory named zenity and the entry that does not exist, then
  // prefer b to c because it comes first.
  const std::string path = (scratch / "a").string() + ":" + (scratch / "missing").string() + ":" +
                           (scratch / "b").string() + ":" + (scratch / "c").string();
  EXPECT_EQ(find_program_on_path("zenity", path), scratch / "b" / "zenity");
  EXPECT_EQ(find_program_on_path("kdialog", path), std::nullopt);
  // scratch/b/zenity exists and is executable, yet a name containing a slash is refused: only
  // plain program names are looked up.
  EXPECT_EQ(find_program_on_path("b/zenity", scratch.path().string()), std::nullopt);
}

TEST(PortalFileUri, DecodesLocalFileUris) {
  // Escapes are decoded once, with hex digits in either case, and the result is not normalised:
  // "%2e%2F" becomes "./" and stays in the path. Another host, another scheme, a cut-off or
  // non-hex escape and a missing path are refused. So is %00, since a NUL would end the path early
  // in C calls.
  const struct {
    std::string uri;
    std::optional<fs::path> expected;
  } cases[] = {
      {"file:///home/u/board.json", fs::path("/home/u/board.json")},
      {"file:///home/u/my%20board%20%231.json", fs::path("/home/u/my board #1.json")},
      {"file://localhost/tmp/%C3%A9t%C3%A9.json", fs::path("/tmp/\xC3\xA9t\xC3\xA9.json")},
      {"file:///tmp/100%25.json", fs::path("/tmp/100%.json")},
      {"file:///tmp/%2e%2F.json", fs::path("/tmp/./.json")},
      {"file://otherhost/tmp/a.json", std::nullopt},
      {"https://example.org/a.json", std::nullopt},
      {"file:///tmp/bad%2", std::nullopt},
      {"file:///tmp/bad%zz.json", std::nullopt},
      {"file:///tmp/nul%00.json", std::nullopt},
      {"file://", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(path_from_file_uri(c.uri), c.expected) << c.uri;
}

TEST(PortalRequest, TheRequestPathFollowsTheCallersUniqueName) {
  // The leading colon of the unique name is dropped and its dot becomes an underscore, so ":1.42"
  // gives "1_42"; the token is the last element.
  EXPECT_EQ(portal_request_path(":1.42", "kelvari_abc"), "/org/freedesktop/portal/desktop/request/1_42/kelvari_abc");
}

// Reads a string out of a variant or a plain iterator position.
std::string read_string(DBusMessageIter* iter) {
  const char* value = nullptr;
  dbus_message_iter_get_basic(iter, &value);
  return value;
}

// The options dictionary of a marshalled call, each value as its signature and content.
struct ReadBack {
  std::string member;
  std::string signature;
  std::vector<std::string> leading_strings;
  std::map<std::string, std::string> string_options;
  std::vector<PortalFilter> filters;
};

// Walks a message laid out as two strings followed by a dictionary of variants. Plain string
// options go into one map, and the filters, whose value is nested, are unpacked into PortalFilter
// values that can be compared with the ones passed in.
ReadBack read_back(DBusMessage* message) {
  ReadBack out;
  out.member = dbus_message_get_member(message);
  out.signature = dbus_message_get_signature(message);
  DBusMessageIter args;
  dbus_message_iter_init(message, &args);
  // The iterator advances after each read, so when the loop ends it stands on the options
  // dictionary.
  for (int i = 0; i < 2; ++i, dbus_message_iter_next(&args)) out.leading_strings.push_back(read_string(&args));
  DBusMessageIter dict;
  dbus_message_iter_recurse(&args, &dict);
  for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
    DBusMessageIter entry;
    DBusMessageIter variant;
    dbus_message_iter_recurse(&dict, &entry);
    const std::string key = read_string(&entry);
    dbus_message_iter_next(&entry);
    dbus_message_iter_recurse(&entry, &variant);
    // The signature is allocated by libdbus and must be freed by the caller, so it is copied
    // first.
    char* signature = dbus_message_iter_get_signature(&variant);
    const std::string value_signature = signature;
    dbus_free(signature);
    if (value_signature == "s") {
      out.string_options[key] = read_string(&variant);
      continue;
    }
    EXPECT_EQ(key, "filters");
    // A list of filters, each a name with a list of (kind, pattern) pairs: the JSON filter travels
    // as [("JSON", [(0, "*.json")])]. The loops below go down one container at a time, each with
    // its own iterator.
    EXPECT_EQ(value_signature, "a(sa(us))");
    DBusMessageIter list;
    dbus_message_iter_recurse(&variant, &list);
    for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&list)) {
      DBusMessageIter filter;
      DBusMessageIter patterns;
      dbus_message_iter_recurse(&list, &filter);
      PortalFilter read{read_string(&filter), {}};
      dbus_message_iter_next(&filter);
      dbus_message_iter_recurse(&filter, &patterns);
      for (; dbus_message_iter_get_arg_type(&patterns) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&patterns)) {
        DBusMessageIter pattern;
        dbus_message_iter_recurse(&patterns, &pattern);
        // Starts at a value that fails the check, so a read that stored nothing cannot pass for
        // kind 0.
        dbus_uint32_t kind = 99;
        dbus_message_iter_get_basic(&pattern, &kind);
        EXPECT_EQ(kind, 0u) << "patterns are globs";
        dbus_message_iter_next(&pattern);
        read.globs.push_back(read_string(&pattern));
      }
      out.filters.push_back(read);
    }
  }
  return out;
}

TEST(PortalRequest, OpenAndSaveCallsCarryTheTokenTheJsonFilterAndForSavingTheName) {
  const std::vector<PortalFilter> json_filter{PortalFilter{"JSON", {"*.json"}}};
  for (const DialogKind kind : {DialogKind::Open, DialogKind::Save}) {
    const bool saving = kind == DialogKind::Save;
    const PortalOptions options =
        portal_options(kind, board_request(saving ? std::optional<std::string>("board.json") : std::nullopt), "tok_1");
    EXPECT_EQ(options.handle_token, "tok_1");
    EXPECT_EQ(options.filters, json_filter);
    EXPECT_EQ(options.current_name, saving ? std::optional<std::string>("board.json") : std::nullopt);

    PortalMessage message = build_portal_call(kind, options);
    ASSERT_TRUE(message);
    EXPECT_STREQ(dbus_message_get_destination(message.get()), "org.freedesktop.portal.Desktop");
    EXPECT_STREQ(dbus_message_get_path(message.get()), "/org/freedesktop/portal/desktop");
    EXPECT_STREQ(dbus_message_get_interface(message.get()), "org.freedesktop.portal.FileChooser");
    // The message is decoded straight from memory, so the marshalled form is checked without any
    // bus.
    const ReadBack read = read_back(message.get());
    EXPECT_EQ(read.member, saving ? "SaveFile" : "OpenFile");
    EXPECT_EQ(read.signature, "ssa{sv}");
    EXPECT_EQ(read.leading_strings, (std::vector<std::string>{"", ""}));
    // Whole maps are compared, so an unexpected extra string option fails the test too, such as a
    // current_name when opening.
    std::map<std::string, std::string> expected_strings{{"handle_token", "tok_1"}};
    if (saving) expected_strings["current_name"] = "board.json";
    EXPECT_EQ(read.string_options, expected_strings);
    EXPECT_EQ(read.filters, json_filter);
  }
}

TEST(PortalRequest, WithoutASessionBusThePortalIsUnavailable) {
  ScratchDir scratch;
  // In turn: the variable unset, set but empty, a well-formed address whose socket does not exist,
  // and text that is no address. Each must give Unavailable and not Cancelled, because a cancel
  // would be taken as the user's answer and keep the helpers from being tried.
  const struct {
    std::map<std::string, std::string> env;
  } cases[] = {
      {{}},
      {{{"DBUS_SESSION_BUS_ADDRESS", ""}}},
      {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (scratch / "no-bus").string()}}},
      {{{"DBUS_SESSION_BUS_ADDRESS", "not an address"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show_portal_dialog(DialogKind::Open, board_request(std::nullopt), table_env(c.env)).outcome,
              Outcome::Unavailable);
  }
}

}  // namespace
}  // namespace sim_shell::platform::file_dialog
