/*
 * Parses the options of the layout and synth commands and, for layout, reads a netlist, lays it
 * out as a board and writes that board as JSON. run_layout settles the arguments, the format and
 * the input in that order, then hands the netlist to lay_out_and_write, which does not depend on
 * where it came from. Statistics and errors go to the error stream, which leaves the output stream
 * to the board. Trouble with arguments or files returns Usage; a netlist that cannot be parsed,
 * laid out or checked returns Refused.
 */
#include "sim_shell/cli/layout.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim_core/board/json.h"
#include "sim_netlist/check.h"
#include "sim_shell/cli/cli.h"
#include "sim_shell/cli/read_input.h"

namespace sim_shell::cli {
namespace {

// The random vectors of --check are the same on every run, so a failure can be repeated.
constexpr uint64_t kCheckSeed = 1;
constexpr size_t kMaxCheckVectors = 1'000'000;
constexpr uint32_t kMaxClockPeriod = 1'000'000;

// Takes the whole text or nothing: an empty text, "12x", " 12" and "+12" all fail, as does a
// number above `max` or too large for T. With the unsigned types used here "-1" fails too.
template <typename T>
std::optional<T> whole_number(const std::string& text, T max) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value > max) return std::nullopt;
  return value;
}

std::string format_list() {
  std::string list;
  for (const auto& f : sim_netlist::kNetlistFormats) list += (list.empty() ? "" : ", ") + std::string(f.name);
  return list;
}

}  // namespace

// The `synth` flag decides which options exist: --format only for layout, --timeout only for
// synth. In the wrong command they fall through to the unexpected option error.
sim_core::Expected<LayoutArgs, std::string> parse_layout_args(const std::vector<std::string>& args, bool synth) {
  LayoutArgs parsed;
  const std::string command = synth ? "synth" : "layout";
  bool output_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances i past the word it returns, so the loop does not read an option's value as a
    // source. Nothing is returned when the option is the last word.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 == args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--format" && !synth) {
      auto v = value();
      if (!v) return sim_core::Unexpected{"--format needs " + format_list()};
      parsed.format = sim_netlist::netlist_format_named(*v);
      if (!parsed.format) return sim_core::Unexpected{"--format takes " + format_list() + ", not \"" + *v + "\""};
    } else if (a == "--top") {
      auto v = value();
      if (!v || v->empty()) return sim_core::Unexpected{std::string("--top needs a module name")};
      parsed.top = *v;
    } else if (a == "--clock") {
      auto v = value();
      // Splitting at the last colon lets a port name contain colons: "a:b:5" gives port "a:b" and
      // period 5. A colon in first place would mean an empty name and is refused below.
      const size_t colon = v ? v->rfind(':') : std::string::npos;
      std::optional<uint32_t> period;
      if (colon != std::string::npos && colon > 0)
        period = whole_number<uint32_t>(v->substr(colon + 1), kMaxClockPeriod);
      if (!period || *period == 0) {
        return sim_core::Unexpected{"--clock takes PORT:PERIOD with PERIOD from 1 to " +
                                    std::to_string(kMaxClockPeriod) + " ticks per phase"};
      }
      parsed.options.clocks.push_back({v->substr(0, colon), *period});
    } else if (a == "--on") {
      auto v = value();
      if (!v || v->empty()) return sim_core::Unexpected{std::string("--on needs an input name")};
      parsed.options.on.push_back(*v);
    } else if (a == "--check") {
      auto v = value();
      std::optional<size_t> n;
      if (v) n = whole_number<size_t>(*v, kMaxCheckVectors);
      // Zero is accepted here, unlike in --clock and --timeout.
      if (!n)
        return sim_core::Unexpected{"--check takes a number of vectors up to " + std::to_string(kMaxCheckVectors)};
      parsed.check_vectors = *n;
    } else if (a == "--timeout" && synth) {
      auto v = value();
      std::optional<uint32_t> s;
      if (v) s = whole_number<uint32_t>(*v, 86'400);
      if (!s || *s == 0) return sim_core::Unexpected{std::string("--timeout takes whole seconds from 1 to 86400")};
      parsed.timeout_seconds = *s;
    } else if (a == "-o" && !output_given) {
      // Once the flag is set, a second -o ends in the unexpected option error, whereas a repeated
      // --top replaces the earlier name.
      auto v = value();
      if (!v || v->empty()) return sim_core::Unexpected{std::string("-o needs a file name")};
      parsed.output_path = *v;
      output_given = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return sim_core::Unexpected{"unexpected option \"" + a + "\" for " + command};
    } else {
      // A lone "-" gets here as well, because the branch above lets it pass as a source name.
      parsed.sources.push_back(a);
    }
  }
  if (parsed.sources.empty()) {
    return sim_core::Unexpected{synth ? std::string("synth needs DESIGN.v") : std::string("layout needs NETLIST")};
  }
  if (!synth && parsed.sources.size() > 1) return sim_core::Unexpected{std::string("layout takes one NETLIST")};
  return parsed;
}

