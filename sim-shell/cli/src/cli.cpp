/*
 * Turns a command line into the run of one command and its exit status. run_cli takes the first
 * argument as the command's name and hands the rest on, either to a function here or to a command
 * declared in another header. The functions here that read input check their arguments first, then
 * read, parse, do the work and print, and return at the first step that fails. Their reading
 * helpers write the problem to err and come back empty, so the caller only has to choose the
 * status. Results go to out and problems to err, and nothing is kept from one call to the next.
 */
#include "sim_shell/cli/cli.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "sim_core/board/generate.h"
#include "sim_core/board/json.h"
#include "sim_shell/cli/apply_batch.h"
#include "sim_shell/cli/edit_objects.h"
#include "sim_shell/cli/host.h"
#include "sim_shell/cli/layout.h"
#include "sim_shell/cli/lesson.h"
#include "sim_shell/cli/read_input.h"
#include "sim_shell/cli/simulate.h"
#include "sim_shell/cli/synth.h"
#include "sim_shell/cli/vectors.h"
#include "sim_shell/lessons/course.h"
#include "sim_shell/runtime/default_board.h"

namespace sim_shell::cli {
namespace {

using sim_core::board::Board;

// Larger boards would only exhaust memory; this is a hundred times the biggest board
// the benchmarks use.
constexpr uint64_t kMaxGeneratedCells = 100'000'000;

// usage_error writes this below its problem line. The text ends with its own line break, so none
// is added there. It may not hold a closing parenthesis followed directly by a double quote, which
// would end the raw string. The commands are spelled out here, in kHelp and in run_cli with
// nothing to tie the three together, so a new or renamed command has to be changed in each.
constexpr std::string_view kUsage = R"(Usage:
  kelvari-cli default-board
  kelvari-cli normalize FILE
  kelvari-cli apply BOARD EDITS
  kelvari-cli generate --cells N [--oscillators]
  kelvari-cli simulate BOARD [--ticks N] [--toggle X,Y@T]... [--probe X,Y]...
                       [--format text|json] [--vcd FILE]
  kelvari-cli test BOARD VECTORS [--vcd FILE]
  kelvari-cli layout NETLIST [--format yosys-json|blif|bench] [--top MODULE]
                     [--clock PORT:PERIOD]... [--on PORT]... [--check N] [-o BOARD]
  kelvari-cli synth DESIGN.v... [--top MODULE] [--timeout S] [--clock PORT:PERIOD]...
                    [--on PORT]... [--check N] [-o BOARD]
  kelvari-cli lesson check FILE
  kelvari-cli lesson run FILE [--input STEPS]
  kelvari-cli host lesson DIR_OR_NAME | restore | suspend | resume | status
  kelvari-cli help | --help
)";

// The limits in this text are typed in, not built from the constants: 100000000 cells is
// kMaxGeneratedCells, 10000000 and 20 ticks are kMaxSimulateTicks and kDefaultSimulateTicks, 4 MiB
// is kMaxVectorsBytes, and 1280 x 720 is the lesson viewport. When one of those constants changes,
// the text has to change with it. The exit statuses listed near the end are what calling scripts
// go by, so a changed return value in a command has to be matched here too.
constexpr std::string_view kHelp =
    R"(kelvari-cli: read, check, edit, generate and run Kelvari board files (JSON, version 1),
check and play lesson scripts, and control a running Kelvari.

Usage:
  kelvari-cli default-board
      Print the built-in example board (a two-input NAND gate) as stored.
  kelvari-cli normalize FILE
      Read a board file and print it as the program writes it: cells sorted
      by row (y), then column (x), default values left out.
  kelvari-cli apply BOARD EDITS
      Read a board file and a JSON array of edit objects, apply the edits in
      order to a copy of the board, all or nothing, and print the new board.
      A refused edit prints the refusal (e.g. InvalidVia { cell: Cell { x: 1,
      y: 2 } }) and nothing else.
  kelvari-cli generate --cells N [--oscillators]
      Print a generated board of working circuits with at least N cells
      (N up to 100000000); --oscillators adds ring oscillators, which never
      settle.
  kelvari-cli simulate BOARD [--ticks N] [--toggle X,Y@T]... [--probe X,Y]...
                       [--format text|json] [--vcd FILE]
      Run a board as the program does and print its port levels once per
      tick. The board is loaded and started (compiled and settled): that is
      tick 0. Then N ticks run (default 20, at most 10000000; 20 ticks make
      one simulated second) and each prints a record of the state after it.
      --toggle X,Y@T clicks the port at (X, Y) as Interact mode does, just
        before tick T+1 (so T=0 acts on the first tick; T >= N does nothing):
        an input port is switched on or off; a clock port's period steps
        0 -> 8, 1..4 -> 16, 5..8 -> 4, 9 and above -> 8 (16 -> 8 -> 4 -> 16).
        Toggles of one T apply in the order given. The cell must hold an
        input or clock port.
      --probe X,Y adds the six live flags of any cell, occupied or not.
      --format text (default), one line per tick:
          tick 4  -2,0=1 3,0=1 OUT=1 A=1 B=1 @1,0=m0b0s1g1c1p0
        then every port of the board by row (y), then column (x), with its
        level (1 high, 0 low; a port on a cell without metal is always 0),
        named by its label, or by X,Y when the label is empty, shared with
        another port or spells another port's X,Y (white space in labels
        shows as _); then each probe as @X,Y= and its flags: m metal, b metal
        bridge, s silicon, g gate (overlay silicon), c conducting channel,
        p port.
      --format json: one JSON object per line:
          {"tick": 4, "ports": [..., {"x": 7, "y": 0, "label": "OUT",
           "kind": "output", "level": 1}, ...], "probes": [{"x": 1, "y": 0,
           "metal": 0, "metal_overlay": 0, "silicon": 1, "silicon_overlay": 1,
           "conducting": 1, "port": 0}, ...]}
        ports and probes in the same order as in the text form; "label" is
        the label as stored.
      --vcd FILE also writes the port levels as a Value Change Dump (one
        1-bit wire per port, named as in the text records; time in ms, 50 ms
        per tick). Its $date is the current UTC time, or SOURCE_DATE_EPOCH
        (seconds since 1970) when that is set.
  kelvari-cli test BOARD VECTORS [--vcd FILE]
      Check a board against a table of ticks (VECTORS, at most 4 MiB):
          # tick  A B | OUT
          0       1 0 | 1
          10      1 1 | 1
          13      1 1 | 0
      The header is the first line whose first word is tick (after an
      optional #): the labels of input ports, |, the labels of the ports to
      check. A label must name exactly one port of the board. Each row, in
      increasing tick order: tick T, a level (0 or 1) for each input, |, and
      for each output 0, 1 or X (any level). The board runs as simulate runs
      it; at each row's tick T the outputs must show the levels simulate's
      record of tick T shows, then the inputs take the row's levels as
      --toggle X,Y@T would set them (a port is clicked only when its level
      must change), acting from tick T+1. Blank lines and lines starting
      with # are skipped; # also ends a row early.
      Prints "ok: N rows hold, ticks 0 to T", or at the first mismatch
        tick 13: OUT expected 0, got 1 (vectors line 4)
      --vcd FILE writes the port levels as simulate --vcd does, up to the
        last row or to the failing tick.
  kelvari-cli layout NETLIST [--format yosys-json|blif|bench] [--top MODULE]
                     [--clock PORT:PERIOD]... [--on PORT]... [--check N] [-o BOARD]
      Lay a gate netlist out as a working board (version 1, on standard output
      unless -o): inputs as input ports on the west edge, outputs as output
      ports on the east edge, in bit order, labelled with the bit names
      (a[0], clk); one power port VDD. The format comes from the name's
      ending (.json, .blif, .bench) unless --format names it; --top chooses
      the module. Prints one line on standard error:
          layout: 6 gates, 0 flip-flops, 12 transistors, 282 cells, 23 x 21, 1 ms
      --clock PORT:PERIOD makes an input a clock port, PERIOD ticks per phase.
      --on PORT starts an input switched on (a reset).
      --check N runs the board beside the design's unit-delay gate model for
        N random input vectors and fails at the first tick they differ.
  kelvari-cli synth DESIGN.v... [--top MODULE] [--timeout S] [layout options]
      Synthesise Verilog with Yosys (found on PATH or named by KELVARI_YOSYS)
      into the gates layout builds, then lay it out. Yosys runs as a child
      process in a private temporary directory, at most S seconds (default
      300); when it fails, its own error lines are printed.
  kelvari-cli lesson check FILE
      Compile a lesson script as the program does and check that it can
      start (it has a node titled "Start"). Prints every node title, one per
      line, in source order. Otherwise prints the error, for example
      parse error at <source>:3:1: invalid header line: `foo`
      unknown node 'Start'
  kelvari-cli lesson run FILE [--input STEPS]
      Play a lesson with a scripted student instead of the window. STEPS
      (default: standard input) has one step per line; blank lines and lines
      starting with # are ignored:
        continue        click the Continue button of a line, else its panel
        choose I        click option I (from 0) of a choice
        event NAME [P]  the editor reports NAME with parameter P (default 0):
                        tool_selected T, port_kind_selected K,
                        mode_selected M, placed_metal, placed_silicon_n,
                        placed_silicon_p, placed_via, placed_port, erased,
                        sim_running, sim_stopped
        edit EDITS      apply EDITS (a JSON array of edit objects, as apply
                        reads them) to the lesson's board; a refused batch
                        prints {"refused":"..."} and changes nothing
        board FILE      the student's board is now FILE (a board file in the
                        script's directory)
      The student's editor starts as the window's does (Metal, Interact
      mode, Input ports) on the script directory's board.json (an empty
      board without one) and follows the lesson's actions and the event
      steps; a lesson waiting for a tool, port kind, mode or cell that is
      already there moves on, as in the window. The lesson's vectors checks
      (its NAME.vectors files there) see the board as the steps leave it.
      Clicks land where the program's lesson panel has them in a 1280 x 720
      window. After start-up and after every step it prints JSON lines:
      first each warning the lesson logged, {"warn":"..."}; then each action
      it asked of the editor, {"action":"SetTool","param":3} (ClearBoard,
      SetTool, ClearTool, SetPortKind, SetEditorMode, SetSimRunning,
      NextLesson, RestoreBoard, SetSimPaused; param 0
      where the action has none); then, when the highlights changed,
        {"highlight":{"tool":N|null,"element":N|null,"cells":[[X,Y],...]}}
      and last, when the lesson moved on, its new prompt:
        {"prompt":"line","text":"...","speaker":"..."|null,"continue":"..."}
        {"prompt":"options","options":[{"text":"...","available":true},...]}
        {"prompt":"wait","text":"...","condition":C,"param":P,"silicon":S,
         "x":X,"y":Y}
        {"prompt":"finished"}
      ("continue" is the Continue button's caption, "" without one.) A
      continue that is not on a line, or a choose that is not on a choice or
      names no option, prints {"ignored":"STEP"}; a choose of an option that
      is not available prints nothing. Steps after the lesson finished are
      not read.
  kelvari-cli host lesson DIR_OR_NAME | restore | suspend | resume | status
      Control the running Kelvari through its control socket
      ($XDG_RUNTIME_DIR/kelvari/control) and print its answer, "ok" or
      "error: <reason>".
        lesson DIR_OR_NAME  start a lesson: a lesson directory (lesson.json,
                            lesson.txt, optional board.json) or the name of a
                            lesson of the course (kelvari --list-lessons)
        restore             bring your own board back
        suspend             stop drawing and simulating (a lesson ends)
        resume              draw again; the simulation stays stopped until Run
        status              print one line of JSON: {"tick", "running",
                            "paused", "ticks_per_second" (asked),
                            "achieved_ticks_per_second" (the last second),
                            "cells", "board" and "view" ([min_x, min_y,
                            max_x, max_y]; board is null when empty)}
  kelvari-cli help | --help
      Print this text.

  FILE, BOARD and EDITS name files; "-" reads standard input (BOARD and
  EDITS cannot both be "-"). Boards are printed on standard output followed
  by one newline.

Edit objects (words as in the board file; every key shown is required unless
marked optional; other keys are refused):
  {"op": "paint_metal", "steps": [STEP, ...]}
  {"op": "paint_metal_bridge", "steps": [STEP, ...]}
  {"op": "paint_silicon", "kind": "n" | "p", "steps": [STEP, ...]}
      STEP: {"x": X, "y": Y, "connections": [DIRECTION, ...]}
      DIRECTION: "east", "north", "west" or "south". The connections are
      added to the cell's trace; a link between two cells needs the bit on
      both sides (e.g. "east" on (0, 0) and "west" on (1, 0)).
  {"op": "place_via", "x": X, "y": Y}
  {"op": "set_port", "x": X, "y": Y, "port": PORT}
      PORT: {"kind": "input" | "output" | "clock" | "power_high",
             "label": TEXT,
             "initial_state": true | false      (optional, default false),
             "clock_period_ticks": TICKS        (optional, default 16)}
  {"op": "remove_port", "x": X, "y": Y}
  {"op": "erase_layer", "x": X, "y": Y, "target": TARGET, "kind": KIND}
      TARGET "metal" (the metal and its bridge), "metal_bridge" or "via":
        no "kind" key.
      TARGET "silicon": KIND "n" or "p".
      TARGET "port": KIND "input", "output", "clock" or "power_high"; only a
        port of that kind is removed.
  {"op": "move_cells", "cells": [[X, Y], ...], "dx": DX, "dy": DY}
  {"op": "duplicate_cells", "cells": [[X, Y], ...], "dx": DX, "dy": DY}
  {"op": "delete_cells", "cells": [[X, Y], ...]}
  {"op": "rotate_cells", "cells": [[X, Y], ...], "turn": "clockwise" | "anticlockwise"}
      A quarter turn of the cells inside their bounding box, whose lowest
      corner stays put.
  {"op": "mirror_cells", "cells": [[X, Y], ...]}
      The cells mirrored left to right inside their bounding box.
  {"op": "paste_board", "board": BOARD, "dx": DX, "dy": DY}
      BOARD: a board file's document ({"version": 1, "cells": [...]}); its
      cells are placed at the offset, none of them on an occupied cell. A
      pasted port whose label is taken gets the next label of its kind.
  X, Y, DX and DY are signed 32-bit integers, TICKS an unsigned 32-bit integer.
  Example: [{"op": "paint_metal", "steps": [
              {"x": 0, "y": 5, "connections": ["east"]},
              {"x": 1, "y": 5, "connections": ["west"]}]},
            {"op": "set_port", "x": 0, "y": 5,
             "port": {"kind": "input", "label": "EN"}}]

Exit status:
  0  success
  1  the board file is not a valid board (the reader's message is printed),
     or the edit batch was refused
  2  usage error, unreadable file, malformed edit objects (the message
     names the element and key, e.g. edits[1].steps[0].x), a --toggle of a
     cell without an input or clock port, an unwritable --vcd FILE, or a
     SOURCE_DATE_EPOCH that is not a whole number
  test:
  0  every row holds
  1  a row does not hold (its tick, port, expected and actual level)
  2  usage error, an unreadable or invalid board, a malformed table (with
     its line number), a label that names no port or several, an input
     column that names no input port, or an unwritable --vcd FILE
  lesson check and lesson run:
  0  the script compiles and can start; run: the lesson finished (its
     dialogue ended, or it stopped)
  1  FILE cannot be read, the script does not compile or cannot start, or
     (run) the lesson failed while running: its warning, then
     {"prompt":"finished"}
  2  usage error, an unreadable STEPS file, or an unknown step (reported
     when it is reached; what came before stays printed)
  3  run: the steps ran out before the lesson finished
  layout and synth:
  0  the board was written
  1  the design is refused: a netlist error (FILE:LINE: what is wrong), an
     unsupported cell type, a synthesis error or time-out, a --clock or --on
     naming no input, or a --check that found a difference
  2  usage error, an unreadable file, an unwritable -o BOARD, or no yosys
  host:
  0  the answer is "ok" (status: its JSON object)
  1  another answer, an unreadable lesson, or no running Kelvari
  2  usage error
)";

// The commands return plain int, because the value goes on as the exit status; each named status
// passes through this one cast.
int code(ExitCode exit_code) { return static_cast<int>(exit_code); }

// Returns the status as well as printing, so a command can report a bad argument and leave in one
// return statement. The problem comes first and the whole usage text after it, both on err, which
// leaves out free of anything but results.
int usage_error(std::ostream& err, const std::string& problem) {
  err << "kelvari-cli: " << problem << "\n" << kUsage;
  return code(ExitCode::Usage);
}

// Prints a command's whole result with one line break after it, so the text passed in should not
// end with its own. A failed write gives status 2, the same as an unreadable file, and not 0 with
// a cut-off board.
int print_text(std::ostream& out, std::ostream& err, std::string_view text) {
  out << text << '\n';
  // A stream may hold the text in its buffer, where a full disk goes unnoticed. Flushing forces
  // the write now, so the test below sees the failure before a status is returned.
  out.flush();
  if (!out) {
    err << "cannot write standard output\n";
    return code(ExitCode::Usage);
  }
  return code(ExitCode::Success);
}

// FILE ("-": standard input) read whole, no larger than a board file may be; absent once
// the problem is written to `err`.
std::optional<std::string> read_or_report(const std::string& path, std::istream& in, std::ostream& err) {
  // No limit is passed, so the default for board files applies, to the EDITS file of apply as
  // well. A path of "-" uses up the standard input, so it can serve only one file per run.
  auto text = read_input(path, in);
  if (text) return std::move(*text);
  err << read_input_error_text(path, text.error()) << '\n';
  return std::nullopt;
}

// The board a board file's text holds; absent once the problem is written to `err`.
std::optional<Board> board_or_report(std::string_view text, std::ostream& err) {
  auto board = sim_core::board::from_json(text);
  if (board) return std::move(*board);
  // The reader's message may run over several lines; one_line folds it so that the report stays a
  // single line for scripts that read err.
  err << one_line(board.error().message()) << '\n';
  return std::nullopt;
}

// The built-in board is printed as its stored JSON text, without a pass through from_json and
// to_json as normalize would make. Any argument is an error and is not silently dropped.
int run_default_board(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty()) return usage_error(err, "default-board takes no arguments");
  return print_text(out, err, runtime::default_board_json());
}

