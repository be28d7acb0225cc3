/*
 * Runs "lesson check" and "lesson run" through the command line, with scripts and steps written by
 * the tests. check prints the node titles, or the bare error of a script that cannot start. run
 * plays the script: steps from standard input or a file drive it, and what the lesson does comes
 * out as one JSON record per line. The exit status sums up the run: 0 for a finished lesson, 1 for
 * a lesson that fails, 2 for bad usage or a bad step, 3 when the steps run out first.
 */
#include "sim_shell/cli/lesson.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_run.h"
#include "scratch_dir.h"
#include "sim_shell/cli/cli.h"
#include "sim_tutorial/parse/script.h"

namespace {

namespace fs = std::filesystem;

using sim_shell::testing::CliRun;

// Wraps a body in the one node a script cannot do without: a lesson starts at 'Start' and is
// refused if there is none.
std::string start_node(const std::string& body) { return "title: Start\n---\n" + body + "\n===\n"; }

class LessonCliTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    sim_shell::testing::write_file(path, text);
    return path.string();
  }

  // The input is whatever the command reads from standard input: the script when FILE is "-",
  // otherwise the steps.
  CliRun run(const std::vector<std::string>& args, const std::string& input = "") {
    return sim_shell::testing::run_cli_captured(args, input);
  }

  // Plays a lesson with these steps on standard input.
  CliRun play(const std::string& script, const std::string& steps) {
    // Writes the same lesson.txt on each call, so a second play in one test replaces the first
    // script.
    return run({"lesson", "run", write("lesson.txt", script)}, steps);
  }

  sim_shell::testing::ScratchDir scratch_;
  const fs::path dir_ = scratch_.path();
};

// Zed is listed before Alpha, so the titles are not sorted, and the node with "when: false" is
// listed although its condition never holds.
TEST_F(LessonCliTest, CheckListsTheNodeTitlesInSourceOrder) {
  const std::string path = write("ok.txt",
                                 "title: Start\n---\nHi\n<<jump Zed>>\n===\n"
                                 "title: Zed\n---\nBye\n===\n"
                                 "title: Alpha\nwhen: false\n---\nUnused\n===\n"
                                 "title: Alpha\n---\nUsed\n===\n");
  const CliRun result = run({"lesson", "check", path});
  EXPECT_EQ(result.status, 0) << result.err;
  // The two nodes of the "when" group are two lines.
  EXPECT_EQ(result.out, "Start\nZed\nAlpha\nAlpha\n");
  EXPECT_EQ(result.err, "");
}

struct CheckFailure {
  const char* script;
  const char* message;
};

TEST_F(LessonCliTest, CheckPrintsTheBareErrorOfALessonThatCannotStart) {
  const CheckFailure cases[] = {
      {"title: Start\n---\nHi\n===\nfoo\n", "parse error at <source>:5:1: invalid header line: `foo`\n"},
      {"title: Begin\n---\nHi\n===\n", "unknown node 'Start'\n"},
      {"title: Start\n---\nHi\n===\ntitle: A\n---\nx\n===\ntitle: A\n---\ny\n===\n", "duplicate node title 'A'\n"},
  };
  for (const CheckFailure& c : cases) {
    SCOPED_TRACE(c.script);
    const CliRun result = run({"lesson", "check", "-"}, c.script);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message);
  }
  const std::string missing = (dir_ / "none.txt").string();
  const CliRun unreadable = run({"lesson", "check", missing});
  // An unreadable script gives status 1, unlike an unreadable steps file, which gives 2 further
  // down.
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "cannot read " + missing + ": No such file or directory\n");
}

// A run of x is no valid script either, so getting the size message instead of a parse error shows
// that the size is checked first. For a file the message must name limit + 12345, the full size,
// not merely the point where reading could have stopped.
TEST_F(LessonCliTest, ATooLargeScriptIsReportedWithItsRealSize) {
  const std::size_t limit = sim_tutorial::parse::kMaxScriptBytes;
  const std::string big = write("big.txt", std::string(limit + 12345, 'x'));
  const CliRun from_file = run({"lesson", "check", big});
  EXPECT_EQ(from_file.status, 1);
  EXPECT_EQ(from_file.err, "script too large (" + std::to_string(limit + 12345) + " bytes; the limit is " +
                               std::to_string(limit) + ")\n");
  // Standard input has no size to report; the reader stops one byte past the limit.
  const CliRun from_stdin = run({"lesson", "check", "-"}, std::string(limit + 12345, 'x'));
  EXPECT_EQ(from_stdin.status, 1);
  EXPECT_EQ(from_stdin.err, "script too large (more than " + std::to_string(limit) + " bytes; the limit is " +
                                std::to_string(limit) + ")\n");
}

