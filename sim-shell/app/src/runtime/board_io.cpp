/*
 * Moves boards between files and the program as JSON text, and converts Verilog and gate netlists
 * to boards on the way in. read_board_file picks the route: a design file is synthesised or parsed
 * into a netlist, laid out and serialised, while another file is read as it stands, under a size
 * cap. The spawn functions run this work as background tasks and wrap the result in a UserEvent.
 * Cancellation and failure travel as outcomes inside that result.
 */
#include "sim_shell/runtime/board_io.h"

#include <utility>

#include "sim_core/board/json.h"
#include "sim_netlist/layout.h"
#include "sim_netlist/readers.h"
#include "sim_shell/platform/atomic_json.h"
#include "sim_shell/platform/bounded_file.h"
#include "sim_shell/runtime/background_task.h"
#include "sim_shell/synth/yosys_run.h"

namespace sim_shell::runtime {

namespace dialogs = platform::file_dialog;
namespace ue = user_events;

dialogs::DialogRequest board_file_request() {
  return dialogs::DialogRequest{.filters = {dialogs::FileFilter{"JSON", {"json"}}}, .initial_name = std::nullopt};
}

dialogs::DialogRequest import_file_request() {
  dialogs::DialogRequest request = board_file_request();
  request.filters.push_back(
      dialogs::FileFilter{"Verilog design", {std::begin(kVerilogExtensions), std::end(kVerilogExtensions)}});
  std::vector<std::string> netlists;
  for (const auto& format : sim_netlist::kNetlistFormats) {
    // The Yosys JSON format is left out because .json already belongs to the board filter.
    // substr(1) drops the leading dot, since filters name extensions without it.
    if (format.format != sim_netlist::NetlistFormat::YosysJson) netlists.emplace_back(format.extension.substr(1));
  }
  request.filters.push_back(dialogs::FileFilter{"Gate netlist", std::move(netlists)});
  return request;
}

namespace {

// path.extension() includes the dot, so it is put in front of the bare extension here. The match
// is exact in case.
bool has_extension(const std::filesystem::path& path, std::string_view extension) {
  return path.extension().string() == "." + std::string(extension);
}

bool is_verilog(const std::filesystem::path& path) {
  for (const char* extension : kVerilogExtensions) {
    if (has_extension(path, extension)) return true;
  }
  return false;
}

// A gate netlist by its file name; a .json file is a board file.
std::optional<sim_netlist::NetlistFormat> netlist_format(const std::filesystem::path& path) {
  const auto format = sim_netlist::netlist_format_for_path(path.string());
  if (format == sim_netlist::NetlistFormat::YosysJson) return std::nullopt;
  return format;
}

ue::BoardImported failed(std::string reason) {
  return ue::BoardImported{ue::BoardImported::Outcome::Failed, std::move(reason), std::nullopt};
}

}  // namespace

bool is_design_file(const std::filesystem::path& path) { return is_verilog(path) || netlist_format(path).has_value(); }

// An input becomes a clock only when its label equals one of kClockInputNames exactly; it then
// gets the default period.
sim_netlist::LayoutOptions design_layout_options(const sim_netlist::Netlist& netlist) {
  sim_netlist::LayoutOptions options;
  for (const sim_netlist::PortBit& bit : netlist.inputs) {
    for (const char* name : kClockInputNames) {
      if (bit.label == name) options.clocks.push_back({bit.label, sim_core::board::kDefaultClockPeriodTicks});
    }
  }
  return options;
}

// Each branch either fills netlist or returns a failure, so the layout step has a value to work
// on.
ue::BoardImported read_design_file(const std::filesystem::path& path, const platform::EnvLookup& env) {
  std::optional<sim_netlist::Netlist> netlist;
  if (is_verilog(path)) {
    synth::SynthRequest request;
    request.sources.push_back(path);
    auto synthesised = synth::synthesize(request, env);
    if (!synthesised) return failed(synthesised.error().message);
    netlist = std::move(*synthesised);
  } else {
    auto text = platform::read_bounded_file(path, sim_netlist::kMaxNetlistBytes);
    if (!text) return failed(text.error().message(path));
    // The dereference needs a path that passed is_design_file: if it is not Verilog, it has a
    // netlist format.
    auto read = sim_netlist::read_netlist(*netlist_format(path), *text, path.string());
    if (!read) return failed(read.error().message);
    netlist = std::move(*read);
  }
  auto layout = sim_netlist::lay_out(*netlist, design_layout_options(*netlist));
  if (!layout) return failed(layout.error());
  // The board goes back to JSON so that a design reaches the receiver in the same form as a board
  // file.
  return ue::BoardImported{ue::BoardImported::Outcome::Loaded, sim_core::board::to_json(layout->board), std::nullopt};
}

ue::BoardImported import_board_file(dialogs::FileDialog& dialog, const DesignStarted& started) {
  const dialogs::DialogChoice chosen = dialog.open(import_file_request());
  if (!chosen) return ue::BoardImported{ue::BoardImported::Outcome::Cancelled, {}, std::nullopt};
  // Called after the choice but before the slow read, and only for designs. An empty callback is
  // allowed.
  if (started && is_design_file(*chosen)) started(*chosen);
  return read_board_file(*chosen);
}

namespace {

// The returned callback shares ownership of the proxy, so it can outlive the caller. Only the file
// name is sent, not the directory.
DesignStarted announce_through(std::shared_ptr<EventProxy> proxy) {
  return [proxy = std::move(proxy)](const std::filesystem::path& path) {
    proxy->send_event(UserEvent{ue::DesignLayoutStarted{path.filename().string()}});
  };
}

}  // namespace

ue::BoardImported read_board_file(const std::filesystem::path& path) {
  if (is_design_file(path)) return read_design_file(path, platform::process_environment());
  auto text = platform::read_bounded_text_file(path, platform::kMaxBoardFileBytes);
  if (!text) return ue::BoardImported{ue::BoardImported::Outcome::Failed, text.error().message(path), std::nullopt};
  // Loaded means that the file was read; its JSON is not parsed here.
  return ue::BoardImported{ue::BoardImported::Outcome::Loaded, std::move(*text), std::nullopt};
}

ue::BoardExported export_board_file(dialogs::FileDialog& dialog, std::string default_name, std::string_view text) {
  dialogs::DialogRequest request = board_file_request();
  request.initial_name = std::move(default_name);
  const dialogs::DialogChoice chosen = dialog.save(request);
  if (!chosen) return ue::BoardExported{ue::BoardExported::Outcome::Cancelled, {}};
  platform::WriteResult written = platform::write_json_atomically(*chosen, text, kExportWriteLabel);
  if (!written) return ue::BoardExported{ue::BoardExported::Outcome::Failed, std::move(written).error()};
  return ue::BoardExported{ue::BoardExported::Outcome::Saved, {}};
}

void spawn_native_board_import(std::shared_ptr<EventProxy> proxy, std::shared_ptr<dialogs::FileDialog> dialog) {
  // proxy is copied, not moved, because the next argument uses it too. Arguments are evaluated in
  // no fixed order, so a move could leave announce_through with a null pointer.
  spawn_background_task(
      proxy,
      [dialog = std::move(dialog), started = announce_through(proxy)] { return import_board_file(*dialog, started); },
      [](ue::BoardImported imported) { return UserEvent{std::move(imported)}; });
}

void spawn_board_file_import(std::shared_ptr<EventProxy> proxy, std::filesystem::path path) {
  // Announced on the calling thread, and before proxy and path are moved into the task below.
  if (is_design_file(path)) announce_through(proxy)(path);
  spawn_background_task(
      std::move(proxy), [path = std::move(path)] { return read_board_file(path); },
      [](ue::BoardImported imported) { return UserEvent{std::move(imported)}; });
}

void spawn_native_board_export(std::shared_ptr<EventProxy> proxy, std::shared_ptr<dialogs::FileDialog> dialog,
                               std::string default_name, std::string text) {
  // The closure owns the text, so the string_view given to export_board_file stays valid for the
  // whole export. It is mutable so that default_name can be moved out.
  spawn_background_task(
      std::move(proxy),
      [dialog = std::move(dialog), default_name = std::move(default_name), text = std::move(text)]() mutable {
        return export_board_file(*dialog, std::move(default_name), text);
      },
      [](ue::BoardExported exported) { return UserEvent{std::move(exported)}; });
}

}  // namespace sim_shell::runtime
