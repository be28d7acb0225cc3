// Probes, the waveform strip and single ticks through the application core and the app:
// Shift+click in Interact mode, the strip in the presented frame, "." while paused, and
// the probes file across a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_window_shell.h"
#include "scratch_dir.h"
#include "sim_core/board/json.h"
#include "sim_core/camera/perspective.h"
#include "sim_core/sim/port_click.h"
#include "sim_render/toolbox/colors.h"
#include "sim_shell/probes/probe_store.h"
#include "sim_shell/probes/strip_layout.h"
#include "sim_shell/probes/strip_overlay.h"
#include "sim_shell/runtime/app.h"
#include "sim_shell/runtime/core.h"
#include "sim_shell/runtime/default_board.h"

namespace sim_shell::runtime {
namespace {

using fakes::FakeRenderContext;
using sim_core::board::Board;
using sim_core::cell::Cell;
using testing::LogCapture;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;
namespace we = window_events;
namespace ue = user_events;
namespace commands = sim_core::sim::commands;

// The built-in NAND board's ports.
constexpr Cell kA{0, 2};
constexpr Cell kB{1, 2};
constexpr Cell kOut{7, 0};

sim_core::camera::Vec2 screen_of(const sim_core::sim::SimState& sim, Cell cell, float width, float height) {
  return sim_core::camera::perspective::project_world_to_screen(sim.camera, width, height, 2.0f * cell.x,
                                                                2.0f * cell.y);
}

// A left click on `cell`, with Shift held when asked, through the editor's handler.
void click_cell(AppCore& core, Cell cell, bool shift) {
  const Viewport view = core.viewport();
  const sim_core::camera::Vec2 p = screen_of(core.sim, cell, view.width, view.height);
  const auto send = [&](const WindowEvent& event) {
    input::handle_kbm_window_event(core.input, event, core.input_context(), Instant{});
  };
  send(we::ModifiersChanged{shift ? input::modifiers::kShift : 0u});
  send(we::CursorMoved{p.x, p.y});
  send(we::MouseInput{input::MouseButton{input::MouseButtonKind::Left, 0}, true});
  send(we::MouseInput{input::MouseButton{input::MouseButtonKind::Left, 0}, false});
  send(we::ModifiersChanged{0});
}

void press_period(AppCore& core) {
  input::handle_kbm_window_event(core.input,
                                 we::KeyboardInput{input::LogicalKey{input::NamedKey::Character, "."}, true, false, 0},
                                 core.input_context(), Instant{});
}

std::vector<std::string> texts_of(const FakeRenderContext::Frame& frame) {
  std::vector<std::string> texts;
  for (const auto& block : frame.text_blocks) texts.push_back(block.text);
  return texts;
}

class ProbesCoreTest : public ::testing::Test {
 protected:
  ProbesCoreTest() : core(AppCore::start(default_board(), Instant{})) {
    auto owned = std::make_unique<FakeRenderContext>();
    render = owned.get();
    core.gpu_ready(std::move(owned));
  }