// One lesson that uses every kind of record, played to its end.
TEST_F(LessonCliTest, RunPrintsWhatTheLessonDoesAfterEveryStep) {
  // Some lines yield no record of their own. The #ui_continue line becomes the "continue" label of
  // the next prompt, "Got it", and the #wait_prompt line becomes the text of the wait after it.
  // Red is guarded by a false condition, so it is listed but marked as not available.
  const std::string script =
      "title: Start\n---\n"
      "<<clear_board>>\n<<set_tool 2>>\n<<highlight tool_2>>\n<<highlight_cells 1 2 3 4>>\n"
      "Got it #ui_continue\n"
      "Ada: Paint a \"wire\".\n"
      "-> Red <<if false>>\n    Red.\n-> Blue\n    Blue.\n"
      "Pick the via. #wait_prompt\n<<wait_for tool_via>>\n"
      "<<frobnicate>>\n<<highlight off>>\n"
      "All done.\n"
      "===\n";
  // Comments and blank lines are skipped. The event without a number counts as tool 0 and does not
  // meet the wait for tool 3. The last line is not a valid step and would end the run with status
  // 2 if it were read, so status 0 shows that reading stops once the lesson has finished.
  const std::string steps =
      "# a comment, then a blank line\n\n"
      "continue\n"
      "continue\n"
      "choose 0\n"
      "choose 5\n"
      "choose 1\n"
      "continue\n"
      "event tool_selected\n"
      "event tool_selected 3\n"
      "continue\n"
      "not read: the lesson has finished\n";
  const CliRun result = play(script, steps);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The two highlight commands before the first prompt come out as one record, with the numbers 1
  // 2 3 4 paired into the cells [1,2] and [3,4]. "highlight off" later clears the tool but keeps
  // the cells. Choosing an option that is not available prints nothing, while an option that does
  // not exist, or a continue during a choice, is answered with an "ignored" record.
  EXPECT_EQ(result.out,
            // start-up
            R"({"action":"ClearBoard","param":0}
{"action":"SetTool","param":2}
{"highlight":{"tool":2,"element":null,"cells":[[1,2],[3,4]]}}
{"prompt":"line","text":"Paint a \"wire\".","speaker":"Ada","continue":"Got it"}
)"
            // continue
            R"({"prompt":"options","options":[{"text":"Red","available":false},{"text":"Blue","available":true}]}
)"
            // continue on a choice, choose 0 (unavailable: nothing), choose 5
            R"({"ignored":"continue"}
{"ignored":"choose 5"}
)"
            // choose 1
            R"({"prompt":"line","text":"Blue.","speaker":null,"continue":""}
)"
            // continue
            R"({"prompt":"wait","text":"Pick the via.","condition":0,"param":3,"silicon":0,"x":0,"y":0}
)"
            // event tool_selected (Metal): nothing; event tool_selected 3
            R"({"warn":"unknown tutorial command: frobnicate"}
{"highlight":{"tool":null,"element":null,"cells":[[1,2],[3,4]]}}
{"prompt":"line","text":"All done.","speaker":null,"continue":""}
)"
            // continue
            R"({"prompt":"finished"}
)");
}

