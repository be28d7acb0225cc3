#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/expected.h"
#include "sim_shell/platform/environment.h"

// `kelvari-cli test BOARD VECTORS`: a board checked against a table of ticks. Each row
// names a tick T, the levels to give the input ports and the levels the output ports
// must show at T:
//   # tick  A B | OUT
//   0       1 0 | 1
//   13      1 1 | 0
namespace sim_shell::cli {

// A table larger than this is refused rather than read: a few hundred thousand rows.
inline constexpr size_t kMaxVectorsBytes = size_t{4} << 20;

enum class ExpectedLevel : uint8_t { Low = 0, High = 1, DontCare = 2 };

struct VectorRow {
  uint32_t line = 0;  // from 1
  uint32_t tick = 0;
  std::vector<uint8_t> inputs;  // 0 or 1, one per input column
  std::vector<ExpectedLevel> outputs;
};

struct VectorTable {
  uint32_t header_line = 0;
  std::vector<std::string> inputs;   // port labels before "|"
  std::vector<std::string> outputs;  // port labels after it
  std::vector<VectorRow> rows;       // ticks strictly increasing
};

// A malformed table: the line it was found on (from 1) and what is wrong there.
struct TableError {
  uint32_t line = 0;
  std::string message;
};

// Reads a table. The header is the first line whose first word is "tick" (after an
// optional "#"); lines before it must be blank or comments. After it, blank lines and
// lines starting with "#" are skipped, and "#" ends a row early. Levels are 0 or 1; an
// output may also be X (either case): any level holds.
sim_core::Expected<VectorTable, TableError> parse_vectors(std::string_view text);

class BoardRun;

// What running a table against a board found.
struct VectorsVerdict {
  enum class Kind : uint8_t {
    Pass = 0,      // every row held
    Mismatch = 1,  // a row did not hold
    BadTable = 2,  // a column names no port, several, or an input column a non-input
    TooLong = 3,   // a row lies beyond the run's tick limit
  };
  Kind kind = Kind::Pass;
  // Mismatch: "tick 34: Q expected 1, got 0"; BadTable and TooLong: what is wrong.
  std::string message;
  uint32_t line = 0;       // the failing row's line, or the header's for BadTable
  uint64_t last_tick = 0;  // the tick the run ended on
  // The most ticks a checked output took, after a row's inputs changed, to show the
  // level it held at the next row: how fast the design answers.
  uint64_t slowest_response = 0;

  bool passed() const { return kind == Kind::Pass; }
};

// Runs `board` as `simulate` does and checks every row at its tick: first the outputs
// against the levels of that tick's record, then the inputs are set for the next tick,
// clicking an input port only when its level must change. Rows after `max_ticks` are
// not run (TooLong). `on_tick` sees the run at its start and after every tick.
VectorsVerdict check_vectors(sim_core::board::Board board, const VectorTable& table, uint64_t max_ticks,
                             const std::function<void(const BoardRun&)>& on_tick = {});

struct TestArgs {
  std::string board_path;
  std::string vectors_path;
  std::optional<std::string> vcd_path;
};

// Reads the arguments after "test"; the failure is the problem to show above the usage.
sim_core::Expected<TestArgs, std::string> parse_test_args(const std::vector<std::string>& args);

// `check_vectors` with the tool's words and exit statuses. Returns 0 when every row
// holds (one summary line), 1 at the first mismatch (its tick, port, expected and actual
// level) and 2 when a column's label names no port, or more than one, or an input column
// names a port that is not an input. With a dump path the run up to the end, or up to
// the failing tick, is also written as a Value Change Dump.
int run_vectors_test(const TestArgs& args, sim_core::board::Board board, const VectorTable& table, std::ostream& out,
                     std::ostream& err, const platform::EnvLookup& env);

}  // namespace sim_shell::cli