  AppCore core;
  FakeRenderContext* render = nullptr;
};

TEST_F(ProbesCoreTest, ShiftClickProbesAPortAndThePlainClickStillSwitchesIt) {
  ASSERT_EQ(core.input.toolbox.mode, sim_vocabulary::toolbox::EditorMode::Interact);
  click_cell(core, kA, true);
  click_cell(core, kOut, true);
  click_cell(core, {3, 1}, true);  // no port there
  EXPECT_EQ(core.input.probe_toggles, (std::vector<Cell>{kA, kOut}));
  // Probing switches nothing.
  EXPECT_TRUE(core.input.commands.empty());
  core.step_simulation(0.0f);
  EXPECT_EQ(core.probes.cells(), (std::vector<Cell>{kA, kOut}));
  EXPECT_TRUE(core.input.probe_toggles.empty());

  click_cell(core, kA, false);
  ASSERT_EQ(core.input.commands.size(), 1u);
  core.step_simulation(0.0f);
  EXPECT_TRUE(core.sim.board.get(kA)->port->initial_state);
  EXPECT_EQ(core.probes.cells(), (std::vector<Cell>{kA, kOut}));

  click_cell(core, kA, true);
  core.step_simulation(0.0f);
  EXPECT_EQ(core.probes.cells(), (std::vector<Cell>{kOut}));
}

TEST_F(ProbesCoreTest, TheStripShowsEachProbeAndItsTicksAboveTheToolbox) {
  core.present(PhysicalSize{1280, 720});
  ASSERT_EQ(render->frames.size(), 1u);
  EXPECT_TRUE(render->frames[0].quads.empty());
  EXPECT_TRUE(render->frames[0].text_blocks.empty());

  for (const Cell cell : {kA, kB, kOut}) probes::toggle_probe(core.probes, core.sim.board, cell);
  for (int i = 0; i < 30; ++i) core.step_simulation(0.05f);
  ASSERT_EQ(core.probes.probes[2].history.size(), 30u);
  core.present(PhysicalSize{1280, 720});
  const FakeRenderContext::Frame& frame = render->frames.back();
  const std::optional<probes::StripLayout> strip = probes::strip_layout_with_density(1280, 720, 1.0f, 3, std::nullopt);
  ASSERT_TRUE(strip);
  ASSERT_FALSE(frame.quads.empty());
  EXPECT_EQ(frame.quads[0].rect, strip->panel);
  EXPECT_EQ(texts_of(frame), (std::vector<std::string>{"A", "B", "OUT"}));
  EXPECT_EQ(frame.text_blocks[2].ordering_id, probes::kLabelTextId + 2);
  // OUT is high all along: one line at the high level, right-aligned, 30 ticks long, in
  // the output port's colour.
  const sim_render::toolbox::Rgba out_colour = sim_render::toolbox::port_kind_color(sim_core::board::PortKind::Output);
  const sim_core::Rect wave = strip->rows[2].wave;
  const auto line = std::find_if(frame.quads.begin(), frame.quads.end(), [&](const auto& q) {
    return q.a == 1.0f && q.r == out_colour.r && q.g == out_colour.g && q.rect.y1 < wave.center_y();
  });
  ASSERT_NE(line, frame.quads.end());
  EXPECT_FLOAT_EQ(line->rect.x1, wave.x1);
  EXPECT_FLOAT_EQ(line->rect.x0, wave.x1 - 30.0f * strip->tick_width);
  // Every quad of the strip lies inside its panel.
  for (const auto& q : frame.quads) {
    EXPECT_GE(q.rect.x0, strip->panel.x0);
    EXPECT_LE(q.rect.x1, strip->panel.x1);
    EXPECT_GE(q.rect.y0, strip->panel.y0);
    EXPECT_LE(q.rect.y1, strip->panel.y1);
  }

  // An open picker takes the band the strip sits in.
  core.input.toolbox.port_picker_open = true;
  core.present(PhysicalSize{1280, 720});
  EXPECT_TRUE(render->frames.back().quads.empty());
  core.input.toolbox.port_picker_open = false;

  // Stopping clears the history; the probes stay.
  core.input.commands.emplace_back(commands::Stop{});
  core.step_simulation(0.05f);
  EXPECT_EQ(core.probes.probes.size(), 3u);
  EXPECT_EQ(core.probes.probes[2].history.size(), 0u);

  // Portrait shows only its message.
  core.portrait = true;
  core.present(PhysicalSize{720, 1280});
  EXPECT_EQ(render->frames.back().quads.size(), 1u);
  EXPECT_EQ(texts_of(render->frames.back()), (std::vector<std::string>{std::string(kPortraitMessage)}));
}

TEST_F(ProbesCoreTest, TheStripSitsBelowTheLessonPanel) {
  std::vector<sim_render::frame::OverlayQuad> quads;
  std::vector<sim_render::frame::OverlayTextBlock> blocks;
  for (const Cell cell : {kA, kB, kOut}) probes::toggle_probe(core.probes, core.sim.board, cell);
  const sim_core::Rect lesson{230, 12, 1050, 500};
  core.append_probe_strip(Viewport{1280, 720}, lesson);
  ASSERT_FALSE(core.frame_overlay_quads.empty());
  EXPECT_GT(core.frame_overlay_quads.front().rect.y0, lesson.y1);
  // No room left below the panel: no strip rather than one over it.
  core.frame_overlay_quads.clear();
  core.frame_overlay_text_blocks.clear();
  core.append_probe_strip(Viewport{1280, 720}, sim_core::Rect{230, 12, 1050, 560});
  EXPECT_TRUE(core.frame_overlay_quads.empty());
  EXPECT_TRUE(core.frame_overlay_text_blocks.empty());
}

sim_core::sim::Command recorded(sim_core::board::BoardEdit edit) { return commands::ApplyEdits{{std::move(edit)}}; }

// Probes follow the board back and forth through its history, each step as one frame.
TEST_F(ProbesCoreTest, ProbesFollowUndoAndRedo) {
  namespace edits = sim_core::board::edits;
  for (const Cell cell : {kA, kB, kOut}) probes::toggle_probe(core.probes, core.sim.board, cell);
  const Cell moved_a{kA.x, kA.y + 3};
  struct Step {
    sim_core::sim::Command command;
    std::vector<Cell> probes;
  };
  std::vector<Step> steps;
  steps.push_back({recorded(edits::MoveCells{{kA}, 0, 3}), {moved_a, kB, kOut}});
  steps.push_back({recorded(edits::DeleteCells{{kB}}), {moved_a, kOut}});
  steps.push_back({commands::Undo{}, {moved_a, kOut, kB}});
  steps.push_back({commands::Undo{}, {kA, kOut, kB}});
  steps.push_back({commands::Redo{}, {moved_a, kOut, kB}});
  steps.push_back({commands::Redo{}, {moved_a, kOut}});
  // Nothing left to redo: nothing moves.
  steps.push_back({commands::Redo{}, {moved_a, kOut}});
  steps.push_back({commands::Undo{}, {moved_a, kOut, kB}});
  // A new change drops the redo step: the next undo goes past it.
  steps.push_back({recorded(edits::MoveCells{{kOut}, 0, -2}), {moved_a, Cell{kOut.x, kOut.y - 2}, kB}});
  steps.push_back({commands::Undo{}, {moved_a, kOut, kB}});
  steps.push_back({commands::Undo{}, {kA, kOut, kB}});
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "step " << i);
    const uint64_t revision = core.probes.revision;
    const std::vector<Cell> before = core.probes.cells();
    core.input.commands.push_back(std::move(steps[i].command));
    core.step_simulation(0.0f);
    EXPECT_EQ(core.probes.cells(), steps[i].probes);
    // What the probes file holds is written again exactly when the probes moved.
    EXPECT_EQ(core.probes.revision != revision, core.probes.cells() != before);
  }
}