// The normal form comes from reading the text into a Board and writing that Board out again, so
// layout and key order of the input do not survive. A file that cannot be read gives status 2 and
// one that is read but holds no valid board gives 1, which lets a script tell the two apart.
int run_normalize(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return usage_error(err, "normalize takes one FILE");
  const auto text = read_or_report(args[0], in, err);
  if (!text) return code(ExitCode::Usage);
  const auto board = board_or_report(*text, err);
  if (!board) return code(ExitCode::Refused);
  return print_text(out, err, sim_core::board::to_json(*board));
}

int run_apply(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return usage_error(err, "apply takes BOARD and EDITS");
  // Standard input can be read to its end only once; the second read would find nothing and the
  // error would then blame the wrong document.
  if (args[0] == "-" && args[1] == "-") {
    return usage_error(err, "BOARD and EDITS cannot both be standard input");
  }
  const auto board_text = read_or_report(args[0], in, err);
  if (!board_text) return code(ExitCode::Usage);
  const auto edits_text = read_or_report(args[1], in, err);
  if (!edits_text) return code(ExitCode::Usage);
  // The edits are parsed before the board, so when both texts are bad the edits are reported, with
  // status 2, and the board's fault does not show until they are mended. Both files have been read
  // by then, so an unreadable one is reported ahead of either.
  auto batch = parse_edit_objects(*edits_text);
  if (!batch) {
    err << one_line(batch.error()) << '\n';
    return code(ExitCode::Usage);
  }
  const auto board = board_or_report(*board_text, err);
  if (!board) return code(ExitCode::Refused);
  // The batch works on its own copy, and printing waits until it has succeeded as a whole. A
  // refusal at the third of five edits therefore leaves out empty, with the refusal on err and
  // status 1.
  auto edited = apply_edit_batch(*board, *batch);
  if (!edited) {
    err << edited.error().debug_string() << '\n';
    return code(ExitCode::Refused);
  }
  return print_text(out, err, sim_core::board::to_json(*edited));
}