int lay_out_and_write(const sim_netlist::Netlist& netlist, const LayoutArgs& args, std::ostream& out,
                      std::ostream& err) {
  const auto started = std::chrono::steady_clock::now();
  auto layout = sim_netlist::lay_out(netlist, args.options);
  if (!layout) {
    err << one_line(layout.error()) << '\n';
    return static_cast<int>(ExitCode::Refused);
  }
  // Measured with the steady clock, which changes to the system time do not disturb, and before
  // the check so that only the layout is timed.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  const sim_netlist::LayoutStats& s = layout->stats;
  err << "layout: " << s.gates << " gates, " << s.flip_flops << " flip-flops, " << s.transistors << " transistors, "
      << s.cells << " cells, " << s.width << " x " << s.height << ", " << static_cast<int64_t>(ms + 0.5) << " ms\n";
  // Tests whether a count was given, not its value, so --check 0 still calls the check. It runs
  // before any output, so a layout that differs from the gate model is not written.
  if (args.check_vectors) {
    const sim_netlist::CheckResult check = sim_netlist::check_layout(*layout, *args.check_vectors, kCheckSeed);
    if (check.difference) {
      err << "check failed at vector " << check.vectors << ", " << *check.difference << '\n';
      return static_cast<int>(ExitCode::Refused);
    }
    err << "check: " << check.vectors << " vectors, " << check.ticks << " ticks agree with the gate model\n";
  }
  const std::string text = sim_core::board::to_json(layout->board);
  if (args.output_path.empty()) {
    out << text << '\n';
    // Flushed before the test below because a failed write of buffered text may only show up at
    // the flush.
    out.flush();
    if (!out) {
      err << "cannot write standard output\n";
      return static_cast<int>(ExitCode::Usage);
    }
    return static_cast<int>(ExitCode::Success);
  }
  // Cleared so that the message below cannot report a leftover error from an earlier call.
  errno = 0;
  std::ofstream file(args.output_path, std::ios::binary | std::ios::trunc);
  if (file) file << text << '\n';
  // Closing writes out what is still buffered and can itself fail, so the stream is tested only
  // afterwards. That one test also covers a failed open.
  file.close();
  if (!file) {
    err << "cannot write " << args.output_path << ": " << (errno != 0 ? std::strerror(errno) : "write error") << '\n';
    return static_cast<int>(ExitCode::Usage);
  }
  return static_cast<int>(ExitCode::Success);
}

int run_layout(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  auto parsed = parse_layout_args(args, false);
  if (!parsed) {
    err << "kelvari-cli: " << parsed.error() << '\n' << usage_text();
    return static_cast<int>(ExitCode::Usage);
  }
  const std::string& path = parsed->sources.front();
  std::optional<sim_netlist::NetlistFormat> format = parsed->format;
  // An explicit --format wins; the file name is consulted only without one.
  if (!format) format = sim_netlist::netlist_format_for_path(path);
  if (!format) {
    err << path << ": cannot tell the netlist format from the name; give --format " << format_list() << '\n';
    return static_cast<int>(ExitCode::Usage);
  }
  auto text = read_input(path, in, sim_netlist::kMaxNetlistBytes);
  if (!text) {
    err << read_input_error_text(path, text.error()) << '\n';
    return static_cast<int>(ExitCode::Usage);
  }
  auto netlist = sim_netlist::read_netlist(*format, *text, path == "-" ? "<stdin>" : path, parsed->top);
  if (!netlist) {
    err << one_line(netlist.error().message) << '\n';
    return static_cast<int>(ExitCode::Refused);
  }
  return lay_out_and_write(*netlist, *parsed, out, err);
}

}  // namespace sim_shell::cli