TEST_F(ProbesCoreTest, AMoveAndItsUndoInOneFrameLeaveTheProbeWhereItWas) {
  probes::toggle_probe(core.probes, core.sim.board, kA);
  core.input.commands.push_back(recorded(sim_core::board::edits::MoveCells{{kA}, 2, 0}));
  core.input.commands.emplace_back(commands::Undo{});
  core.step_simulation(0.0f);
  EXPECT_EQ(core.probes.cells(), (std::vector<Cell>{kA}));
  core.input.commands.emplace_back(commands::Redo{});
  core.step_simulation(0.0f);
  EXPECT_EQ(core.probes.cells(), (std::vector<Cell>{Cell{kA.x + 2, kA.y}}));
}

// "." while paused runs the tick the clock would have run: a paused core stepped with "."
// and a running core ticking on time stay identical, cell by cell and probe by probe.
TEST(SingleTick, ASteppedTickIsTheTickTheClockRuns) {
  Board board = default_board();
  // A clock on A makes the NAND's output swing on its own once B is on.
  sim_core::board::Port clock = *board.get(kA)->port;
  clock.kind = sim_core::board::PortKind::Clock;
  clock.clock_period_ticks = 3;
  ASSERT_TRUE(board.set_port(kA, clock).has_value());

  AppCore clocked = AppCore::start(board, Instant{});
  AppCore stepped = AppCore::start(board, Instant{});
  for (AppCore* core : {&clocked, &stepped}) {
    for (const Cell cell : {kA, kOut}) probes::toggle_probe(core->probes, core->sim.board, cell);
    core->input.commands.push_back(*sim_core::sim::port_click_command(core->sim.board, kB));
  }
  stepped.input.commands.emplace_back(commands::SetPaused{true});
  clocked.step_simulation(0.0f);
  stepped.step_simulation(0.0f);
  ASSERT_TRUE(stepped.sim.paused);

  // Paused, time alone moves nothing.
  stepped.step_simulation(1.0f);
  EXPECT_EQ(stepped.ticks_this_frame, 0u);
  EXPECT_EQ(stepped.sim.sim_time, 0.0);

  bool out_changed = false;
  for (int tick = 1; tick <= 12; ++tick) {
    clocked.step_simulation(0.05f);
    press_period(stepped);
    stepped.step_simulation(0.05f);
    ASSERT_EQ(clocked.ticks_this_frame, 1u);
    ASSERT_EQ(stepped.ticks_this_frame, 1u) << tick;
    EXPECT_TRUE(stepped.sim.paused);
    EXPECT_EQ(stepped.sim.sim_time, clocked.sim.sim_time) << tick;
    for (const auto& entry : board.cells()) {
      const auto a = clocked.sim.cell_live_state(entry.cell);
      const auto b = stepped.sim.cell_live_state(entry.cell);
      EXPECT_TRUE(a.metal == b.metal && a.metal_overlay == b.metal_overlay && a.silicon == b.silicon &&
                  a.silicon_overlay == b.silicon_overlay && a.conducting == b.conducting && a.port == b.port)
          << "tick " << tick << " cell " << entry.cell.x << "," << entry.cell.y;
    }
    for (size_t p = 0; p < 2; ++p) {
      const auto& h1 = clocked.probes.probes[p].history;
      const auto& h2 = stepped.probes.probes[p].history;
      ASSERT_EQ(h1.size(), h2.size());
      EXPECT_EQ(h1.at(h1.size() - 1), h2.at(h2.size() - 1)) << "tick " << tick << " probe " << p;
    }
    out_changed =
        out_changed || clocked.probes.probes[1].history.at(0) != clocked.probes.probes[1].history.at(tick - 1);
  }
  // The run was not trivially still.
  EXPECT_TRUE(out_changed);

  // Two presses in one frame run two ticks; a stop in the same frame runs none.
  press_period(stepped);
  press_period(stepped);
  stepped.step_simulation(0.0f);
  EXPECT_EQ(stepped.ticks_this_frame, 2u);
  press_period(stepped);
  stepped.input.commands.emplace_back(commands::Stop{});
  stepped.step_simulation(0.0f);
  EXPECT_EQ(stepped.ticks_this_frame, 0u);
  EXPECT_FALSE(stepped.sim.running);
  EXPECT_EQ(stepped.input.step_ticks, 0u);
}