std::optional<uint64_t> parse_cell_count(const std::string& text) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be a number within the limit. "1e6" stops at the e, "-1" fails because an
  // unsigned value takes no minus sign, and "100000001" is one over the limit, so all three come
  // back empty. "0" and "100000000" are accepted.
  if (text.empty() || error != std::errc{} || stop != end || value > kMaxGeneratedCells) return std::nullopt;
  return value;
}

// The options may come in either order, but each only once. A repeated option fails the "not yet
// given" half of its condition and falls through to the unexpected-argument error.
int run_generate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<uint64_t> cells;
  bool oscillators = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--oscillators" && !oscillators) {
      oscillators = true;
    } else if (args[i] == "--cells" && !cells) {
      // Tests that a value follows before the index moves on to it; without this, "generate
      // --cells" would read past the end of args.
      if (i + 1 == args.size()) return usage_error(err, "--cells needs a number");
      // Takes the next argument whatever it looks like, so "--cells --oscillators" is refused as a
      // bad number. The increment also makes args[i] in the message below the value and not the
      // option.
      cells = parse_cell_count(args[++i]);
      if (!cells) {
        return usage_error(err, "--cells takes a whole number from 0 to " + std::to_string(kMaxGeneratedCells) +
                                    ", not \"" + args[i] + "\"");
      }
    } else {
      return usage_error(err, "unexpected argument \"" + args[i] + "\" for generate");
    }
  }
  // An empty optional means the option was never given, which differs from a given count of 0;
  // that one is allowed.
  if (!cells) return usage_error(err, "generate needs --cells N");
  // The cast cannot lose anything: the count is at most 100000000, which fits even a 32-bit
  // size_t.
  const Board board = sim_core::board::generate_board({static_cast<size_t>(*cells), oscillators});
  return print_text(out, err, sim_core::board::to_json(board));
}

