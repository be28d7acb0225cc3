/*
 * Runs whole scripts and checks the events the runner hands to its host, from lines and options to
 * commands, node changes and errors. Most behaviour is tested through tables: expect_streams lets
 * the script driver run a script with a list of option choices and compares the events as text.
 * Tests that need event fields, the runner's state or exact call order drive a Runner directly
 * through compile_ok and next_ok. There the order is start(), then next_event() until options come
 * up, then select_option() before the next event, until the complete event.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "script_driver.h"
#include "sim_tutorial/parse/script.h"

namespace sim_tutorial::parse::testing {
namespace {

using Events = std::vector<std::string>;

// The choices are used in order, one for each options event. When they run out at an options
// event, the stream ends there. In the expected text, `!` marks an option that is shown but cannot
// be chosen.
struct StreamCase {
  const char* name;
  std::string script;
  std::vector<std::size_t> choices;
  Events events;
};

// With all_events false, said() leaves out the start, end and complete events, so tables about
// content need not list them. Pass true where node order is what is being tested.
void expect_streams(const std::vector<StreamCase>& cases, bool all_events) {
  for (const StreamCase& c : cases) {
    const Events events = all_events ? run_script(c.script, c.choices) : said(c.script, c.choices);
    EXPECT_EQ(events, c.events) << c.name;
  }
}

// Returns null after recording a failure, because a gtest ASSERT cannot be used in a function that
// returns a value. The streamed message is evaluated only when the expectation fails, so error()
// is not touched on a good result.
std::shared_ptr<const Program> compile_ok(const std::string& script) {
  auto program = compile_script("<source>", script);
  EXPECT_TRUE(program.has_value()) << program.error().message;
  return program.has_value() ? *program : nullptr;
}

// An error is recorded as a test failure and replaced by a complete event. A caller that then asks
// for a LineEvent with std::get gets an exception, which ends that test instead of letting it go
// on with made-up data.
ScriptEvent next_ok(Runner& runner) {
  auto event = runner.next_event();
  EXPECT_TRUE(event.has_value()) << event.error().message;
  return event.has_value() ? *event : ScriptEvent{DialogueCompleteEvent{}};
}

// A closing bracket inside quotes does not end a markup tag, hence the size="2]" attribute. A
// backslash is dropped only before characters that need escaping, so C:\path keeps its own. In the
// tag case #1 stays in the text because an ordinary word follows it. Spaces from an interpolated
// value are kept even at the end of a line, so " wide " after two literal spaces shows three in a
// row.
TEST(Runner, LinesAndTheirText) {
  expect_streams(
      {
          {"speaker, markup and tags",
           start_node("Guide: Hello [b]there[/b] [wave size=\"2]\"]friend[/wave]! #greet\n"),
           {},
           {"line Guide: Hello there friend! #greet"}},
          {"no speaker without a space after the colon, or with one in the name",
           start_node("Note:this stays\nAt last: it works\nsee http://x\n"),
           {},
           {"line Note:this stays", "line At last: it works", "line see http://x"}},
          {"escapes",
           start_node("Guide\\: a \\[b\\] \\{c\\} \\#d C:\\path \\\\\n"),
           {},
           {"line Guide: a [b] {c} #d C:\\path \\"}},
          {"only the trailing run of words with # are tags",
           start_node("Press #1 now#x   #hint    #line:l1  \n"),
           {},
           {"line Press #1 now#x #hint #line:l1"}},
          {"interpolation keeps inner spaces",
           start_node("<<set $w = \" wide \">>\n({$w})  {$w}\n"),
           {},
           {"line ( wide )   wide "}},
          {"interpolated value",
           start_node("<<set $n = 4>>\nYou have {$n} {plural($n, \"cell\", \"cells\")}.\n"),
           {},
           {"line You have 4 cells."}},
      },
      false);
}

// The line: tag supplies the id and the narration and debug tags set the mode, but they stay in
// the tag list as well. Without a mode tag a line is dialogue.
TEST(Runner, LineIdAndMode) {
  Runner runner(compile_ok(start_node("Plain\nA #line:intro_1 #narration\nB #debug\n")));
  ASSERT_TRUE(runner.start("Start").has_value());
  // Entering the node is an event of its own and has to be taken before the first line.
  ASSERT_TRUE(std::holds_alternative<NodeStartedEvent>(next_ok(runner)));
  const auto plain = std::get<LineEvent>(next_ok(runner));
  EXPECT_EQ(plain.id, "");
  EXPECT_EQ(plain.mode, LineMode::Dialogue);
  EXPECT_FALSE(plain.speaker.has_value());
  const auto narrated = std::get<LineEvent>(next_ok(runner));
  EXPECT_EQ(narrated.text, "A");
  EXPECT_EQ(narrated.id, "intro_1");
  EXPECT_EQ(narrated.mode, LineMode::Narration);
  EXPECT_EQ(narrated.tags, (std::vector<std::string>{"line:intro_1", "narration"}));
  EXPECT_EQ(std::get<LineEvent>(next_ok(runner)).mode, LineMode::Debug);
}

// Only the first true branch runs, so `elseif true` is passed over once $x == 2 has matched. In
// the four visits $n is 0, 1, 2 and 3 when the once blocks are reached. The guarded block fails
// twice without being used up, speaks at 2 and is spent at 3. This also relies on <<declare>>
// leaving $n alone on re-entry, since a reset to 0 would keep the jump loop going for ever.
TEST(Runner, ConditionsAndOnceBlocks) {
  expect_streams(
      {
          {"if, elseif and else",
           start_node("<<set $x = 2>>\n<<if $x == 1>>\none\n<<elseif $x == 2>>\ntwo\n<<elseif true>>\nthree\n<<else>>\n"
                      "other\n<<endif>>\n<<if false>>\nnever\n<<endif>>\n<<if 0>>\nnever\n<<else>>\nelse branch\n"
                      "<<endif>>\nafter\n"),
           {},
           {"line two", "line else branch", "line after"}},
          {"nested blocks indented freely",
           start_node("<<if true>>\n    <<if false>>\n  no\n    <<else>>\n      yes\n    <<endif>>\n<<endif>>\n"),
           {},
           {"line yes"}},
          {"once, once if and their else parts across four visits",
           "title: Start\n---\n<<declare $n = 0>>\n<<once>>\nfirst time\n<<else>>\nagain\n<<endonce>>\n"
           "<<once if $n > 1>>\nn above one\n<<endonce>>\n<<set $n = $n + 1>>\n<<if $n < 4>>\n<<jump Start>>\n"
           "<<endif>>\n===\n",
           {},
           {"line first time", "line again", "line again", "line n above one", "line again"}},
      },
      false);
}

TEST(Runner, Options) {
  // Blue's guard is false, so it is listed but unavailable and still takes index 1, which leaves
  // Green at 2. Deeper indentation makes a line part of the option's body, and the unindented last
  // line follows whichever body ran.
  const std::string colours = start_node(
      "Pick one\n-> Red #warm\n    You chose red\n-> Blue <<if false>>\n    never\n-> Green <<if true>> #cool\n"
      "    You chose green\n        deeper line\nAfter the choice\n");
  // A used once-only option is left out of the list altogether, unlike one with a false guard. In
  // the once-only case the choices 1, 0, 1 pick Look around, then Ask about vias, and then Leave
  // from the shortened list. The second visit to Menu has nothing to offer, so it gives no options
  // event and uses no choice.
  expect_streams(
      {
          {"chosen body, then after the group",
           colours,
           {2},
           {"line Pick one", "options Red #warm | !Blue | Green #cool", "line You chose green", "line deeper line",
            "line After the choice"}},
          {"first option",
           colours,
           {0},
           {"line Pick one", "options Red #warm | !Blue | Green #cool", "line You chose red", "line After the choice"}},
          {"unavailable option",
           colours,
           {1},
           {"line Pick one", "options Red #warm | !Blue | Green #cool",
            "error protocol violation: option index 1 is unavailable (guard not satisfied)"}},
          {"out of range",
           colours,
           {3},
           {"line Pick one", "options Red #warm | !Blue | Green #cool",
            "error protocol violation: option index 3 out of range (3 options)"}},
          {"options nested by indentation",
           start_node("-> A\n    -> A1\n        in A1\n    -> A2\n    after inner\n-> B\nafter outer\n"),
           {0, 1},
           {"options A | B", "options A1 | A2", "line after inner", "line after outer"}},
          {"interpolated option text", start_node("<<set $n = 2>>\n-> Take {$n}\n"), {0}, {"options Take 2"}},
          // A once-only option survives being shown and goes when chosen.
          {"once-only options",
           "title: Start\n---\n-> once Ask about vias\n    Vias join metal and silicon.\n-> Look around\n"
           "-> Leave\n    <<stop>>\n<<jump Start>>\n===\n",
           {1, 0, 1},
           {"options Ask about vias | Look around | Leave", "options Ask about vias | Look around | Leave",
            "line Vias join metal and silicon.", "options Look around | Leave"}},
          {"a group with nothing left to offer is skipped",
           "title: Start\n---\n<<detour Menu>>\n<<detour Menu>>\nDone\n===\ntitle: Menu\n---\n-> once Only\n"
           "    chosen\n===\n",
           {0},
           {"options Only", "line chosen", "line Done"}},
      },
      false);
}

TEST(Runner, OnceOptionIndicesCountOnlyOfferedOptions) {
  // After "A" is used up, index 0 is "B".
  const Events events =
      said("title: Start\n---\n-> once A\n    took A\n-> B\n    took B\n<<jump Start>>\n===\n", {0, 0});
  // B can be chosen again because it is not marked once. The third pass has no choice left to use,
  // so the stream stops at its options event.
  EXPECT_EQ(events, (Events{"options A | B", "line took A", "options B", "line took B", "options B"}));
}

// A line group speaks one item without asking the host: the first whose condition holds, counting
// an item with no condition as true. Such an item therefore hides those below it. When none
// qualifies the group says nothing and the script goes on, as with Never before the last line.
TEST(Runner, LineGroups) {
  expect_streams(
      {
          {"first available item with its body",
           start_node(
               "<<set $n = 2>>\n=> First <<if $n == 1>>\n=> Guide: Second <<if $n == 2>> #g\n    body of second\n"
               "=> Fallback\nafter\n=> Never <<if false>>\nend\n"),
           {},
           {"line Guide: Second #g", "line body of second", "line after", "line end"}},
          {"item without a condition", start_node("=> Only one\n=> Not this\n"), {}, {"line Only one"}},
      },
      false);
}

// A detour suspends its caller, so no end event appears for Start when Helper begins, while a jump
// ends the current node first. A jump made inside a detour also drops the waiting callers: Start
// neither resumes nor gets an end event. <<stop>> goes straight to complete with no end event, but
// <<return>> outside a detour still ends the node. After a detour from an option body, the rest of
// that body runs and then the lines after the group.
TEST(Runner, NodesJumpsAndDetours) {
  expect_streams(
      {
          {"detour, return and jump",
           "title: Start\n---\n<<detour Helper>>\nback in start\n<<jump Finish>>\nnot reached\n===\n"
           "title: Helper\n---\nhelping\n<<return>>\nnot reached\n===\ntitle: Finish\n---\nfinishing\n===\n",
           {},
           {"start Start", "start Helper", "line helping", "end Helper", "line back in start", "end Start",
            "start Finish", "line finishing", "end Finish", "complete"}},
          {"jump abandons detours in progress",
           "title: Start\n---\n<<detour A>>\nnever\n===\ntitle: A\n---\n<<jump B>>\n===\ntitle: B\n---\nin B\n===\n",
           {},
           {"start Start", "start A", "end A", "start B", "line in B", "end B", "complete"}},
          {"return outside a detour ends the dialogue",
           start_node("<<return>>\nnever\n"),
           {},
           {"start Start", "end Start", "complete"}},
          {"stop", start_node("before\n<<stop>>\nafter\n"), {}, {"start Start", "line before", "complete"}},
          {"empty node", start_node(""), {}, {"start Start", "end Start", "complete"}},
          {"option body detours and comes back into the group's continuation",
           "title: Start\n---\n-> Go\n    <<detour Side>>\n    back\nafter\n===\ntitle: Side\n---\nside\n===\n",
           {0},
           {"start Start", "options Go", "start Side", "line side", "end Side", "line back", "line after", "end Start",
            "complete"}},
      },
      true);
}

// Counted raises $count once per entry, so its own tally and the runner's visit count must agree
// at 3. Coming back from a detour is no new entry, which is why Start stays at 1.
TEST(Runner, VisitCountsFollowEveryEntry) {
  const std::string script =
      "title: Start\n---\n<<declare $count = 0>>\n<<detour Counted>>\n<<detour Counted>>\n<<detour Counted>>\n"
      "{$count} {visited_count(\"Counted\")} {visited(\"Counted\")} {visited_count(\"Start\")}\n===\n"
      "title: Counted\n---\n<<set $count = $count + 1>>\n===\n";
  EXPECT_EQ(said(script), (Events{"line 3 3 true 1"}));
}

// Nodes may share a title if `when` headers tell them apart, and the first in source order whose
// headers all hold is entered. At level 2 with $open false, the second Room fails and the third is
// taken. A condition that cannot be evaluated, such as one on an undeclared variable, rejects its
// node without ending the run. Conditions see the visit count before the new entry is added: the
// first detour finds 0 and says "later", the second finds 1 and says "first".
TEST(Runner, WhenGroups) {
  const std::string rooms =
      "title: Room\nwhen: $level == 1\n---\nlevel one\n===\n"
      "title: Room\nwhen: $level == 2\nwhen: $open\n---\nlevel two and open\n===\n"
      "title: Room\nwhen: $level == 2\n---\nlevel two\n===\n"
      "title: Room\nwhen: $level == 2\n---\nnever: a later match\n===\n";
  // The declarations go before the jump because the Room conditions read $level and $open when the
  // jump is made.
  const auto start = [&](const std::string& declarations) {
    return "title: Start\n---\n" + declarations + "<<jump Room>>\n===\n" + rooms;
  };
  expect_streams(
      {
          {"first qualifying node",
           start("<<declare $level = 1>>\n<<declare $open = false>>\n"),
           {},
           {"line level one"}},
          {"every when header must hold",
           start("<<declare $level = 2>>\n<<declare $open = false>>\n"),
           {},
           {"line level two"}},
          {"all headers hold",
           start("<<declare $level = 2>>\n<<declare $open = true>>\n"),
           {},
           {"line level two and open"}},
          {"no node qualifies",
           start("<<declare $level = 3>>\n<<declare $open = true>>\n"),
           {},
           {"error unknown node 'Room'"}},
          {"a failing condition counts as false before an unconditional node",
           "title: Start\n---\n<<jump Room>>\n===\ntitle: Room\nwhen: $missing > 1\n---\nnever\n===\n"
           "title: Room\n---\nfallback\n===\n",
           {},
           {"line fallback"}},
          {"visit count of the title counts every node of the group",
           "title: Start\n---\n<<declare $n = 0>>\n<<detour Room>>\n<<detour Room>>\n{visited_count(\"Room\")}\n===\n"
           "title: Room\nwhen: visited_count(\"Room\") == 1\n---\nfirst\n===\ntitle: Room\nwhen: "
           "true\n---\nlater\n===\n",
           {},
           {"line later", "line first", "line 2"}},
      },
      false);

  // The entry node goes through the same selection, so a start title with no qualifying node fails
  // as if it did not exist.
  EXPECT_EQ(run_script("title: Start\nwhen: false\n---\n===\n"), (Events{"error unknown node 'Start'"}));
}

// Values are interpolated before the command is split into words, and a command that is blank
// after that produces no event. A `>>` inside a quoted string in braces does not close the
// command. Tabs separate words just as spaces do.
TEST(Runner, HostCommands) {
  expect_streams(
      {{"interpolated, trimmed, split, empty ones skipped",
        start_node("<<declare $x = 4>>\n<<highlight_cell {$x} 2>> #t #u\n<<   >>\n<<{\"\"}>>\n"
                   "<<wait_for   tool_via  >>\n<<say {\"a>>b\"}>>\n<<set_tool\t3>>\n"),
        {},
        {"command highlight_cell 4 2 #t #u", "command wait_for tool_via", "command say a>>b", "command set_tool 3"}}},
      false);

  Runner runner(compile_ok(start_node("<<declare $x = 4>>\n<<highlight_cell {$x}   2 >>\n")));
  ASSERT_TRUE(runner.start("Start").has_value());
  next_ok(runner);
  const auto command = std::get<CommandEvent>(next_ok(runner));
  // Only the ends of the text are trimmed. The inner spaces stay, so hosts that want clean
  // arguments should read words.
  EXPECT_EQ(command.text, "highlight_cell 4   2");
  EXPECT_EQ(command.words, (std::vector<std::string>{"highlight_cell", "4", "2"}));
}

// An error replaces the event that would have come next and ends the run, so "after" is not said
// in the first case. Conditions, assignments, option guards and commands fail in the same way as
// lines.
TEST(Runner, RunTimeErrorsEndTheRun) {
  expect_streams(
      {
          {"in a line",
           start_node("before\n{5 % 0}\nafter\n"),
           {},
           {"line before", "error protocol violation: modulo by zero"}},
          {"in a condition", start_node("<<if $x>>\n<<endif>>\n"), {}, {"error undefined variable '$x'"}},
          {"in a set",
           start_node("<<set $y = -\"a\">>\n"),
           {},
           {"error type mismatch in unary `-`: expected number, got string"}},
          {"in an option condition",
           start_node("-> a <<if 1 + true>>\n"),
           {},
           {"error type mismatch in operator `+`: expected number or string, got number and boolean"}},
          {"in a command", start_node("<<go {nope()}>>\n"), {}, {"error function 'nope' error: unknown function"}},
      },
      false);

  Runner runner(compile_ok(start_node("{1 / 0}\n")));
  ASSERT_TRUE(runner.start("Start").has_value());
  next_ok(runner);
  const auto failed = runner.next_event();
  ASSERT_FALSE(failed.has_value());
  // The runner's message has no "error " prefix. The driver adds it when it turns events into
  // text.
  EXPECT_EQ(failed.error().message, "protocol violation: division by zero");
  // The error is delivered once. Later calls report completion instead of repeating it or trying
  // the failed line again.
  EXPECT_FALSE(runner.is_running());
  EXPECT_TRUE(std::holds_alternative<DialogueCompleteEvent>(next_ok(runner)));
}

// Walks one runner through its whole life, so the order of the calls matters: each step depends on
// the state the previous one left. Misuse before the start must not spoil the later run.
TEST(Runner, StartingAndLifecycle) {
  EXPECT_EQ(run_script("title: Other\n---\n===\n"), (Events{"error unknown node 'Start'"}));

  Runner runner(
      compile_ok("title: Start\n---\n<<declare $n = 0>>\n<<set $n = $n + 1>>\n"
                 "{$n} {visited_count(\"Start\")}\n-> pick\n===\n"));
  // A runner that has not been started already answers next_event() with complete, while choosing
  // an option is an error.
  EXPECT_FALSE(runner.is_running());
  EXPECT_TRUE(std::holds_alternative<DialogueCompleteEvent>(next_ok(runner)));
  EXPECT_EQ(runner.start("Nowhere").error().message, "unknown node 'Nowhere'");
  EXPECT_EQ(runner.select_option(0).error().message,
            "protocol violation: select_option() called when not awaiting an option");

  ASSERT_TRUE(runner.start("Start").has_value());
  EXPECT_TRUE(runner.is_running());
  EXPECT_EQ(describe(next_ok(runner)), "start Start");
  EXPECT_EQ(describe(next_ok(runner)), "line 1 1");
  EXPECT_EQ(describe(next_ok(runner)), "options pick");
  EXPECT_TRUE(runner.awaiting_option());
  EXPECT_TRUE(runner.is_running());
  // Asking for the next event while a choice is pending fails, but unlike an error in the script
  // it does not end the run. The choice stays open, also after the index that is out of range, and
  // can still be answered with 0.
  const auto early = runner.next_event();
  ASSERT_FALSE(early.has_value());
  EXPECT_EQ(early.error().message, "protocol violation: call select_option() before next_event()");
  EXPECT_TRUE(runner.awaiting_option());
  EXPECT_EQ(runner.select_option(1).error().message, "protocol violation: option index 1 out of range (1 option)");
  ASSERT_TRUE(runner.select_option(0).has_value());
  EXPECT_FALSE(runner.awaiting_option());
  EXPECT_EQ(describe(next_ok(runner)), "end Start");
  // The end of the last node is not the end of the run. The runner counts as running until the
  // complete event has been taken, and from then on each call gives complete again.
  EXPECT_TRUE(runner.is_running());
  EXPECT_EQ(describe(next_ok(runner)), "complete");
  EXPECT_FALSE(runner.is_running());
  EXPECT_EQ(describe(next_ok(runner)), "complete");

  // A second start keeps variables and visit counts.
  ASSERT_TRUE(runner.start("Start").has_value());
  // Skips the start event. In the line after it, $n goes from 1 to 2 because <<declare>> does not
  // overwrite a value that exists, and the visit count rises with it.
  next_ok(runner);
  EXPECT_EQ(describe(next_ok(runner)), "line 2 2");
}

// A script that loops for ever must still return control to the host after each event. The third
// argument of run_script caps the number of events collected, without which the jump loop would
// not finish.
TEST(Runner, EveryCallReturnsAnEvent) {
  // An endless jump loop yields node events, one per call.
  const Events loop = run_script(start_node("<<jump Start>>\n"), {}, 1000);
  ASSERT_EQ(loop.size(), 1000u);
  for (std::size_t i = 0; i < loop.size(); ++i) EXPECT_EQ(loop[i], i % 2 == 0 ? "start Start" : "end Start") << i;

  // Endless detours stop at the depth limit.
  const Events detours = run_script(start_node("<<detour Start>>\n"), {}, 5000);
  // The cap of 5000 is well above the depth limit, so it is the runner that stops here:
  // kMaxDetourDepth events come first and the error is the last one.
  ASSERT_EQ(detours.size(), kMaxDetourDepth + 1);
  EXPECT_EQ(detours.back(), "error protocol violation: detours nested deeper than 1024");
}

// Unrolls a statement into straight script text. A count of zero or less gives an empty string.
std::string repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

TEST(Runner, TextGrowthIsBounded) {
  // The string starts at 2 bytes and doubles on every visit. Fifteen doublings reach 65536, which
  // is still allowed, and the sixteenth fails. The loop has no exit of its own, so only the limit
  // ends it.
  const Events doubling = said(
      "title: Start\n---\n<<set $s = \"ab\">>\n<<jump Grow>>\n===\ntitle: Grow\n---\n<<set $s = $s + $s>>\n"
      "<<jump Grow>>\n===\n");
  EXPECT_EQ(doubling, (Events{"error protocol violation: text longer than 65536 bytes"}));

  // Fourteen doublings give 32768 bytes. Two copies make a line of exactly 65536, the longest
  // allowed, and three make 98304. The limit thus covers a line put together from values that are
  // each within it.
  const Events interpolated =
      said(start_node("<<set $s = \"ab\">>\n" + repeat("<<set $s = $s + $s>>\n", 14) + "{$s}{$s}\n{$s}{$s}{$s}\n"));
  ASSERT_EQ(interpolated.size(), 2u);
  EXPECT_EQ(interpolated[0].size(), std::string_view("line ").size() + 65536);
  EXPECT_EQ(interpolated[1], "error protocol violation: text longer than 65536 bytes");

  // 64 KiB strings in 300 variables pass the total budget.
  std::string body = "<<set $s = \"ab\">>\n" + repeat("<<set $s = $s + $s>>\n", 15);
  // 256 strings of 65536 bytes fill 16777216 exactly, so 300 copies must go over. Each variable
  // counts in full even though all hold the same text.
  for (int i = 0; i < 300; ++i) body += "<<set $v" + std::to_string(i) + " = $s>>\n";
  EXPECT_EQ(said(start_node(body)),
            (Events{"error protocol violation: variables hold more than 16777216 bytes of text"}));
}

}  // namespace
}  // namespace sim_tutorial::parse::testing