class ProbesAppTest : public ::testing::Test {
 protected:
  std::unique_ptr<App> make_app(Board board = default_board()) {
    AppDependencies deps;
    deps.now = clock.source();
    // No window is created, so no GPU start-up runs: frames come from redraw events alone.
    deps.window_icon = [] { return icon_rasterize::WindowIcon{1, 1, {1, 2, 3, 4}}; };
    return std::make_unique<App>(AppCore::start(std::move(board), clock.now), proxy, autosave_path(), std::move(deps));
  }

  std::filesystem::path autosave_path() const { return dir / "kelvari" / "board-autosave.json"; }
  std::filesystem::path probes_file() const { return dir / "kelvari" / "probes.json"; }

  void send(App& app, WindowEvent event) {
    clock.advance(1.0 / 60.0);
    app.window_event(shell, std::move(event));
  }

  // A Shift+click on `cell` through the app, then a frame.
  void shift_click(App& app, Cell cell) {
    const sim_core::camera::Vec2 p = screen_of(app.core.sim, cell, kFallbackViewportWidth, kFallbackViewportHeight);
    // The cursor first: it makes the mouse the input source that modifier events go to.
    send(app, we::CursorMoved{p.x, p.y});
    send(app, we::ModifiersChanged{input::modifiers::kShift});
    send(app, we::MouseInput{input::MouseButton{input::MouseButtonKind::Left, 0}, true});
    send(app, we::MouseInput{input::MouseButton{input::MouseButtonKind::Left, 0}, false});
    send(app, we::ModifiersChanged{0});
    send(app, we::RedrawRequested{});
  }

