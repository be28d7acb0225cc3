/*
 * Test fixture that owns one simulation state and one input state and turns short calls such as
 * move_to, press and tap_key into window events. Each event goes through send, which builds a new
 * context from sim_, so a change a test makes to sim_ counts from the next event on. Input
 * handling queues its commands in input_, and the board changes only once apply_queued passes them
 * on. Setup goes the other way, through edit_board, straight to the board.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sim_core/camera/perspective.h"
#include "sim_core/sim/sim_state.h"
#include "sim_shell/input/input_state.h"
#include "sim_shell/toolbox/toolbox_click.h"

// Drives an InputState with synthetic window events over a simulation state whose board
// and camera the context borrows, the way the shell does.
namespace sim_shell::input::testing_support {

namespace we = input::window_events;
using input::MouseButtonKind;
using sim_core::board::Board;
using sim_core::board::BoardEdit;
using sim_core::board::Port;
using sim_core::board::PortKind;
using sim_core::sim::Command;
using sim_vocabulary::toolbox::EditorMode;
using sim_vocabulary::toolbox::ToolKind;

// The moment at which events happen unless a test passes another time. It lies an hour past the
// clock's zero, so it differs from a default-constructed Instant.
inline const Instant kT0 = Instant{} + std::chrono::hours(1);

inline Instant at_seconds(double seconds) {
  return kT0 + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds));
}

class InputFixture : public testing::Test {
 protected:
  static constexpr float kWidth = 1600.0f;
  static constexpr float kHeight = 900.0f;

  // Holds a pointer to sim_.board, so a context must not outlive the fixture. Undo and redo are
  // offered according to the stacks in sim_; a test that wants other values changes them in its
  // own copy.
  InputContext context() const {
    return InputContext{
        .viewport_width = kWidth,
        .viewport_height = kHeight,
        .board = &sim_.board,
        .camera = sim_.camera,
        .density = 1.0f,
        .input_blocked = false,
        .sim_running = sim_.running,
        .sim_paused = sim_.paused,
        .can_undo = !sim_.undo_stack.empty(),
        .can_redo = !sim_.redo_stack.empty(),
    };
  }

  void send(const input::WindowEvent& event, Instant now = kT0) {
    handle_kbm_window_event(input_, event, context(), now);
  }

  // Screen point where world (wx, wy) is drawn.
  Vec2 screen_of_world(float wx, float wy) const {
    return sim_core::camera::perspective::project_world_to_screen(sim_.camera, kWidth, kHeight, wx, wy);
  }
  Vec2 screen_of_cell(Cell c) const {
    // Cell centres lie two world units apart: cell (3, 1) is centred on world (6, 2).
    return screen_of_world(2.0f * static_cast<float>(c.x), 2.0f * static_cast<float>(c.y));
  }

  void move_to(Vec2 p, Instant now = kT0) { send(we::CursorMoved{p.x, p.y}, now); }
  void move_to_cell(Cell c, Instant now = kT0) { move_to(screen_of_cell(c), now); }
  // The event carries no position, so the press lands wherever the last move left the cursor.
  void press(MouseButtonKind kind = MouseButtonKind::Left, Instant now = kT0) {
    send(we::MouseInput{input::MouseButton{kind, 0}, true}, now);
  }
  void release(MouseButtonKind kind = MouseButtonKind::Left, Instant now = kT0) {
    send(we::MouseInput{input::MouseButton{kind, 0}, false}, now);
  }
  void click_at(Vec2 p, Instant now = kT0) {
    move_to(p, now);
    press(MouseButtonKind::Left, now);
    release(MouseButtonKind::Left, now);
  }

  void set_modifiers(uint32_t bits) { send(we::ModifiersChanged{bits}); }
  void key(input::LogicalKey key, bool pressed = true, bool repeat = false) {
    // The event repeats the modifiers already held in input_, so call set_modifiers before the
    // key.
    send(we::KeyboardInput{std::move(key), pressed, repeat, input_.modifiers});
  }
  void tap_key(input::LogicalKey k) {
    key(k, true);
    key(k, false);
  }
  static input::LogicalKey character(std::string text) { return {input::NamedKey::Character, std::move(text)}; }
  static input::LogicalKey named(input::NamedKey k) { return {k, {}}; }

  void paint_mode(ToolKind tool) {
    input_.toolbox.mode = EditorMode::Paint;
    input_.toolbox.tool = tool;
  }

  // Applies a batch straight to the board (the simulation state's own path).
  void edit_board(std::vector<BoardEdit> batch) {
    std::vector<Command> list;
    list.emplace_back(sim_core::sim::commands::ApplyEdits{std::move(batch)});
    sim_core::sim::apply_commands(sim_, std::move(list));
    // Setup edits must not count as history; tests that look at the undo stack see only what they
    // did themselves.
    sim_.undo_stack.clear();
    input_.selection.sync_revision(&sim_.board);
  }
  void put_port(Cell c, Port port) { edit_board({sim_core::board::edits::SetPort{c, std::move(port)}}); }

  // Hands the queued commands to the simulation, as the frame does.
  void apply_queued() {
    // exchange empties the queue as it hands it over, so no command is applied twice. Pointers
    // from only_command_as are invalid from here on.
    sim_core::sim::apply_commands(sim_, std::exchange(input_.commands, {}));
    input_.selection.sync_revision(&sim_.board);
  }

  // Null both for an empty cell and for a cell without a port. The pointer leads into the board,
  // so fetch it again after an edit.
  const sim_core::board::Port* port_at(Cell c) const {
    const sim_core::board::BoardCell* contents = sim_.board.get(c);
    return contents != nullptr && contents->port ? &*contents->port : nullptr;
  }

  toolbox::ToolboxGeometry geometry() const { return toolbox::toolbox_geometry(kWidth, kHeight, 1.0f); }
  static Vec2 centre_of(const sim_render::toolbox::Rect& r) { return {r.center_x(), r.center_y()}; }

  sim_core::sim::SimState sim_;
  InputState input_;
};

// Null when the queue is empty, holds more than one command or holds another type, so one check
// covers both the count and the kind. The pointer leads into the given vector.
template <typename T>
const T* only_command_as(const std::vector<Command>& commands) {
  if (commands.size() != 1) return nullptr;
  return std::get_if<T>(&commands.front());
}

}  // namespace sim_shell::input::testing_support
