/*
 * Pins down the request format and the checks made before a request is acted on, without a socket.
 * Text goes through parse_control_request, which either yields a ControlRequest or names the first
 * thing wrong. An open request then needs read_request_files to load its board before
 * check_control_request can judge it, while a lesson carries its texts along and is checked
 * directly. Error wording is part of what these tests hold fixed.
 */
#include "sim_shell/control/request.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "scratch_dir.h"

namespace {

using sim_shell::control::check_control_request;
using sim_shell::control::ControlRequest;
using sim_shell::control::encode_control_request;
using sim_shell::control::parse_control_request;
using sim_shell::control::read_request_files;
namespace request = sim_shell::control::request;

// A script that both parses and starts: the start check looks for a node titled Start. It is four
// lines long, which fixes the line number expected when a fifth, broken line is appended below.
const char* const kScript = "title: Start\n---\nHi\n===\n";
const char* const kEmptyBoard = "{\"version\": 1, \"cells\": []}";

// Each text is paired with the value it must produce, so a field read into the wrong place fails
// as surely as a refusal. The open case leaves its second member empty because parsing does not
// read the file.
TEST(ParseControlRequest, GoodRequests) {
  const std::vector<std::pair<std::string, ControlRequest>> cases = {
      {R"({"request":"restore"})", request::Restore{}},
      {R"({"request":"suspend"})", request::Suspend{}},
      {R"( { "request" : "resume" } )", request::Resume{}},
      {R"({"request":"status"})", request::Status{}},
      {R"({"request":"open","path":"/home/u/my board.json"})", request::Open{"/home/u/my board.json", ""}},
      {R"({"request":"lesson","title":"Wires","board":"{}","script":"s","start_running":true})",
       request::Lesson{"Wires", "{}", "s", true}},
      // Key order is free.
      {R"({"start_running":false,"script":"s","board":"b","title":"T","request":"lesson"})",
       request::Lesson{"T", "b", "s", false}},
  };
  for (const auto& [text, expected] : cases) {
    auto parsed = parse_control_request(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error();
    EXPECT_EQ(*parsed, expected) << text;
  }
}

TEST(ParseControlRequest, EncodedRequestsReadBack) {
  // The values are picked to strain the encoder: quotes, non-ASCII letters, a tab, a control byte
  // and the newlines inside kScript. The second lesson adds named tables, one with empty text, and
  // a next lesson.
  const std::vector<ControlRequest> requests = {
      request::Lesson{"Ünïcode \"quoted\"", kEmptyBoard, std::string(kScript) + "\t\x01 tab", false},
      request::Lesson{"Puzzle", kEmptyBoard, kScript, true, {{"xor", "# tick A | OUT\n"}, {"b-2", ""}}, "mux"},
      request::Restore{},
      request::Suspend{},
      request::Resume{},
      request::Open{"/tmp/b.json", ""},
      request::Status{}};
  for (const ControlRequest& sent : requests) {
    const std::string line = encode_control_request(sent);
    // Newlines within the script must leave the encoder escaped, since a raw one would split the
    // request into two lines.
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one line: " << line;
    auto parsed = parse_control_request(line);
    ASSERT_TRUE(parsed) << line << ": " << parsed.error();
    EXPECT_EQ(*parsed, sent);
  }
  EXPECT_EQ(encode_control_request(request::Suspend{}), R"({"request":"suspend"})");
}

// Pairs a bad text with the start of its error. In the key `table.../x` the prefix is `table.`,
// which leaves `../x` as the table name. The case with a NUL is joined as a std::string, because a
// plain literal would end at that byte and drop the junk after it.
TEST(ParseControlRequest, Refusals) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "invalid JSON: "},
      {"{\"request\":", "invalid JSON: "},
      {R"({"request":"suspend"} trailing)", "invalid JSON: "},
      {"\"suspend\"", "a request is a JSON object"},
      {R"(["suspend"])", "a request is a JSON object"},
      {R"({})", "missing key \"request\""},
      {R"({"request":3})", "\"request\" must be a string, got a number"},
      {R"({"request":"reboot"})",
       "unknown request \"reboot\" (expected \"lesson\", \"restore\", \"suspend\", \"resume\", \"open\" or "
       "\"status\")"},
      {R"({"request":"open"})", "missing key \"path\""},
      {R"({"request":"open","path":"relative.json"})", "\"path\" must be an absolute path"},
      {R"({"request":"open","path":""})", "\"path\" must be an absolute path"},
      {R"({"request":"open","path":"/a\u0000b"})", "\"path\" must be an absolute path"},
      {R"({"request":"open","path":"/b","board":"{}"})", "unknown key \"board\""},
      {std::string(R"({"request":"suspend"})") + '\0' + "junk", "invalid JSON: "},
      {R"({"request":"suspend","force":true})", "unknown key \"force\""},
      {R"({"request":"suspend","request":"resume"})", "key \"request\" is given twice"},
      {R"({"request":"lesson","title":"T","board":"b","script":"s"})", "missing key \"start_running\""},
      {R"({"request":"lesson","title":"T","board":{},"script":"s","start_running":true})",
       "nested values are not accepted (key \"board\")"},
      {R"({"request":"lesson","title":"T","board":"b","script":["s"],"start_running":true})",
       "nested values are not accepted (key \"script\")"},
      {R"({"request":"lesson","title":"T","board":"b","script":null,"start_running":true})",
       "\"script\" must be a string, got null"},
      {R"({"request":"lesson","title":"T","board":"b","script":"s","start_running":1})",
       "\"start_running\" must be true or false, got a number"},
      {R"({"request":"lesson","title":"T","board":"b","script":"s","start_running":true,"x":1})", "unknown key \"x\""},
      {R"({"request":"lesson","title":"T","board":"b","script":"s","start_running":true,"table.../x":"t"})",
       "table name \"../x\" is not allowed"},
      {R"({"request":"lesson","title":"T","board":"b","script":"s","start_running":true,"table.x":3})",
       "table \"x\" must be a string, got a number"},
      {R"({"request":"lesson","title":"T","board":"b","script":"s","start_running":true,"next_lesson":false})",
       "\"next_lesson\" must be a string, got a boolean"},
      {R"({"request":"open","path":"/tmp/b.json","table.x":"t"})", "unknown key \"table.x\""},
  };
  for (const auto& [text, error] : cases) {
    auto parsed = parse_control_request(text);
    ASSERT_FALSE(parsed) << text;
    // rfind with position 0 can match only at the start, so this is a prefix test. It lets the
    // JSON reader add its own detail after `invalid JSON: `.
    EXPECT_EQ(parsed.error().rfind(error, 0), 0u) << text << ": " << parsed.error();
  }
}