  void deliver_probes_saved(App& app) {
    std::optional<UserEvent> event = proxy->wait_event();
    ASSERT_TRUE(event.has_value()) << "no event was posted";
    ASSERT_TRUE(std::holds_alternative<ue::ProbesSaved>(*event));
    app.user_event(shell, std::move(*event));
  }

  ScratchDir dir;
  fakes::ManualClock clock;
  std::shared_ptr<fakes::FakeProxy> proxy = std::make_shared<fakes::FakeProxy>();
  fakes::FakeShell shell;
};

TEST_F(ProbesAppTest, ProbesComeBackAfterARestart) {
  {
    std::unique_ptr<App> app = make_app();
    EXPECT_TRUE(app->core.probes.probes.empty());
    shift_click(*app, kOut);
    shift_click(*app, kA);
    ASSERT_EQ(app->core.probes.cells(), (std::vector<Cell>{kOut, kA}));
    ASSERT_TRUE(app->probes_save_in_flight);
    deliver_probes_saved(*app);
    // The second click came while the first save ran: written right after it.
    if (app->probes_save_in_flight) deliver_probes_saved(*app);
    EXPECT_FALSE(app->probes_save_in_flight);
    EXPECT_EQ(read_file(probes_file()), probes::probes_to_json(std::vector<Cell>{kOut, kA}));
    // Probing is not an edit: the board file is not written for it.
    EXPECT_FALSE(std::filesystem::exists(autosave_path()));
  }
  std::unique_ptr<App> restarted = make_app();
  EXPECT_EQ(restarted->core.probes.cells(), (std::vector<Cell>{kOut, kA}));
  // What came from the file counts as saved.
  send(*restarted, we::RedrawRequested{});
  EXPECT_FALSE(restarted->probes_save_in_flight);

  // A board without those ports keeps none of them.
  std::unique_ptr<App> other = make_app(Board{});
  EXPECT_TRUE(other->core.probes.probes.empty());
}

TEST_F(ProbesAppTest, ADamagedProbesFileIsIgnoredWithOneWarningAndTheBoardStays) {
  std::filesystem::create_directories(probes_file().parent_path());
  const std::string board_text = sim_core::board::to_json(default_board());
  write_file(autosave_path(), board_text);
  write_file(probes_file(), "{\"version\": 1, \"probes\": [{\"x\": 7,");
  LogCapture log;
  std::unique_ptr<App> app = make_app();
  EXPECT_EQ(log.lines, std::vector<std::string>{"WARN sim_shell::probes::store probes file ignored: " +
                                                probes_file().string() + ": not JSON"});
  EXPECT_TRUE(app->core.probes.probes.empty());
  EXPECT_EQ(sim_core::board::to_json(app->core.sim.board), board_text);
  EXPECT_TRUE(app->core.sim.running);
  send(*app, we::RedrawRequested{});
  EXPECT_FALSE(app->autosave_in_flight);
  EXPECT_FALSE(app->probes_save_in_flight);
  EXPECT_EQ(read_file(autosave_path()), board_text);

  // The next probe replaces the damaged file.
  shift_click(*app, kB);
  deliver_probes_saved(*app);
  EXPECT_EQ(read_file(probes_file()), probes::probes_to_json(std::vector<Cell>{kB}));
}

