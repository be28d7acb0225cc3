#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim_shell/runtime/app.h"
#include "sim_shell/runtime/core.h"
#include "sim_shell/runtime/render_seam.h"
#include "sim_shell/runtime/window_shell.h"

// Stand-ins for the window system and the renderer, so the application runs in tests
// without a display.
namespace sim_shell::runtime::fakes {

struct FakeWindow final : Window {
  PhysicalSize size{1280, 720};
  double scale = 1.0;
  int redraw_requests = 0;
  std::vector<bool> maximize_calls;
  std::vector<input::UiCursor> cursors;
  // Each start (the field's area) and stop (absent) of the platform's text input.
  std::vector<std::optional<sim_core::Rect>> text_inputs;

  PhysicalSize inner_size() const override { return size; }
  double scale_factor() const override { return scale; }
  void request_redraw() override { ++redraw_requests; }
  void set_maximized(bool maximized) override { maximize_calls.push_back(maximized); }
  void set_cursor(input::UiCursor cursor) override { cursors.push_back(cursor); }
  NativeWindowHandles native_handles() const override { return {}; }
  void set_text_input(std::optional<sim_core::Rect> area) override { text_inputs.push_back(area); }
};

struct FakeShell final : WindowShell {
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
  std::vector<WindowAttributes> created;
  std::optional<std::string> creation_error;
  bool exit_requested = false;

  sim_core::Expected<std::shared_ptr<Window>, std::string> create_window(const WindowAttributes& attributes) override {
    if (creation_error) return sim_core::Unexpected{*creation_error};
    created.push_back(attributes);
    return std::shared_ptr<Window>(window);
  }
  void exit() override { exit_requested = true; }
};

// Queues posted events until the test hands them to the application.
class FakeProxy final : public EventProxy {
 public:
  bool send_event(UserEvent event) override {
    {
      const std::lock_guard lock(mutex_);
      if (closed_) return false;
      events_.push_back(std::move(event));
    }
    posted_.notify_all();
    return true;
  }

  // The next posted event, waiting for it at most `timeout`.
  std::optional<UserEvent> wait_event(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    if (!posted_.wait_for(lock, timeout, [this] { return !events_.empty(); })) return std::nullopt;
    UserEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
  }

  void close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<UserEvent> events_;
  bool closed_ = false;
};

struct FakeRenderContext final : RenderContext {
  SurfaceSize size{1280, 720};
  std::vector<SurfaceSize> resizes;
  // Outcomes of the next frames, in order; Presented once they run out.
  std::deque<FrameResult> results;
  // What each submitted frame held; the frame itself only borrows its lists.
  struct Frame {
    bool overlay_only = false;
    const sim_core::sim::SimState* scene = nullptr;
    std::vector<sim_render::frame::OverlayQuad> quads;
    std::vector<sim_render::frame::OverlayTextBlock> text_blocks;
    std::vector<sim_render::frame::OverlayElement> elements;
    std::vector<sim_core::cell::Cell> tutorial_cells;
    float tutorial_intensity = 0.0f;
    float toolbox_opacity = 0.0f;
    float density = 0.0f;
    std::optional<sim_render::grid::HoverView> hover;
    size_t selected_cells = 0;
  };
  std::vector<Frame> frames;

  SurfaceSize surface_size() const override { return size; }
  void resize(uint32_t width, uint32_t height) override {
    size = {std::max<uint32_t>(width, 1), std::max<uint32_t>(height, 1)};
    resizes.push_back(size);
  }
  FrameResult encode_and_submit(const FrameInput& frame) override {
    frames.push_back(Frame{
        .overlay_only = frame.overlay_only,
        .scene = &frame.scene.sim,
        .quads = {frame.overlay.quads.begin(), frame.overlay.quads.end()},
        .text_blocks = {frame.overlay.text_blocks.begin(), frame.overlay.text_blocks.end()},
        .elements = {frame.overlay.elements.begin(), frame.overlay.elements.end()},
        .tutorial_cells = {frame.tutorial_highlights.cells.begin(), frame.tutorial_highlights.cells.end()},
        .tutorial_intensity = frame.tutorial_highlights.intensity,
        .toolbox_opacity = frame.toolbox.opacity,
        .density = frame.toolbox.density,
        .hover = frame.hover,
        .selected_cells = frame.selection.cells.size(),
    });
    if (results.empty()) return FrameOutcome::Presented;
    FrameResult result = std::move(results.front());
    results.pop_front();
    return result;
  }
};

// Time only moves when the test says so.
struct ManualClock {
  Instant now = Instant{} + std::chrono::hours(1);

  void advance(double seconds) {
    now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  std::function<Instant()> source() {
    return [this] { return now; };
  }
};

// An application on `board` with a window and a fake GPU of the window's size (1280 x
// 720), on `clock`, its GPU context delivered: what a window test starts from.
inline std::unique_ptr<App> started_app_with_gpu(sim_core::board::Board board, ManualClock& clock,
                                                 std::shared_ptr<FakeProxy> proxy, FakeShell& shell,
                                                 std::filesystem::path autosave_path) {
  AppDependencies deps;
  deps.now = clock.source();
  deps.create_render_context = [](std::shared_ptr<Window>) {
    auto context = std::make_unique<FakeRenderContext>();
    context->size = {1280, 720};
    return RenderContextResult(std::unique_ptr<RenderContext>(std::move(context)));
  };
  deps.window_icon = [] { return icon_rasterize::WindowIcon{1, 1, {1, 2, 3, 4}}; };
  auto app = std::make_unique<App>(AppCore::start(std::move(board), clock.now), proxy, std::move(autosave_path),
                                   std::move(deps));
  app->resumed(shell);
  // Other threads (a save, say) may post before the GPU start-up does: handle every event
  // until the render context has arrived.
  while (!app->core.render) {
    std::optional<UserEvent> event = proxy->wait_event();
    EXPECT_TRUE(event.has_value()) << "the render context never arrived";
    if (!event) break;
    app->user_event(shell, std::move(*event));
  }
  return app;
}

}  // namespace sim_shell::runtime::fakes
