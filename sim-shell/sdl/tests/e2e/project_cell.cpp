// Where things appear on screen when the program starts on the built-in board (or on the
// board file given with --board, as a lesson shows its board) in a window of the given
// size, rounded to pixels:
//   project_cell [--board FILE] WIDTH HEIGHT CELL_X CELL_Y [CELL_X CELL_Y]...
//     "x y screen_x screen_y" per cell;
//   project_cell toolbox WIDTH HEIGHT
//     "NAME centre_x centre_y" per toolbox element (density 1): the bar slots, the mode
//     picker's items, the settings menu's panel and items, the selection bar's buttons,
//     the block name field's text box and buttons and the Blocks picker's rows;
//   project_cell strip WIDTH HEIGHT PROBES
//     the waveform strip for that many probes (density 1, no lesson): "panel x0 y0 x1 y1",
//     then "wave I x0 y0 x1 y1" per row, from the first probe down.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "sim_core/board/json.h"
#include "sim_core/camera/perspective.h"
#include "sim_render/toolbox/layout.h"
#include "sim_shell/input/shelf_panel.h"
#include "sim_shell/probes/strip_layout.h"
#include "sim_shell/runtime/core.h"
#include "sim_shell/runtime/default_board.h"

namespace {

namespace toolbox = sim_render::toolbox;
namespace layout = sim_render::toolbox::layout;

void print_rect(const char* name, const toolbox::Rect& rect) {
  std::printf("%s %ld %ld\n", name, std::lround(rect.center_x()), std::lround(rect.center_y()));
}

int print_toolbox(float width, float height) {
  constexpr float kDensity = 1.0f;
  const toolbox::ToolboxLayout bar = layout::toolbox_layout_with_density(width, height, kDensity);
  static constexpr const char* kSlotNames[toolbox::kSlotCount] = {
      "mode",     "settings",  "tool-metal", "tool-silicon-n", "tool-silicon-p",
      "tool-via", "tool-port", "pause",      "run-stop",       "blocks"};
  for (size_t i = 0; i < toolbox::kSlotCount; ++i) print_rect(kSlotNames[i], bar.slots[i]);
  const toolbox::PickerLayout modes = layout::mode_picker_layout_with_density(width, height, kDensity);
  static constexpr const char* kModeNames[4] = {"mode-paint", "mode-erase", "mode-select", "mode-interact"};
  for (size_t i = 0; i < modes.items.size(); ++i) print_rect(kModeNames[i], modes.items[i]);
  const toolbox::SettingsMenuLayout menu = layout::settings_menu_layout_with_density(width, height, kDensity);
  print_rect("settings-menu", menu.panel);
  static constexpr const char* kMenuNames[toolbox::kSettingsItemCount] = {
      "settings-import", "settings-export", "settings-reset", "settings-fit", "settings-speed"};
  for (size_t i = 0; i < menu.items.size(); ++i) print_rect(kMenuNames[i], menu.items[i]);
  const toolbox::SelectionActionLayout selection =
      layout::selection_action_layout_with_density(width, height, kDensity);
  static constexpr const char* kSelectionNames[toolbox::kSelectionButtonCount] = {
      "selection-duplicate", "selection-delete", "selection-save-block"};
  for (size_t i = 0; i < selection.items.size(); ++i) print_rect(kSelectionNames[i], selection.items[i]);
  sim_shell::input::ShelfPanel name_panel;
  name_panel.name_field.emplace();
  const sim_shell::input::ShelfPanelLayout name =
      sim_shell::input::shelf_panel_layout(name_panel, width, height, kDensity);
  print_rect("name-field", name.rows.front());
  print_rect("name-cancel", (*name.buttons)[static_cast<size_t>(sim_shell::input::NameFieldButton::Cancel)]);
  print_rect("name-ok", (*name.buttons)[static_cast<size_t>(sim_shell::input::NameFieldButton::Ok)]);
  // The Blocks picker's first rows (a list of eight blocks).
  sim_shell::input::ShelfPanel picker_panel;
  picker_panel.picker.emplace(8);
  const sim_shell::input::ShelfPanelLayout picker =
      sim_shell::input::shelf_panel_layout(picker_panel, width, height, kDensity);
  for (size_t i = 0; i < picker.rows.size(); ++i) {
    print_rect(("picker-row-" + std::to_string(i)).c_str(), picker.rows[i]);
  }
  return 0;
}

long px(float v) { return std::lround(v); }

int print_strip(float width, float height, size_t probes) {
  const std::optional<sim_shell::probes::StripLayout> strip =
      sim_shell::probes::strip_layout_with_density(width, height, 1.0f, probes, std::nullopt);
  if (!strip) {
    std::fprintf(stderr, "no strip for %zu probes in %g x %g\n", probes, width, height);
    return 1;
  }
  const sim_core::Rect& panel = strip->panel;
  std::printf("panel %ld %ld %ld %ld\n", px(panel.x0), px(panel.y0), px(panel.x1), px(panel.y1));
  for (size_t i = 0; i < strip->row_count; ++i) {
    const sim_core::Rect& wave = strip->rows[i].wave;
    std::printf("wave %zu %ld %ld %ld %ld\n", i, px(wave.x0), px(wave.y0), px(wave.x1), px(wave.y1));
  }
  return 0;
}

std::optional<sim_core::board::Board> read_board(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return std::nullopt;
  }
  auto board = sim_core::board::from_json(text.str());
  if (!board) {
    std::fprintf(stderr, "%s: %s\n", path, board.error().message().c_str());
    return std::nullopt;
  }
  return std::move(*board);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<sim_core::board::Board> shown;
  if (argc > 2 && std::strcmp(argv[1], "--board") == 0) {
    shown = read_board(argv[2]);
    if (!shown) return 1;
    argv += 2;
    argc -= 2;
  }
  if (argc == 4 && std::strcmp(argv[1], "toolbox") == 0) {
    return print_toolbox(std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr));
  }
  if (argc == 5 && std::strcmp(argv[1], "strip") == 0) {
    return print_strip(std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr),
                       static_cast<size_t>(std::strtoul(argv[4], nullptr, 10)));
  }
  if (argc < 5 || (argc - 3) % 2 != 0) {
    std::fprintf(stderr,
                 "usage: %s [--board FILE] WIDTH HEIGHT CELL_X CELL_Y [CELL_X CELL_Y]...\n"
                 "       %s toolbox WIDTH HEIGHT\n"
                 "       %s strip WIDTH HEIGHT PROBES\n",
                 argv[0], argv[0], argv[0]);
    return 2;
  }
  const float width = std::strtof(argv[1], nullptr);
  const float height = std::strtof(argv[2], nullptr);
  sim_core::sim::SimState sim;
  sim_shell::runtime::load_board_into_sim(sim, shown ? std::move(*shown) : sim_shell::runtime::default_board(), true);
  for (int i = 3; i + 1 < argc; i += 2) {
    const long x = std::strtol(argv[i], nullptr, 10);
    const long y = std::strtol(argv[i + 1], nullptr, 10);
    // Cell (x, y) is centred on world (2x, 2y).
    const sim_core::camera::Vec2 screen = sim_core::camera::perspective::project_world_to_screen(
        sim.camera, width, height, 2.0f * static_cast<float>(x), 2.0f * static_cast<float>(y));
    std::printf("%ld %ld %ld %ld\n", x, y, std::lround(screen.x), std::lround(screen.y));
  }
  return 0;
}
