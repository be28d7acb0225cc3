/*
 * Turns Verilog sources into a netlist by running Yosys and reading back the JSON it writes.
 * `synthesize` first settles all that can fail cheaply (top name, program, source files), then
 * makes the scratch directory, spawns the child, polls it until it exits or the deadline passes,
 * and reads the results. The scratch directory holds both log and netlist and is deleted when
 * `synthesize` returns, so both are read into strings before that. Each failure comes back as a
 * SynthFailure whose kind separates a missing program, an I/O problem and a refused design.
 */
#include "sim_shell/synth/yosys_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "sim_netlist/readers.h"
#include "sim_shell/platform/program_search.h"

// POSIX leaves this declaration to the program; passing it to posix_spawn gives the child the same
// environment.
extern char** environ;

namespace sim_shell::synth {
namespace {

namespace fs = std::filesystem;
using Failure = SynthFailure;

// A relative name: Yosys writes it into its working directory, which is the scratch directory, and
// `synthesize` reads it from there.
constexpr const char* kNetlistFile = "design.json";
constexpr const char* kLogFile = "yosys.log";
// The log lines shown when Yosys fails without an ERROR line of its own.
constexpr size_t kTailLines = 8;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

sim_core::Unexpected<Failure> fail(Failure::Kind kind, std::string message) {
  return sim_core::Unexpected{Failure{kind, std::move(message)}};
}

// A private directory that goes, with everything in it, when the run ends.
class ScratchDirectory {
 public:
  static std::optional<ScratchDirectory> make(const platform::EnvLookup& env) {
    std::string base = env("TMPDIR").value_or("/tmp");
    if (base.empty()) base = "/tmp";
    std::string pattern = (fs::path(base) / "kelvari-synth-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and it creates
    // the directory with access for its owner only.
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return ScratchDirectory(pattern);
  }
  // The source's path is cleared explicitly, since a moved-from path has no guaranteed value and
  // its destructor could otherwise delete the directory the new owner is using.
  ScratchDirectory(ScratchDirectory&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(ScratchDirectory&&) = delete;
  ~ScratchDirectory() {
    if (path_.empty()) return;
    std::error_code ignored;
    // The error_code overload keeps file system errors from being thrown out of a destructor; a
    // directory that cannot be removed stays behind silently.
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  explicit ScratchDirectory(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

// The variable takes precedence, with an empty value counting as unset. A bare name is looked up
// on PATH, while a value with a slash is taken as a path. If a set value leads to no program the
// result is empty, with no fallback to plain `yosys`.
std::optional<fs::path> find_yosys(const platform::EnvLookup& env) {
  if (const auto named = env(kYosysVariable); named && !named->empty()) {
    if (named->find('/') == std::string::npos) {
      return platform::find_program_on_path(*named, env("PATH").value_or(""));
    }
    if (platform::is_executable_file(*named)) return fs::path(*named);
    return std::nullopt;
  }
  return platform::find_program_on_path("yosys", env("PATH").value_or(""));
}

// Returns at most `limit` bytes from the start of the file. A file that cannot be opened gives an
// empty string, because gcount() is then 0.
std::string read_small(const fs::path& path, size_t limit) {
  std::ifstream file(path, std::ios::binary);
  std::string text(limit, '\0');
  file.read(text.data(), static_cast<std::streamsize>(limit));
  text.resize(static_cast<size_t>(file.gcount()));
  return text;
}

// Yosys's own ERROR lines, else the end of its log.
std::string error_lines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("ERROR:") != std::string::npos) {
      out += (out.empty() ? "" : "\n") + lines[i];
    }
  }
  if (!out.empty()) return out;
  // With 20 lines this starts at index 12, showing the last 8. With 5 lines it starts at 0; the
  // comparison keeps the unsigned subtraction from wrapping.
  for (size_t i = lines.size() > kTailLines ? lines.size() - kTailLines : 0; i < lines.size(); ++i) {
    out += (out.empty() ? "" : "\n") + lines[i];
  }
  return out.empty() ? std::string("yosys failed without a message") : out;
}

}  // namespace

// In a Yosys script, spaces and semicolons separate words and commands, so neither may appear in
// the name. `cpu_top$1` passes; `1cpu`, `a;b` and names over 256 characters do not.
bool valid_top_name(const std::string& top) {
  if (top.empty() || top.size() > 256) return false;
  // The cast matters: isalpha and isalnum are undefined for negative values, which a plain char
  // can hold.
  if (!std::isalpha(static_cast<unsigned char>(top[0])) && top[0] != '_') return false;
  for (char c : top) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') return false;
  }
  return true;
}

std::string synth_script(const std::string& top) {
  // The name is inserted without quoting, so a caller must have checked it with valid_top_name
  // first, as `synthesize` does.
  const std::string choose = top.empty() ? "-auto-top" : "-top " + top;
  // `setundef -zero` ties undefined bits to 0. `check -assert` stands before write_json, so a
  // design with problems ends the run with an error before a netlist is written.
  return "hierarchy -check " + choose + "; synth -flatten " + choose +
         "; dfflegalize -cell $_DFF_P_ 01 -cell $_DFF_N_ 01 -cell $_DLATCH_P_ 01 -cell $_DLATCH_N_ 01"
         "; abc -g AND,NAND,OR,NOR,XOR,XNOR,ANDNOT,ORNOT,MUX,AOI3,OAI3,AOI4,OAI4"
         "; opt_clean; setundef -zero; opt_clean; check -assert; write_json " +
         std::string(kNetlistFile);
}

sim_core::Expected<sim_netlist::Netlist, SynthFailure> synthesize(const SynthRequest& request,
                                                                  const platform::EnvLookup& env) {
  if (!request.top.empty() && !valid_top_name(request.top)) {
    return fail(Failure::Kind::Io, "--top must be a plain module name, not \"" + request.top + "\"");
  }
  const std::optional<fs::path> yosys = find_yosys(env);
  if (!yosys) return fail(Failure::Kind::NotFound, std::string(kYosysNotFound));
  std::vector<std::string> sources;
  for (const fs::path& source : request.sources) {
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    if (error || !fs::is_regular_file(status)) {
      return fail(Failure::Kind::Io, "cannot read " + source.string() + ": " +
                                         (error ? error.message() : std::string("not a regular file")));
    }
    // The child runs in the scratch directory, where a relative path such as `src/top.v` would not
    // be found. The leading slash also keeps a file named `-x.v` from being read as an option.
    sources.push_back(fs::absolute(source).lexically_normal().string());
  }
  std::optional<ScratchDirectory> scratch = ScratchDirectory::make(env);
  if (!scratch)
    return fail(Failure::Kind::Io, std::string("cannot make a temporary directory: ") + std::strerror(errno));

  std::vector<std::string> args{yosys->string(), "-q", "-p", synth_script(request.top)};
  args.insert(args.end(), sources.begin(), sources.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in `args`, which must therefore stay unchanged until the
  // spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string log_path = (scratch->path() / kLogFile).string();
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  // The child carries out the file actions in the order they are added: standard output must be
  // open on the log before standard error is made a duplicate of it. The chain stops at the first
  // step that fails.
  bool prepared = ::posix_spawn_file_actions_addchdir_np(&actions, scratch->path().c_str()) == 0 &&
                  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
                  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(),
                                                     O_WRONLY | O_CREAT | O_TRUNC, 0600) == 0 &&
                  ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO) == 0 &&
                  // Its own process group, so the time limit ends whatever it started.
                  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) == 0 &&
                  ::posix_spawnattr_setpgroup(&attributes, 0) == 0;
  pid_t child = -1;
  int spawn_error = 0;
  // posix_spawn does not search PATH, so argv[0] has to be the path find_yosys resolved.
  if (prepared) spawn_error = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (!prepared || spawn_error != 0) {
    return fail(Failure::Kind::Io,
                "cannot run " + yosys->string() + ": " + std::strerror(spawn_error ? spawn_error : errno));
  }

