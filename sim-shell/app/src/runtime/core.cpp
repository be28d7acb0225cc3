/*
 * Ties the simulation, input state, probes and lesson together and builds one FrameInput from them
 * for each frame. present asks frame_input for the frame, submits it to the render context and
 * then deals with the result, including a surface that needs resizing. Overlay parts are appended
 * to member vectors that are reused between frames, and later quads lie over earlier ones. The
 * layout helpers serve both drawing and refresh_input_geometry, so input works with the rectangles
 * that are drawn. Loading a board goes through load_board_into_sim, at the start and on a
 * replacement alike.
 */
#include "sim_shell/runtime/core.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "sim_core/board/json.h"
#include "sim_core/log.h"
#include "sim_render/labels/text.h"
#include "sim_render/toolbox/colors.h"
#include "sim_shell/input/preview.h"
#include "sim_shell/input/toolbox_bridge.h"
#include "sim_shell/probes/strip_layout.h"
#include "sim_shell/probes/strip_overlay.h"
#include "sim_shell/runtime/lesson_badge.h"
#include "sim_shell/runtime/tutorial/host.h"
#include "sim_shell/toolbox/toolbox_view_fill.h"

namespace sim_shell::runtime {

namespace log = sim_core::log;
using sim_core::board::Board;
using sim_core::sim::SimState;

// raw_dt is the real gap and frame_dt the limited step for motion. A gap of 0.05 s gives a step of
// 1/30 s, while a stall of 0.5 s counts as a single 1/60 s step, so motion does not jump after a
// pause. If now is not later than last_frame_at, both are zero.
FrameTimes measure_frame_times(Instant last_frame_at, Instant now) {
  const float raw_dt = now > last_frame_at ? std::chrono::duration<float>(now - last_frame_at).count() : 0.0f;
  float frame_dt = 0.0f;
  if (raw_dt > 0.1f) {
    frame_dt = 1.0f / 60.0f;
  } else if (raw_dt > 0.0f) {
    frame_dt = std::min(raw_dt, 1.0f / 30.0f);
  }
  return {raw_dt, frame_dt};
}

// Keeps the density between 1 and 4: a scale of 0.5 gives 1, 2.5 stays, and 6 gives 4.
float density_from_scale_factor(double scale_factor) {
  // fmax/fmin ignore a NaN operand, so a NaN scale factor gives the lower bound.
  const auto density = static_cast<float>(std::fmin(std::fmax(scale_factor, 1.0), 4.0));
  return std::isfinite(density) ? density : 1.0f;
}

// A square counts as portrait. A height of zero is taken as 1, so a 0 by 0 size is portrait as
// well.
bool is_portrait(PhysicalSize size) { return size.width <= std::max<uint32_t>(size.height, 1); }

AppCore AppCore::start(Board board, Instant now) {
  AppCore core;
  core.last_frame_at = now;
  // With both times equal, the idle span that pulses_resting measures starts at zero.
  core.last_input_at = now;
  load_board_into_sim(core.sim, std::move(board), true);
  // The loaded board is what is on disk already: nothing to write until it changes.
  core.last_saved_revision = core.sim.board.revision();
  return core;
}

// Loading comes first because the selection and the probes are then matched against the new board.
// last_saved_revision is left alone, so a replaced board whose revision differs from it is due for
// an autosave.
void AppCore::replace_board(Board board, bool start_running) {
  load_board_into_sim(sim, std::move(board), start_running);
  input.selection.sync_revision(&sim.board);
  // Probes watch the ports of the board they were set on; a port of the same cell on
  // another board is not theirs.
  probes::set_probes(probes, sim.board, {});
  probe_history.clear();
}

// Without a render context this is a default Viewport. With one, each side is at least 1, even
// while the surface has a zero size.
Viewport AppCore::viewport() const {
  if (!render) return {};
  const SurfaceSize size = render->surface_size();
  return {static_cast<float>(std::max<uint32_t>(size.width, 1)),
          static_cast<float>(std::max<uint32_t>(size.height, 1))};
}

// The board pointer refers into this core, so a context must not outlive the core or be kept
// across a move of it. Portrait blocks input, matching frame_input, which then draws only the
// message.
input::InputContext AppCore::input_context() const {
  const Viewport view = viewport();
  return input::InputContext{
      .viewport_width = view.width,
      .viewport_height = view.height,
      .board = &sim.board,
      .camera = sim.camera,
      .density = density,
      .input_blocked = portrait,
      .sim_running = sim.running,
      .sim_paused = sim.paused,
      .can_undo = !sim.undo_stack.empty(),
      .can_redo = !sim.redo_stack.empty(),
  };
}

// One finger is not a gesture, two or more are; with the mouse a pan must have been anchored.
// Before any input source is known the answer is false.
bool AppCore::gesture_active() const {
  switch (input.input_source) {
    case input::InputSource::Touch: return input.touches.size() >= 2;
    case input::InputSource::Mouse: return input.pan_anchor.has_value();
    case input::InputSource::Undetermined: return false;
  }
  return false;
}

// Measured up to the last frame, not the current clock, so the answer holds steady within a frame.
// Input newer than that frame makes the difference negative and the result false.
bool AppCore::pulses_resting() const { return last_frame_at - last_input_at >= kPulseRestAfter; }

// A mouse outside the window has no position. For touch this is whatever last_touch_position
// holds, with no check that a finger is still down.
std::optional<sim_core::camera::Vec2> AppCore::pointer_position() const {
  switch (input.input_source) {
    case input::InputSource::Mouse: return input.pointer_outside ? std::nullopt : input.cursor;
    case input::InputSource::Touch: return input.last_touch_position;
    case input::InputSource::Undetermined: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<sim_core::cell::Cell> AppCore::pointer_cell() const {
  const std::optional<sim_core::camera::Vec2> pointer = pointer_position();
  if (!pointer) return std::nullopt;
  return input::screen_to_cell(input_context(), pointer->x, pointer->y);
}

void AppCore::gpu_ready(std::unique_ptr<RenderContext> context) {
  // The old context is destroyed first, while render is already null, and only then is the new one
  // stored.
  render.reset();
  render = std::move(context);
}

namespace {

// Portrait: a dark panel over the whole window and the message centred in its middle.
sim_render::frame::Overlay portrait_overlay(std::vector<sim_render::frame::OverlayQuad>& quads,
                                            std::vector<sim_render::frame::OverlayTextBlock>& blocks, Viewport view) {
  const float w = view.width;
  const float h = view.height;
  // Resizing to one entry drops what a landscape frame left behind but keeps the first element for
  // reuse.
  quads.resize(1);
  quads[0] = sim_render::frame::OverlayQuad{0.05f, 0.07f, 0.09f, 0.92f, {0.0f, 0.0f, w, h}, 0.0f};
  blocks.resize(1);
  sim_render::frame::OverlayTextBlock& block = blocks[0];
  // assign keeps the string's storage from the previous frame.
  block.text.assign(kPortraitMessage);
  block.ordering_id = 0;
  block.x0 = 0.08f * w;
  block.x1 = 0.92f * w;
  block.y0 = 0.35f * h;
  block.y1 = 0.65f * h;
  // The font is 4.5% of the shorter side within 14 to 36: a 400 pixel side gives 18, and a 1000
  // pixel side is held at 36.
  block.font_size = std::clamp(0.045f * std::min(w, h), 14.0f, 36.0f);
  block.opacity = 1.0f;
  block.wrap = sim_render::frame::kWrapOn;
  block.align_h = sim_render::frame::align_value(sim_render::frame::HorizontalAlign::Centre);
  block.align_v = sim_render::frame::align_value(sim_render::frame::VerticalAlign::Middle);
  return sim_render::frame::Overlay{.quads = quads, .texts = {}, .text_blocks = blocks, .elements = {}};
}

// At most one of these states sets the offset, in this order: floating, duplicating, moving. Only
// a floating block brings its own cells; a duplicate or a move shows the selected cells shifted. A
// refusal marks the selection invalid where it stands.
sim_render::grid::SelectionView selection_view(const input::SelectionEditor& selection) {
  sim_render::grid::SelectionView view;
  view.cells = selection.selected;
  if (selection.floating) {
    view.cells = selection.floating->cells;
    view.dx = selection.floating->offset.dx;
    view.dy = selection.floating->offset.dy;
    view.valid = selection.floating->valid;
  } else if (selection.duplicating) {
    view.dx = selection.duplicate_offset.dx;
    view.dy = selection.duplicate_offset.dy;
    view.valid = selection.duplicate_valid;
  } else if (selection.moving) {
    view.dx = selection.move_offset.dx;
    view.dy = selection.move_offset.dy;
    view.valid = selection.move_valid;
  } else if (selection.refused_at) {
    view.valid = false;
  }
  // A marquee needs both corners. It replaces the cells chosen above, whichever branch ran.
  if (selection.marquee_anchor && selection.marquee_current) {
    view.cells = selection.marquee_cells;
    view.marquee = true;
    view.marquee_x0 = selection.marquee_anchor->x;
    view.marquee_y0 = selection.marquee_anchor->y;
    view.marquee_x1 = selection.marquee_current->x;
    view.marquee_y1 = selection.marquee_current->y;
  }
  return view;
}

std::optional<sim_render::grid::HoverView> hover_view(const input::InputState& input) {
  // A refused placement wins over the hovered cell and shows at full strength, without a pulse.
  if (input.invalid_place.flag) return sim_render::grid::HoverView{input.invalid_place.cell, 1.0f, false};
  if (!input.hover.cell) return std::nullopt;
  // The sine is mapped from -1..1 to 0..1, and the strength below to 0.72..1. At time 0 the pulse
  // is 0.5 and the strength 0.86, so the glow never fades out.
  const float pulse = std::fma(0.5f, std::sin(input.hover.time), 0.5f);
  return sim_render::grid::HoverView{*input.hover.cell, std::fma(0.28f, pulse, 0.72f), true};
}

}  // namespace

FrameInput AppCore::frame_input() {
  FrameInput frame{.scene = {sim, sim.camera}};
  // Portrait returns before any board, toolbox or lesson part is built. portrait_overlay sizes the
  // two vectors itself, so they need no clearing here.
  if (portrait) {
    frame.overlay_only = true;
    frame.overlay = portrait_overlay(frame_overlay_quads, frame_overlay_text_blocks, viewport());
    return frame;
  }
  frame.preview = input::preview_view(input.stroke, frame_preview_entries);
  frame.selection = selection_view(input.selection);
  if (const auto& floating = input.selection.floating) {
    // The board is copied only when its cells differ, so a block held over many frames is not
    // copied for each one. floating_preview is a member because the frame keeps a pointer to it
    // after this method returns.
    if (!(floating_preview.board.cells() == floating->block->cells())) floating_preview.board = *floating->block;
    frame.selection.floating = &floating_preview;
  }

  const Viewport view = viewport();
  bool panel_captures = false;
  // Cleared before the first append, as all the parts below add to these same vectors; clear keeps
  // their capacity for the next frame.
  frame_overlay_quads.clear();
  frame_overlay_text_blocks.clear();
  frame_overlay_elements.clear();
  std::optional<sim_core::Rect> lesson_panel;
  if (tutorial) {
    core::tutorial::build_overlay(*tutorial, view.width, view.height, density, frame_overlay_quads,
                                  frame_overlay_text_blocks, frame_overlay_elements);
    frame.tutorial_highlights = {tutorial->highlighted_cells, tutorial->highlight_pulse};
    const std::optional<sim_core::camera::Vec2> pointer = pointer_position();
    // Remembered for the hover step further down, and true only when a lesson is loaded and its
    // panel takes the pointer.
    panel_captures = pointer && tutorial->captures_pointer(pointer->x, pointer->y, view.width, view.height);
    lesson_panel = this->lesson_panel(view);
  }
  // No label is placed under the lesson panel or the block shelf's panel, where it would
  // show through.
  std::optional<sim_core::Rect> keep_clear = lesson_panel;
  if (input.shelf.open()) {
    const sim_core::Rect shelf = input::shelf_panel_layout(input.shelf, view.width, view.height, density).panel;
    // The labels accept one rectangle, so two panels are merged into the box around both, and the
    // gap between them stays free too. Panels (0, 0)-(100, 400) and (300, 50)-(500, 200) give (0,
    // 0)-(500, 400).
    keep_clear = keep_clear ? sim_core::Rect{std::min(keep_clear->x0, shelf.x0), std::min(keep_clear->y0, shelf.y0),
                                             std::max(keep_clear->x1, shelf.x1), std::max(keep_clear->y1, shelf.y1)}
                            : shelf;
  }
  frame.board_labels = port_labels.update(sim.board, sim.camera, {view.width, view.height, density, keep_clear});
  // The badge hangs on the same flag that makes take_pending_autosave return nothing.
  if (!autosave_enabled) {
    append_lesson_badge(view.width, view.height, density, lesson_panel, frame_overlay_quads, frame_overlay_text_blocks);
  }
  append_probe_strip(view, lesson_panel);
  append_shelf_panel(view);
  append_speed_badge(view);
  // Appended last, so its plate lies over the other panels.
  if (busy_note) append_busy_note(view);
  frame.overlay = sim_render::frame::Overlay{.quads = frame_overlay_quads,
                                             .texts = {},
                                             .text_blocks = frame_overlay_text_blocks,
                                             .elements = frame_overlay_elements};
  // No cell glows under the lesson panel.
  frame.hover = panel_captures ? std::nullopt : hover_view(input);

  const bool zoom_easing = std::fabs(sim.camera.zoom - sim.camera.zoom_target) >= kZoomSettledDistance;
  const bool interact_drag = input.interact_press.state == input::InteractPressState::Dragging ||
                             input.interact_touch.state == input::InteractPressState::Dragging;
  // The toolbox goes to half opacity while the view is moving or an interact drag is under way.
  const bool dimmed = zoom_easing || gesture_active() || interact_drag;
  frame.toolbox =
      toolbox::toolbox_view(input.toolbox, toolbox::ToolboxViewInputs{
                                               .opacity = dimmed ? 0.5f : 1.0f,
                                               .density = density,
                                               .running = sim.running,
                                               .paused = sim.paused,
                                               .can_undo = !sim.undo_stack.empty(),
                                               .can_redo = !sim.redo_stack.empty(),
                                               .selection_actions_shown = input::selection_actions_visible(input),
                                               .duplicating = input.selection.duplicating,
                                               .touch_input = input.input_source == input::InputSource::Touch,
                                           });
  frame.toolbox.run_speed_label = run_speed_info(run_speed).label;
  return frame;
}

void AppCore::append_speed_badge(Viewport view) {
  // Only running is tested, so a pause alone does not hide the badge.
  if (run_speed == RunSpeed::Normal || !sim.running) return;
  // A small dark plate in the top right corner, clear of the lesson panel's left column.
  const float size = 14.0f * density;
  const float margin = 12.0f * density;
  const float width = 9.0f * size;
  const float height = 1.9f * size;
  // At density 1 in a view 800 wide the plate is 126 by 26.6 and spans x 662 to 788, with the 12
  // pixel margin at the top and right.
  const sim_core::Rect plate{view.width - margin - width, margin, view.width - margin, margin + height};
  frame_overlay_quads.push_back(sim_render::frame::OverlayQuad{0.05f, 0.07f, 0.09f, 0.78f, plate, 0.3f * size});
  sim_render::frame::OverlayTextBlock& block = frame_overlay_text_blocks.emplace_back();
  block.text = "Speed ";
  block.text += run_speed_info(run_speed).label;
  block.ordering_id = kSpeedBadgeTextId;
  block.x0 = plate.x0;
  block.y0 = plate.y0;
  block.x1 = plate.x1;
  block.y1 = plate.y1;
  block.font_size = size;
  block.opacity = 1.0f;
  block.wrap = sim_render::frame::kWrapOff;
  block.align_h = sim_render::frame::align_value(sim_render::frame::HorizontalAlign::Centre);
  block.align_v = sim_render::frame::align_value(sim_render::frame::VerticalAlign::Middle);
}

void AppCore::append_busy_note(Viewport view) {
  // The height follows the view: 600 high gives a font of 18 and a plate 28.8 high, up to 1152
  // wide. A view 1280 wide leaves 64 on each side, and a narrower one than the plate is filled
  // from edge to edge.
  const float h = std::clamp(0.03f * view.height, 14.0f, 28.0f) * 1.6f;
  const float w = std::min(view.width, 40.0f * h);
  const float x0 = 0.5f * (view.width - w);
  const float y0 = 0.02f * view.height;
  frame_overlay_quads.push_back(
      sim_render::frame::OverlayQuad{0.05f, 0.07f, 0.09f, 0.85f, {x0, y0, x0 + w, y0 + h}, 0.0f});
  sim_render::frame::OverlayTextBlock block;
  // busy_note must hold a value; frame_input checks it before calling.
  block.text = *busy_note;
  block.ordering_id = 0;
  block.x0 = x0;
  block.x1 = x0 + w;
  block.y0 = y0;
  block.y1 = y0 + h;
  // Undoes the factor 1.6 above, which leaves the plate taller than its text.
  block.font_size = h / 1.6f;
  block.opacity = 1.0f;
  block.wrap = sim_render::frame::kWrapOn;
  block.align_h = sim_render::frame::align_value(sim_render::frame::HorizontalAlign::Centre);
  block.align_v = sim_render::frame::align_value(sim_render::frame::VerticalAlign::Middle);
  frame_overlay_text_blocks.push_back(std::move(block));
}

// Drawing and refresh_input_geometry both come through here. While a menu hides the strip, input
// therefore has no strip rectangle either.
std::optional<probes::StripLayout> AppCore::probe_strip_layout(Viewport view,
                                                               std::optional<sim_core::Rect> lesson_panel) const {
  // The pickers and the settings menu open over the band the strip sits in; they win.
  const toolbox::ToolboxState& state = input.toolbox;
  if (state.mode_picker_open || state.metal_picker_open || state.port_picker_open || state.settings_open) {
    return std::nullopt;
  }
  return probes::strip_layout_with_density(view.width, view.height, density, probes.probes.size(), lesson_panel);
}

// A loaded lesson whose prompt is hidden has no panel, so the strip and the labels may use its
// space.
std::optional<sim_core::Rect> AppCore::lesson_panel(Viewport view) const {
  if (!tutorial || !tutorial->prompt.is_shown()) return std::nullopt;
  return tutorial->compute_layout(view.width, view.height).panel;
}

// These are copies taken at the time of the call. After the viewport, density, probes, lesson
// panel or an open menu changes, this must run again, or input goes on using the old strip
// rectangle.
void AppCore::refresh_input_geometry() {
  input.density = density;
  const Viewport view = viewport();
  const std::optional<probes::StripLayout> strip = probe_strip_layout(view, lesson_panel(view));
  input.probe_strip = strip ? std::optional<sim_core::Rect>(strip->panel) : std::nullopt;
}

void AppCore::append_probe_strip(Viewport view, std::optional<sim_core::Rect> lesson_panel) {
  const std::optional<probes::StripLayout> strip = probe_strip_layout(view, lesson_panel);
  if (strip) probes::append_strip_overlay(*strip, probes, sim.board, frame_overlay_quads, frame_overlay_text_blocks);
}

// The name field takes precedence: its branch returns, so the picker is drawn only when no field
// is open. Plates are pushed before the text and highlights that belong on them.
void AppCore::append_shelf_panel(Viewport view) {
  const input::ShelfPanel& shelf = input.shelf;
  if (!shelf.open()) return;
  const input::ShelfPanelLayout layout = input::shelf_panel_layout(shelf, view.width, view.height, density);
  // Also serves as the side inset for text, which keeps it off the rounded corners.
  const float radius = 0.25f * layout.font_size;
  frame_overlay_quads.push_back({0.09f, 0.11f, 0.14f, 0.96f, layout.panel, radius});
  auto text_in = [&](const sim_core::Rect& rect, std::string text, float opacity,
                     sim_render::frame::HorizontalAlign align = sim_render::frame::HorizontalAlign::Left) {
    sim_render::frame::OverlayTextBlock block;
    block.text = std::move(text);
    // The number of blocks so far, so ids rise in the order of appending within this panel.
    block.ordering_id = frame_overlay_text_blocks.size();
    block.x0 = rect.x0 + radius;
    block.y0 = rect.y0;
    block.x1 = rect.x1 - radius;
    block.y1 = rect.y1;
    block.font_size = layout.font_size;
    block.opacity = opacity;
    block.wrap = sim_render::frame::kWrapOff;
    block.align_h = sim_render::frame::align_value(align);
    block.align_v = sim_render::frame::align_value(sim_render::frame::VerticalAlign::Middle);
    frame_overlay_text_blocks.push_back(std::move(block));
  };
  text_in(layout.title, input::shelf_panel_title(shelf), 0.8f);
  if (shelf.name_field) {
    const input::BlockNameField& field = *shelf.name_field;
    // Row 0 is the field itself; row 1, where the layout has one, carries the error.
    const sim_core::Rect& box = layout.rows[0];
    namespace colors = sim_render::toolbox::colors;
    // A typing field is outlined: its border a blue plate behind the box.
    if (field.typing) {
      const sim_render::toolbox::Rgba edge = colors::kBlue;
      frame_overlay_quads.push_back(
          {edge.r, edge.g, edge.b, 1.0f, {box.x0 - 2, box.y0 - 2, box.x1 + 2, box.y1 + 2}, radius});
    }
    frame_overlay_quads.push_back({0.18f, 0.21f, 0.26f, 1.0f, box, radius});
    if (field.suggested && !field.text.empty()) {
      // The suggestion shows selected: what is typed replaces it.
      const float text_width = sim_render::labels::text::measure_text_width(field.text, layout.font_size);
      const float x0 = box.x0 + radius;
      // The plate reaches 2 pixels past the text on either side but is cut at the box's right
      // edge, so a long name does not spill its highlight.
      frame_overlay_quads.push_back(
          {0.16f, 0.36f, 0.62f, 1.0f, {x0 - 2, box.y0 + 4, std::min(x0 + text_width + 2, box.x1), box.y1 - 4}, 0.0f});
      text_in(box, field.text, 1.0f);
    } else {
      // The underscore stands in for a caret. An empty suggestion also comes here and shows the
      // underscore alone.
      text_in(box, field.text + "_", 1.0f);
    }
    if (layout.rows.size() > 1 && !field.error.empty()) text_in(layout.rows[1], "Not saved: " + field.error, 0.8f);
    if (layout.buttons) {
      const std::optional<sim_core::camera::Vec2> pointer = pointer_position();
      for (size_t i = 0; i < layout.buttons->size(); ++i) {
        // The layout's button order must match the enum's values, because the index is cast
        // straight to a button.
        const auto button = static_cast<input::NameFieldButton>(i);
        const sim_core::Rect& rect = (*layout.buttons)[i];
        const bool hovered = pointer && rect.contains(pointer->x, pointer->y);
        // OK wears the shelf's colour, as Save as block and the Blocks button do.
        sim_render::toolbox::Rgba color = button == input::NameFieldButton::Ok ? colors::kBlocks : colors::kInactive;
        if (hovered) color = sim_render::toolbox::lighten(color, colors::kHoverLighten);
        frame_overlay_quads.push_back({color.r, color.g, color.b, 1.0f, rect, radius});
        text_in(rect, input::name_field_button_caption(field, button), 1.0f,
                sim_render::frame::HorizontalAlign::Centre);
      }
    }
    return;
  }
  if (!shelf.picker) return;
  const std::optional<sim_core::camera::Vec2> pointer = pointer_position();
  // Row i of this list is drawn in layout.rows[i], so the list must not be longer than the
  // layout's rows.
  const std::vector<input::PickerRow> rows = input::picker_rows(shelf, layout);
  for (size_t i = 0; i < rows.size(); ++i) {
    const sim_core::Rect& row = layout.rows[i];
    // Only a row that does something lights up under the pointer: one with a block or the one that
    // turns the page.
    if ((rows[i].block || rows[i].turns_page) && pointer && row.contains(pointer->x, pointer->y)) {
      frame_overlay_quads.push_back({0.22f, 0.26f, 0.33f, 1.0f, row, radius});
    }
    if (rows[i].turns_page) text_in(row, input::picker_more_caption(shelf, layout), 0.8f);
    if (!rows[i].block) continue;
    // The row's block value indexes the whole picker list, not the visible rows.
    const input::BlockPickerEntry& entry = (*shelf.picker)[*rows[i].block];
    text_in(row, entry.read_only ? entry.name + "  (course)" : entry.name, 1.0f);
  }
}

void AppCore::present(std::optional<PhysicalSize> window_size) {
  if (!render) return;
  // Counted before the submit, so skipped and failed frames count as well. At the maximum it stays
  // put instead of wrapping to zero.
  if (frames_presented != std::numeric_limits<uint64_t>::max()) ++frames_presented;
  const FrameResult result = render->encode_and_submit(frame_input());
  // Only a frame the surface took is on screen; otherwise the next one tries again.
  if (result && *result != FrameOutcome::Skipped) {
    drawn_picture = picture_state(*this);
  } else {
    drawn_picture.reset();
  }
  present_result(result, window_size);
}

// A suboptimal frame or a lost surface asks for the surface to be fitted to the window; other
// errors are only logged. Nothing is resized without a window size, or when the surface already
// has that size.
void AppCore::present_result(const FrameResult& result, std::optional<PhysicalSize> window_size) {
  bool reconfigure = false;
  if (result) {
    reconfigure = *result == FrameOutcome::PresentedSuboptimal;
  } else {
    log::warn(kCoreLogTarget, "frame render failed: " + result.error().display_text());
    reconfigure = result.error().kind == RenderErrorKind::SurfaceLost;
  }
  if (!reconfigure || !render || !window_size) return;
  if (render->surface_size() != SurfaceSize{window_size->width, window_size->height}) {
    render->resize(window_size->width, window_size->height);
  }
}

// Hands out each revision once. With revision 7 saved and the board at 9, the first call returns 9
// and the next nothing, until an edit moves the revision on. last_saved_revision is not touched
// here, since handing out a board does not mean it was written.
std::optional<PendingAutosave> AppCore::take_pending_autosave() {
  if (!autosave_enabled) return std::nullopt;
  const uint64_t revision = sim.board.revision();
  if (revision == last_saved_revision || pending_autosave_revision == revision) return std::nullopt;
  pending_autosave_revision = revision;
  // The board is copied, so the snapshot stays as it is while the simulation goes on changing its
  // own.
  return PendingAutosave{revision, std::make_shared<const Board>(sim.board)};
}

void load_board_into_sim(SimState& sim, Board board, bool start_running) {
  std::vector<sim_core::sim::Command> load;
  load.emplace_back(sim_core::sim::commands::LoadBoard{std::move(board)});
  sim_core::sim::apply_commands(sim, std::move(load));
  if (start_running) {
    // Sent as a second batch, after the load has been applied, so it acts on the new board.
    // Without start_running no pause command is sent at all.
    std::vector<sim_core::sim::Command> start;
    start.emplace_back(sim_core::sim::commands::SetPaused{false});
    sim_core::sim::apply_commands(sim, std::move(start));
  }

  // Reset before the early return, so an empty board still gets a fresh camera rather than the
  // previous board's view.
  sim.camera.reset();
  if (sim.board.size() == 0) return;
  // The infinities give way to the first cell. The size check above matters here: with no cells,
  // adding the opposite infinities would make the centre NaN.
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = std::numeric_limits<float>::infinity();
  float max_x = -std::numeric_limits<float>::infinity();
  float max_y = -std::numeric_limits<float>::infinity();
  for (const auto& entry : sim.board.cells()) {
    // Cell (x, y) is centred on world (2x, 2y).
    const float x = static_cast<float>(entry.cell.x) * 2.0f;
    const float y = static_cast<float>(entry.cell.y) * 2.0f;
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  // The middle of the occupied box, not the average of the cells: cells (0, 0) and (3, 1) span
  // world x 0 to 6 and y 0 to 2, so the centre is (3, 1). The zoom stays as the reset left it.
  sim.camera.centre = {(min_x + max_x) * 0.5f, (min_y + max_y) * 0.5f};
}

}  // namespace sim_shell::runtime