// The directions are printed as one number: "north south" gives param 10 here, and "east west"
// gives 5 in the next test. The cell keeps its sign, so x is -3.
TEST_F(LessonCliTest, RunPrintsBoardConditionsWithTheirCell) {
  // The wait is met only by the board holding the cell: an event changes nothing, a
  // trace in the next cell neither, a malformed batch leaves the board as it was.
  const CliRun result = play(
      "title: Start\n---\n<<wait_for cell_has_silicon_p -3 4 north south>>\n===\n",
      "event placed_silicon_p\n"
      R"(edit [{"op": "paint_silicon", "kind": "p", "steps": [{"x": -3, "y": 6, "connections": ["north", "south"]}]}])"
      "\nedit [{\"op\": \"frobnicate\"}]\n"
      R"(edit [{"op": "paint_silicon", "kind": "p", "steps": [{"x": -3, "y": 4, "connections": ["north", "south"]}]}])"
      "\n");
  EXPECT_EQ(result.status, 0) << result.err;
  // Takes the first line with its newline and compares that alone, because the refusal record
  // further down is pinned only in part.
  EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1),
            R"({"prompt":"wait","text":"","condition":12,"param":10,"silicon":1,"x":-3,"y":4}
)");
  // The quotes around the op are escaped because the message sits inside a JSON string. The search
  // text ends right after the op name, so the list of known ops that follows is left open.
  EXPECT_NE(result.out.find(R"({"refused":"invalid edit objects: edits[0].op: unknown op \"frobnicate\")"),
            std::string::npos)
      << result.out;
  // Only the third edit puts silicon at (-3, 4) with both directions, so the finish also shows
  // that the refused edit before it did not end the run.
  EXPECT_TRUE(result.out.ends_with(R"({"prompt":"finished"}
)")) << result.out;
}

TEST_F(LessonCliTest, RunMovesOnAtOnceWhenTheEditorAlreadyHoldsWhatTheLessonWaitsFor) {
  // The editor starts in Interact mode with Metal, as the window does, and follows the
  // lesson's actions; a wait already met goes on at the next look, and the board decides
  // the cell wait that follows it.
  const CliRun result = play(
      "title: Start\n---\n<<wait_for mode_interact>>\n<<set_tool 3>>\n<<clear_board>>\n<<wait_for tool_via>>\n"
      "<<wait_for cell_has_metal 0 0 east west>>\n===\n",
      R"(edit [{"op": "paint_metal", "steps": [{"x": 1, "y": 0, "connections": ["east", "west"]}]}])"
      "\n"
      R"(edit [{"op": "paint_metal", "steps": [{"x": 0, "y": 0, "connections": ["east", "west"]}]}])"
      "\n");
  EXPECT_EQ(result.status, 0) << result.err;
  // The wait for the Interact mode leaves no record at all. The wait for the via tool is printed,
  // but goes on without a step because SetTool 3 has already met it. The wait for metal at (0, 0)
  // stays open through the first edit, which paints (1, 0), and ends with the second.
  EXPECT_EQ(result.out,
            R"({"action":"SetTool","param":3}
{"action":"ClearBoard","param":0}
{"prompt":"wait","text":"","condition":0,"param":3,"silicon":0,"x":0,"y":0}
{"prompt":"wait","text":"","condition":11,"param":5,"silicon":0,"x":0,"y":0}
{"prompt":"finished"}
)");
}

// A null err stands for a compile error, where only the start of the message is checked.
struct ExitCase {
  const char* what;
  const char* script;
  const char* steps;
  int status;
  const char* out;
  const char* err;
};

