/*
 * Runs the synth command: parses its words, has synth::synthesize build a netlist from the sources
 * and passes that on to lay_out_and_write, whose status becomes the command's.
 */
#include "sim_shell/cli/synth.h"

#include "sim_shell/cli/cli.h"
#include "sim_shell/cli/layout.h"
#include "sim_shell/synth/yosys_run.h"

namespace sim_shell::cli {

int run_synth(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const platform::EnvLookup& env) {
  auto parsed = parse_layout_args(args, true);
  if (!parsed) {
    // Bad arguments bring the usage text along; a failed synthesis prints its message alone.
    err << "kelvari-cli: " << parsed.error() << '\n' << usage_text();
    return static_cast<int>(ExitCode::Usage);
  }
  synth::SynthRequest request;
  for (const std::string& source : parsed->sources) request.sources.emplace_back(source);
  request.top = parsed->top;
  if (parsed->timeout_seconds) request.timeout = std::chrono::seconds(static_cast<int64_t>(*parsed->timeout_seconds));
  auto netlist = synth::synthesize(request, env);
  if (!netlist) {
    err << netlist.error().message << '\n';
    // Just the Refused kind maps to ExitCode::Refused; other kinds of failure end as
    // ExitCode::Usage.
    return static_cast<int>(netlist.error().kind == synth::SynthFailure::Kind::Refused ? ExitCode::Refused
                                                                                       : ExitCode::Usage);
  }
  // The netlist names its top already; the layout must not look for it again.
  LayoutArgs layout = *parsed;
  return lay_out_and_write(*netlist, layout, out, err);
}

}  // namespace sim_shell::cli