// Reads and checks the board here and leaves the run to run_simulate. The arguments are parsed
// before anything is read, so a mistyped option is reported without waiting for a board on
// standard input. The board is moved on, as nothing here needs it afterwards.
int run_simulate_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                         const platform::EnvLookup& env) {
  auto parsed = parse_simulate_args(args);
  if (!parsed) return usage_error(err, parsed.error());
  const auto text = read_or_report(parsed->board_path, in, err);
  if (!text) return code(ExitCode::Usage);
  auto board = board_or_report(*text, err);
  if (!board) return code(ExitCode::Refused);
  return run_simulate(*parsed, std::move(*board), out, err, env);
}

int run_test_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                     const platform::EnvLookup& env) {
  auto parsed = parse_test_args(args);
  if (!parsed) return usage_error(err, parsed.error());
  const auto board_text = read_or_report(parsed->board_path, in, err);
  if (!board_text) return code(ExitCode::Usage);
  // Calls read_input directly and not through read_or_report, because a table has its own size
  // limit, 4 MiB, and its own message when it is too large.
  auto vectors_text = read_input(parsed->vectors_path, in, kMaxVectorsBytes);
  // This case has to be picked out before the general one below, which would take it too and would
  // report it in the usual "cannot read" form, without naming the limit for tables.
  if (!vectors_text && vectors_text.error().kind == platform::FileReadError::Kind::TooLarge) {
    err << parsed->vectors_path << ": a vectors table may hold at most " << kMaxVectorsBytes << " bytes\n";
    return code(ExitCode::Usage);
  }
  if (!vectors_text) {
    err << read_input_error_text(parsed->vectors_path, vectors_text.error()) << '\n';
    return code(ExitCode::Usage);
  }
  auto board = board_or_report(*board_text, err);
  // An invalid board gives status 2 here, while normalize, apply and simulate give 1. For this
  // command 1 is kept for a row that does not hold, so a script can tell a failing design from a
  // broken input file.
  if (!board) return code(ExitCode::Usage);
  auto table = parse_vectors(*vectors_text);
  if (!table) {
    // The line number is counted from 1 in the table's text, so it can be looked up in an editor
    // as it stands. Columns whose labels match no port are not found at this point, since parsing
    // sees only the text; run_vectors_test checks them against the board.
    err << "vectors line " << table.error().line << ": " << table.error().message << '\n';
    return code(ExitCode::Usage);
  }
  return run_vectors_test(*parsed, std::move(*board), *table, out, err, env);
}

}  // namespace