TEST(ParseControlRequest, DeepAndLargeInputIsRefusedCheaply) {
  // Nesting stops the reader at the second level, however deep the text goes.
  const std::string deep = "{\"request\":" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}";
  // The error names the key of the outer object, so the refusal came at the first bracket and not
  // after a descent through a million of them.
  auto nested = parse_control_request(deep);
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error(), "nested values are not accepted (key \"request\")");

  // The script value alone fills the whole limit, so the keys and quotes around it push the text
  // over.
  const std::string large = R"({"request":"lesson","title":"T","board":"b","script":")" +
                            std::string(sim_shell::control::kMaxRequestBytes, 'x') + R"(","start_running":true})";
  auto too_large = parse_control_request(large);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(), "request too large");
}

TEST(CheckControlRequest, AnOpenedBoardIsReadByTheReceiverAndMustParse) {
  sim_shell::testing::ScratchDir dir;
  sim_shell::testing::write_file(dir / "good.json", kEmptyBoard);
  sim_shell::testing::write_file(dir / "broken.json", "{\"version\": 1, \"cells\": [");
  // A FIFO without a writer blocks a plain open for reading. The test would hang here if the
  // reader waited for one.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  ControlRequest good = request::Open{(dir / "good.json").string(), ""};
  // Reading fills board_text in place, which is why the request is not const; the check afterwards
  // works on that text.
  EXPECT_EQ(read_request_files(good), std::nullopt);
  EXPECT_EQ(std::get<request::Open>(good).board_text, kEmptyBoard);
  EXPECT_EQ(check_control_request(good), std::nullopt);

  ControlRequest broken = request::Open{(dir / "broken.json").string(), ""};
  // Reading succeeds on a truncated board: this step reports only files that cannot be read, and
  // the content is left to the check.
  EXPECT_EQ(read_request_files(broken), std::nullopt);
  const auto parse_failure = check_control_request(broken);
  ASSERT_TRUE(parse_failure);
  EXPECT_EQ(parse_failure->rfind("board import failed: ", 0), 0u) << *parse_failure;

  for (const char* name : {"missing.json", "fifo"}) {
    ControlRequest unreadable = request::Open{(dir / name).string(), ""};
    const auto failure = read_request_files(unreadable);
    ASSERT_TRUE(failure) << name;
    // Failures to read name the file after the common prefix, unlike a board that was read but
    // does not parse.
    EXPECT_EQ(failure->rfind("board import failed: " + (dir / name).string() + ": ", 0), 0u) << *failure;
  }
}

TEST(CheckControlRequest, ALessonMustReadAndStart) {
  EXPECT_EQ(check_control_request(request::Lesson{"T", kEmptyBoard, kScript, true}), std::nullopt);
  // A request without a board or a script has nothing to check and passes.
  EXPECT_EQ(check_control_request(request::Suspend{}), std::nullopt);

  // Well-formed JSON whose version differs from the accepted 1, so the refusal concerns the
  // board's content and not its syntax.
  const auto board = check_control_request(request::Lesson{"T", "{\"version\": 2, \"cells\": []}", kScript, true});
  ASSERT_TRUE(board);
  EXPECT_EQ(board->rfind("board import failed: ", 0), 0u) << *board;

  const auto parse =
      check_control_request(request::Lesson{"T", kEmptyBoard, "title: Start\n---\nHi\n===\nfoo\n", true});
  ASSERT_TRUE(parse);
  EXPECT_EQ(*parse, "script parse failed: parse error at <source>:5:1: invalid header line: `foo`");

  // This script parses, yet its only node is called Other, so just the trial start can find the
  // problem.
  const auto start = check_control_request(request::Lesson{"T", kEmptyBoard, "title: Other\n---\nHi\n===\n", true});
  ASSERT_TRUE(start);
  EXPECT_EQ(*start, "script start failed: unknown node 'Start'");
}

}  // namespace
