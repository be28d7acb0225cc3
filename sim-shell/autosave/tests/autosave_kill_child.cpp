// Saves boards through the autosave store in an endless loop until it is killed. Each
// board carries its generation number in a port label; after every completed save the
// generation is written to standard output, one line each ("ready" comes first, once
// the board is built).
//
// usage: autosave-kill-child PRIMARY FIRST_GENERATION CELLS

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim_core/board/generate.h"
#include "sim_core/board/json.h"
#include "sim_shell/platform/autosave_store.h"
#include "sim_shell/runtime/autosave.h"

namespace {

// Where the generation label lives: outside the generated tiles, which start at the origin.
constexpr sim_core::board::Cell kGenerationCell{-7, -7};

bool report(std::string_view line) {
  const std::string text = std::string(line) + "\n";
  // One short write: a pipe delivers it whole or not at all.
  return ::write(STDOUT_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: autosave-kill-child PRIMARY FIRST_GENERATION CELLS\n");
    return 2;
  }
  const std::filesystem::path primary = argv[1];
  unsigned long long generation = std::strtoull(argv[2], nullptr, 10);
  sim_core::board::Board board = sim_core::board::generate_board({std::strtoull(argv[3], nullptr, 10), false});
  // As the program does at start: a primary that reads back whole may become the backup.
  (void)sim_shell::runtime::restore_board_from_store(primary);
  if (!report("ready")) return 2;
  for (;; ++generation) {
    const auto labelled = board.set_port(
        kGenerationCell, sim_core::board::Port{sim_core::board::PortKind::Input, "gen-" + std::to_string(generation)});
    if (!labelled) {
      std::fprintf(stderr, "generation label refused\n");
      return 2;
    }
    const sim_shell::platform::WriteResult saved =
        sim_shell::platform::save_board_autosave(primary, sim_core::board::to_json(board));
    if (!saved) {
      std::fprintf(stderr, "save %llu failed: %s\n", generation, saved.error().c_str());
      return 3;
    }
    if (!report(std::to_string(generation))) return 2;
  }
}