// Works on its own copy and swaps each break for a space, one for one, so the length stays the
// same and a "\r\n" pair leaves two spaces. Other control characters pass through.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// The view points at a constant that lives as long as the program, so callers may keep it without
// copying.
std::string_view usage_text() { return kUsage; }

std::string_view help_text() { return kHelp; }

// Runs with the real process environment. The overload below takes the lookup as an argument, so a
// caller can supply variables such as SOURCE_DATE_EPOCH without setting them for the process.
int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  return run_cli(args, in, out, err, platform::process_environment());
}

int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
            const platform::EnvLookup& env) {
  // This must come before args.front(), which is undefined on an empty vector. The first element
  // is taken as the command, so the caller has to leave the program's own name out of args.
  if (args.empty()) return usage_error(err, "missing command");
  const std::string& command = args.front();
  // Holds the arguments after the command, and is empty when there are none. Each command
  // therefore counts from its own first argument: args[0] in run_apply is BOARD, not "apply".
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "help" || command == "--help" || command == "-h") {
    if (!rest.empty()) return usage_error(err, "help takes no arguments");
    // The text already ends with a line break, so it is written directly; print_text would add a
    // second one.
    out << kHelp;
    return code(ExitCode::Success);
  }
  // Names are compared whole and case counts, so "Simulate" or "sim" ends at the unknown-command
  // error. What a command is passed shows what it can depend on: default-board, generate, synth
  // and host are not given the standard input, and only simulate, test, synth and host are given
  // the environment lookup.
  if (command == "default-board") return run_default_board(rest, out, err);
  if (command == "normalize") return run_normalize(rest, in, out, err);
  if (command == "apply") return run_apply(rest, in, out, err);
  if (command == "generate") return run_generate(rest, out, err);
  if (command == "simulate") return run_simulate_command(rest, in, out, err, env);
  if (command == "test") return run_test_command(rest, in, out, err, env);
  if (command == "lesson") return run_lesson(rest, in, out, err);
  if (command == "layout") return run_layout(rest, in, out, err);
  if (command == "synth") return run_synth(rest, out, err, env);
  // The course directory is looked up only once host has been asked for, so the other commands do
  // not depend on an installed course.
  if (command == "host") return run_host(rest, out, err, env, lessons::installed_course_directory());
  return usage_error(err, "unknown command \"" + command + "\"");
}

}  // namespace sim_shell::cli
