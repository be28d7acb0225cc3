// Kills a process that keeps saving boards (autosave-kill-child) at random moments and
// checks after every kill that the files on disk still hold a board that was saved
// last, or the one being saved at the moment of the kill, and that a restore finds it
// in the primary file without falling back.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.h"
#include "sim_core/board/json.h"
#include "sim_shell/platform/autosave_store.h"
#include "sim_shell/runtime/autosave.h"

extern char** environ;

namespace sim_shell::platform {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::read_file;
using testing::ScratchDir;

constexpr int kKills = 240;
constexpr int kMaxDelayMicroseconds = 30'000;
// About 20 KB of board text per save.
constexpr int kBoardCells = 150;
constexpr sim_core::board::Cell kGenerationCell{-7, -7};

struct FileState {
  bool exists = false;
  std::optional<uint64_t> generation;  // absent when the file does not parse
};

std::optional<uint64_t> generation_of(const sim_core::board::Board& board) {
  const auto* cell = board.get(kGenerationCell);
  if (cell == nullptr || !cell->port || cell->port->label.rfind("gen-", 0) != 0) return std::nullopt;
  return std::stoull(cell->port->label.substr(4));
}

FileState inspect(const fs::path& path) {
  FileState state;
  state.exists = fs::exists(fs::symlink_status(path));
  if (const std::optional<std::string> text = read_file(path)) {
    if (auto board = sim_core::board::from_json(*text)) state.generation = generation_of(*board);
  }
  return state;
}

struct ChildRun {
  bool killed = false;
  std::string status;
  std::vector<uint64_t> completed;  // generations the child reported saved
};

// Starts the child, waits until it is saving, lets it run for `delay`, kills it and
// collects what it reported.
ChildRun run_and_kill(const fs::path& primary, uint64_t first_generation, std::chrono::microseconds delay) {
  ChildRun run;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    run.status = "pipe failed";
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  const std::string first = std::to_string(first_generation);
  const std::string cells = std::to_string(kBoardCells);
  std::string program = KELVARI_AUTOSAVE_KILL_CHILD;
  std::string primary_text = primary.string();
  char* argv[] = {program.data(), primary_text.data(), const_cast<char*>(first.c_str()),
                  const_cast<char*>(cells.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    run.status = "spawn failed";
    return run;
  }

  std::string output;
  char buffer[4096];
  auto read_some = [&] {
    ssize_t got = -1;
    do {
      got = ::read(pipe_fds[0], buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got > 0) output.append(buffer, static_cast<size_t>(got));
    return got > 0;
  };
  while (output.find('\n') == std::string::npos && read_some()) {}
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {}
  while (read_some()) {}
  ::close(pipe_fds[0]);

  run.killed = WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGKILL;
  if (!run.killed) run.status = "child ended on its own, wait status " + std::to_string(wait_status);
  std::istringstream lines(output);
  std::string line;
  std::getline(lines, line);
  if (line != "ready") run.status += " (no ready line)";
  while (std::getline(lines, line)) {
    if (!line.empty()) run.completed.push_back(std::stoull(line));
  }
  return run;
}

TEST(AutosaveKill, EveryKillLeavesTheLastOrTheInterruptedSave) {
  ScratchDir dir;
  const fs::path primary = dir / "kelvari/board-autosave.json";
  const fs::path backup = autosave_backup_path(primary);

  const uint64_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> delay_us(0, kMaxDelayMicroseconds);

  std::optional<uint64_t> on_disk;  // generation in the primary before the next child
  int kills = 0;
  uint64_t saves = 0;
  int kills_before_any_save = 0;
  int kills_after_unreported_rename = 0;
  int damaged_backups = 0;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const uint64_t first = on_disk ? *on_disk + 1 : 1;
    const ChildRun run = run_and_kill(primary, first, std::chrono::microseconds(delay_us(random)));
    ASSERT_TRUE(run.killed) << run.status;
    ++kills;
    saves += run.completed.size();
    for (size_t i = 0; i < run.completed.size(); ++i) ASSERT_EQ(run.completed[i], first + i);
    if (run.completed.empty()) ++kills_before_any_save;

    // The last save the child confirmed; the one after it may have reached its rename.
    const std::optional<uint64_t> last = run.completed.empty() ? on_disk : run.completed.back();
    const FileState primary_state = inspect(primary);
    const FileState backup_state = inspect(backup);
    if (last) {
      ASSERT_TRUE(primary_state.generation) << "primary damaged or missing after generation " << *last;
      ASSERT_TRUE(*primary_state.generation == *last || *primary_state.generation == *last + 1)
          << "primary holds " << *primary_state.generation << ", last completed " << *last;
    } else if (primary_state.exists) {
      ASSERT_EQ(primary_state.generation, std::optional<uint64_t>(1));
    }
    const std::optional<uint64_t> found = primary_state.generation;
    if (found && last && *found == *last + 1) ++kills_after_unreported_rename;

    // The backup, when whole, is the primary as it was before the latest save began.
    if (backup_state.generation) {
      ASSERT_TRUE(found);
      ASSERT_TRUE(*backup_state.generation + 1 == *found || *backup_state.generation == *found)
          << "backup holds " << *backup_state.generation << ", primary " << *found;
    } else if (backup_state.exists) {
      ++damaged_backups;  // cut off while copying; the primary was whole
    }

    LogCapture log;
    const std::optional<sim_core::board::Board> restored = runtime::restore_board_from_store(primary);
    ASSERT_EQ(restored ? generation_of(*restored) : std::nullopt, found);
    for (const std::string& line : log.lines) EXPECT_EQ(line.rfind("WARN", 0), std::string::npos) << line;
    on_disk = found;
  }
  std::cout << "autosave kill test: " << kills << " kills, " << saves << " completed saves, " << kills_before_any_save
            << " kills before the child's first save, " << kills_after_unreported_rename
            << " kills between a rename and its report, " << damaged_backups << " kills leaving a cut-off backup\n";
}

}  // namespace
}  // namespace sim_shell::platform