// Standard output is checked even for runs that fail: the records printed before the failure must
// still be there. Trouble in the steps is reported on standard error, trouble in the running
// lesson as a "warn" record on standard output.
TEST_F(LessonCliTest, RunExitStatusesAndStreams) {
  // After "fly away" the remaining continue is not carried out, so "Three." never appears, and the
  // message counts lines from 1. An event parameter of 256 and a negative option make the whole
  // step invalid, which differs from "choose 5" above: that is a valid step with no matching
  // option and is only ignored. The endless jump ends because the runtime gives up after 100000
  // events without a prompt. <<stop>> before the first prompt is a normal finish with status 0.
  const ExitCase cases[] = {
      {"steps run out", "title: Start\n---\nOne.\nTwo.\n===\n", "continue\n", 3,
       "{\"prompt\":\"line\",\"text\":\"One.\",\"speaker\":null,\"continue\":\"\"}\n"
       "{\"prompt\":\"line\",\"text\":\"Two.\",\"speaker\":null,\"continue\":\"\"}\n",
       ""},
      {"unknown step after a good one", "title: Start\n---\nOne.\nTwo.\nThree.\n===\n",
       "continue\nfly away\ncontinue\n", 2,
       "{\"prompt\":\"line\",\"text\":\"One.\",\"speaker\":null,\"continue\":\"\"}\n"
       "{\"prompt\":\"line\",\"text\":\"Two.\",\"speaker\":null,\"continue\":\"\"}\n",
       "kelvari-cli: unknown step on line 2: fly away\n"},
      {"parameter out of range", "title: Start\n---\nOne.\n===\n", "event tool_selected 256\n", 2,
       "{\"prompt\":\"line\",\"text\":\"One.\",\"speaker\":null,\"continue\":\"\"}\n",
       "kelvari-cli: unknown step on line 1: event tool_selected 256\n"},
      {"negative option", "title: Start\n---\nOne.\n===\n", "choose -1\n", 2,
       "{\"prompt\":\"line\",\"text\":\"One.\",\"speaker\":null,\"continue\":\"\"}\n",
       "kelvari-cli: unknown step on line 1: choose -1\n"},
      {"run-time error", "title: Start\n---\nOne.\n<<set $x = 5 % 0>>\n===\n", "continue\n", 1,
       "{\"prompt\":\"line\",\"text\":\"One.\",\"speaker\":null,\"continue\":\"\"}\n"
       "{\"warn\":\"tutorial runtime failed: protocol violation: modulo by zero\"}\n"
       "{\"prompt\":\"finished\"}\n",
       ""},
      {"endless jump", "title: Start\n---\n<<jump Start>>\n===\n", "", 1,
       "{\"warn\":\"tutorial runtime failed: protocol violation: no prompt after 100000 events\"}\n"
       "{\"prompt\":\"finished\"}\n",
       ""},
      {"stopped at start-up", "title: Start\n---\n<<stop>>\n===\n", "", 0, "{\"prompt\":\"finished\"}\n", ""},
      {"does not compile", "title: Start\n---\n<<if true>>\n===\n", "", 1, "", nullptr},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun result = play(c.script, c.steps);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    if (c.err != nullptr) {
      EXPECT_EQ(result.err, c.err);
    } else {
      EXPECT_TRUE(result.err.starts_with("parse error at <source>:")) << result.err;
    }
  }
}

// The step ends in \r\n, so a steps file with Windows line ends has to work. The script on
// standard input says "Only." and the file says "One.", which shows that "-" really took the
// script from standard input.
TEST_F(LessonCliTest, RunReadsStepsFromAFileAndRefusesBadUsage) {
  const std::string lesson = write("lesson.txt", "title: Start\n---\nOne.\n===\n");
  const std::string steps = write("steps.txt", "continue\r\n");
  const CliRun from_file = run({"lesson", "run", "-", "--input", steps}, "title: Start\n---\nOnly.\n===\n");
  EXPECT_EQ(from_file.status, 0) << from_file.err;
  EXPECT_EQ(from_file.out,
            "{\"prompt\":\"line\",\"text\":\"Only.\",\"speaker\":null,\"continue\":\"\"}\n{\"prompt\":\"finished\"}\n");

  // "lesson run -" without --input is refused because the script already takes standard input,
  // which leaves nowhere to read the steps from. The other cases lack a word or carry one that is
  // not known.
  const std::vector<std::vector<std::string>> usage = {
      {"lesson"},
      {"lesson", "play", lesson},
      {"lesson", "check"},
      {"lesson", "run"},
      {"lesson", "run", "-"},
      {"lesson", "run", lesson, "--input"},
      {"lesson", "run", lesson, "--speed", "2"},
  };
  for (const auto& args : usage) {
    SCOPED_TRACE(args.back());
    const CliRun result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.starts_with("kelvari-cli: ")) << result.err;
  }
  const CliRun no_steps = run({"lesson", "run", lesson, "--input", (dir_ / "none.txt").string()});
  EXPECT_EQ(no_steps.status, 2);
  EXPECT_EQ(no_steps.err, "cannot read " + (dir_ / "none.txt").string() + ": No such file or directory\n");
}