// The strip is drawn over the board: a click, a drag or a tap on it reaches nothing under it.
TEST_F(ProbesAppTest, TheStripTakesItsClicksAndTaps) {
  std::unique_ptr<App> app = make_app();
  shift_click(*app, kA);
  ASSERT_EQ(app->core.probes.cells(), (std::vector<Cell>{kA}));
  const Viewport view = app->core.viewport();
  const std::optional<probes::StripLayout> strip = app->core.probe_strip_layout(view, std::nullopt);
  ASSERT_TRUE(strip.has_value());
  app->core.input.toolbox.mode = sim_vocabulary::toolbox::EditorMode::Paint;
  app->core.input.toolbox.tool = sim_vocabulary::toolbox::ToolKind::Metal;
  const float x = strip->panel.center_x();
  const float y = strip->panel.center_y();
  send(*app, we::CursorMoved{x, y});
  send(*app, we::MouseInput{input::MouseButton{input::MouseButtonKind::Left, 0}, true});
  EXPECT_FALSE(app->core.input.stroke.active());
  send(*app, we::CursorMoved{x + 40, y});
  send(*app, we::MouseInput{input::MouseButton{input::MouseButtonKind::Left, 0}, false});
  send(*app, we::Touch{1, input::TouchPhase::Started, x, y});
  send(*app, we::Touch{1, input::TouchPhase::Ended, x, y});
  EXPECT_TRUE(app->core.input.commands.empty());
  EXPECT_FALSE(app->core.input.hover.cell.has_value());
  const uint64_t revision = app->core.sim.board.revision();
  send(*app, we::RedrawRequested{});
  EXPECT_EQ(app->core.sim.board.revision(), revision);

  // Off the strip the same click paints.
  send(*app, we::CursorMoved{x, strip->panel.y0 - 60});
  send(*app, we::MouseInput{input::MouseButton{input::MouseButtonKind::Left, 0}, true});
  EXPECT_TRUE(app->core.input.stroke.active());
}

TEST_F(ProbesAppTest, AnImportedBoardStartsWithoutProbesThoughItsPortsSitOnTheSameCells) {
  std::unique_ptr<App> app = make_app();
  shift_click(*app, kA);
  deliver_probes_saved(*app);
  app->apply_imported_board_json(default_board_json(), true);
  EXPECT_TRUE(app->core.probes.cells().empty());
  EXPECT_TRUE(app->core.probe_history.undo.empty());
  // The user's board is saved at once, the emptied probes with it, in either order.
  ASSERT_TRUE(app->probes_save_in_flight);
  while (app->probes_save_in_flight) {
    std::optional<UserEvent> event = proxy->wait_event();
    ASSERT_TRUE(event.has_value()) << "no event was posted";
    app->user_event(shell, std::move(*event));
  }
  EXPECT_EQ(read_file(probes_file()), probes::probes_to_json(std::vector<Cell>{}));
}

TEST_F(ProbesAppTest, ALessonsProbesAreNotSavedAndTheUsersComeBackWithTheirBoard) {
  std::unique_ptr<App> app = make_app();
  shift_click(*app, kA);
  deliver_probes_saved(*app);
  ASSERT_EQ(read_file(probes_file()), probes::probes_to_json(std::vector<Cell>{kA}));

  // A lesson on the same board starts with no probes, though its ports sit on the same
  // cells; its own probes stay out of the file.
  app->apply_imported_lesson(default_board_json(), std::nullopt, true);
  EXPECT_TRUE(app->core.probes.cells().empty());
  shift_click(*app, kOut);
  EXPECT_EQ(app->core.probes.cells(), (std::vector<Cell>{kOut}));
  EXPECT_FALSE(app->probes_save_in_flight);
  EXPECT_EQ(read_file(probes_file()), probes::probes_to_json(std::vector<Cell>{kA}));

  app->user_event(shell, ue::RestoreBoard{});
  EXPECT_EQ(app->core.probes.cells(), (std::vector<Cell>{kA}));
  send(*app, we::RedrawRequested{});
  EXPECT_FALSE(app->probes_save_in_flight);
}

}  // namespace
}  // namespace sim_shell::runtime
