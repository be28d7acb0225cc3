#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sim_netlist/layout.h"
#include "sim_netlist/netlist.h"
#include "sim_shell/platform/environment.h"
#include "sim_shell/platform/file_dialog.h"
#include "sim_shell/runtime/user_events.h"
#include "sim_shell/runtime/window_shell.h"

// Board import and export: the file dialog and the file access, run on a background
// thread each so the window keeps running while a dialog is open.
namespace sim_shell::runtime {

// The name the save dialog suggests.
inline constexpr std::string_view kDefaultExportName = "board.json";
// Label of the export's atomic write; its error texts begin with it.
inline constexpr std::string_view kExportWriteLabel = "board export";

// The export dialog offers board files.
platform::file_dialog::DialogRequest board_file_request();
// The import dialog offers board files, Verilog designs and gate netlists.
platform::file_dialog::DialogRequest import_file_request();

// Designs are synthesised (Verilog, through Yosys) or read (.blif, .bench) and laid out
// as a board, which then loads as an imported board file does.
inline constexpr const char* kVerilogExtensions[] = {"v", "sv"};
// Inputs by these names become clock ports (16 ticks per phase; a click changes it).
inline constexpr const char* kClockInputNames[] = {"clk", "clock", "CLK"};
bool is_design_file(const std::filesystem::path& path);
sim_netlist::LayoutOptions design_layout_options(const sim_netlist::Netlist& netlist);
// The board a design becomes, as board file text, or the reason there is none.
user_events::BoardImported read_design_file(const std::filesystem::path& path, const platform::EnvLookup& env);

// Told the chosen file's path when it is a design that will take a while to lay out.
using DesignStarted = std::function<void(const std::filesystem::path&)>;
// The open dialog, then the chosen file's text (or the reason it could not be read).
user_events::BoardImported import_board_file(platform::file_dialog::FileDialog& dialog,
                                             const DesignStarted& started = {});
// A board file chosen without the dialog (kelvari FILE): its text, or the reason it could
// not be read, for the same BoardImported handling. A design file is laid out first.
user_events::BoardImported read_board_file(const std::filesystem::path& path);
// The save dialog suggesting `default_name`, then `text` written to the chosen path.
user_events::BoardExported export_board_file(platform::file_dialog::FileDialog& dialog, std::string default_name,
                                             std::string_view text);

// Runs `import_board_file` on its own thread and posts the BoardImported it yields.
void spawn_native_board_import(std::shared_ptr<EventProxy> proxy,
                               std::shared_ptr<platform::file_dialog::FileDialog> dialog);
// Runs `read_board_file` on its own thread (a design takes a while) and posts the result.
void spawn_board_file_import(std::shared_ptr<EventProxy> proxy, std::filesystem::path path);
// Runs `export_board_file` on its own thread and posts the BoardExported it yields. `text`
// is the board as it was when the export was asked for.
void spawn_native_board_export(std::shared_ptr<EventProxy> proxy,
                               std::shared_ptr<platform::file_dialog::FileDialog> dialog, std::string default_name,
                               std::string text);

}  // namespace sim_shell::runtime