// A puzzle beside its script: a board with an input A and an output OUT one cell apart,
// and a table that passes once a wire joins them.
TEST_F(LessonCliTest, BoardStepsHandTheStudentsBoardToTheLessonsChecks) {
  // The open board has metal at x = 0 and x = 2 but nothing at x = 1, so A cannot reach OUT. The
  // wired board fills the gap, and each pair of neighbours names the other's direction, as in east
  // at x = 0 and west at x = 1.
  const std::string open_board = R"({"version": 1, "cells": [
      {"x": 0, "y": 0, "metal": {"connections": []}, "port": {"kind": "input", "label": "A"}},
      {"x": 2, "y": 0, "metal": {"connections": []}, "port": {"kind": "output", "label": "OUT"}}]})";
  const std::string wired_board = R"({"version": 1, "cells": [
      {"x": 0, "y": 0, "metal": {"connections": ["east"]}, "port": {"kind": "input", "label": "A"}},
      {"x": 1, "y": 0, "metal": {"connections": ["east", "west"]}},
      {"x": 2, "y": 0, "metal": {"connections": ["west"]}, "port": {"kind": "output", "label": "OUT"}}]})";
  write("board.json", open_board);
  write("wired.json", wired_board);
  // A is 1 from tick 0 on. OUT must still be 0 at tick 0 and be 1 at tick 5, which leaves the
  // signal a few ticks to cross the wire.
  write("wire.vectors", "# tick A | OUT\n0 1 | 0\n5 1 | 1\n");
  const std::string lesson =
      write("lesson.txt", start_node("Wire it. #wait_prompt\n<<wait_for vectors_pass wire>>\n<<show_score>>\nDone."));

  // The learner left A switched on: the check still starts with the inputs at rest.
  std::string wired_on = wired_board;
  // The 13 is the length of the text searched for, closing brace included, and the replacement
  // puts that brace back. If the board text above changes so that the search finds nothing,
  // replace throws std::out_of_range.
  wired_on.replace(wired_on.find(R"("label": "A"})"), 13, R"("label": "A", "initial_state": true})");
  write("wired_on.json", wired_on);
  // The steps name the boards without a folder, so they are looked up beside the lesson script.
  // The open board fails at tick 5 and the wait stays open; the wired one passes. The two
  // continues then step past the score and "Done.".
  const CliRun solved = run({"lesson", "run", lesson}, "board board.json\nboard wired_on.json\ncontinue\ncontinue\n");
  EXPECT_EQ(solved.status, 0) << solved.err;
  EXPECT_NE(solved.out.find("Wire it. Not yet: tick 5: OUT expected 1, got 0."), std::string::npos) << solved.out;
  EXPECT_NE(solved.out.find("Your design: 0 transistors in 3 cells, answering within 1 tick."), std::string::npos)
      << solved.out;

  struct BadStep {
    const char* steps;
    const char* error;
  };
  // The first file does not exist. The second one does, but holds a lesson script instead of a
  // board, so only the prefix with the line number is pinned.
  const BadStep bad[] = {
      {"board none.json\n", "kelvari-cli: step on line 1: cannot read "},
      {"board lesson.txt\n", "kelvari-cli: step on line 1: "},
  };
  for (const BadStep& c : bad) {
    SCOPED_TRACE(c.steps);
    const CliRun result = run({"lesson", "run", lesson}, c.steps);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.starts_with(c.error)) << result.err;
  }
  // A script from standard input has no folder to read boards from.
  const CliRun piped = run({"lesson", "run", "-", "--input", write("steps.txt", "board wired.json\n")},
                           start_node("<<wait_for vectors_pass wire>>\nDone."));
  // wired.json does exist in the scratch directory, so the refusal is due to the piped script and
  // not to a missing file.
  EXPECT_EQ(piped.status, 2);
  EXPECT_NE(piped.err.find("needs the lesson's script as a file"), std::string::npos) << piped.err;
}

// Looks for single fragments, so the rest of the help text can change freely.
TEST_F(LessonCliTest, HelpDocumentsBothLessonCommands) {
  const CliRun result = run({"--help"});
  EXPECT_NE(result.out.find("kelvari-cli lesson check FILE\n"), std::string::npos);
  EXPECT_NE(result.out.find("kelvari-cli lesson run FILE [--input STEPS]\n"), std::string::npos);
  EXPECT_NE(result.out.find("edit EDITS"), std::string::npos);
}

}  // namespace