  // A steady clock, so a change of the system time neither shortens nor extends the limit.
  const auto deadline = std::chrono::steady_clock::now() + request.timeout;
  int status = 0;
  bool timed_out = false;
  while (true) {
    // WNOHANG makes this return 0 while the child is running, which leaves the loop free to watch
    // the deadline between sleeps.
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return fail(Failure::Kind::Io, std::string("lost yosys: ") + std::strerror(errno));
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-child, SIGKILL);
      // SIGKILL cannot be caught, so a blocking wait is enough here. It reaps the child, which
      // would otherwise remain as a zombie, and starts again if a signal interrupts it.
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
      timed_out = true;
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  if (!timed_out) ::kill(-child, SIGKILL);  // anything it left behind in its group
  if (timed_out) {
    return fail(Failure::Kind::Refused, "yosys took longer than " + std::to_string(request.timeout.count()) +
                                            " s and was stopped (--timeout S allows more)");
  }
  const std::string log = read_small(log_path, 1 << 20);
  // A child ended by a signal counts as failed too; WEXITSTATUS has a meaning only if WIFEXITED is
  // true.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(Failure::Kind::Refused, error_lines(log));

  // One byte more than the limit, so an oversized file arrives longer than kMaxNetlistBytes
  // instead of being cut to a length that looks acceptable.
  const std::string netlist_text = read_small(scratch->path() / kNetlistFile, sim_netlist::kMaxNetlistBytes + 1);
  // A single source lends its file name, as in `alu.v (synthesised)`; several share a general
  // label.
  const std::string source = request.sources.size() == 1
                                 ? request.sources.front().filename().string() + " (synthesised)"
                                 : std::string("the synthesised design");
  auto netlist = sim_netlist::read_yosys_json(netlist_text, source, request.top);
  if (!netlist) return fail(Failure::Kind::Refused, netlist.error().message);
  return std::move(*netlist);
}

}  // namespace sim_shell::synth
