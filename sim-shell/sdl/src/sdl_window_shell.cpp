#define SDL_MAIN_HANDLED
#include "sdl_window_shell.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdl_event_convert.h"
#include "sdl_native_handles.h"
#include "sim_core/log.h"
#include "sim_render/labels/cursors.h"

namespace sim_shell::platform::sdl {

namespace {

namespace log = sim_core::log;
using runtime::UserEvent;

constexpr std::string_view kLogTarget = "sim_shell::platform::sdl";

// Shared by the loop and every proxy clone. While `open`, a posted event is pushed onto
// SDL's queue as a heap-allocated UserEvent that the loop takes ownership of; once the
// loop has ended, nothing more is pushed and what is still queued is freed.
struct ProxyChannel {
  std::mutex mutex;
  bool open = true;
  uint32_t event_type = 0;
};

class SdlEventProxy final : public runtime::EventProxy {
 public:
  explicit SdlEventProxy(std::shared_ptr<ProxyChannel> channel) : channel_(std::move(channel)) {}

  bool send_event(UserEvent event) override {
    const std::lock_guard lock(channel_->mutex);
    if (!channel_->open) return false;
    auto owned = std::make_unique<UserEvent>(std::move(event));
    SDL_Event sdl_event{};
    sdl_event.type = channel_->event_type;
    sdl_event.user.data1 = owned.get();
    if (SDL_PushEvent(&sdl_event) != 1) return false;
    owned.release();  // the loop owns it now
    return true;
  }

 private:
  std::shared_ptr<ProxyChannel> channel_;
};

// The nearest system cursor of the same role. SDL2 has no open or closed hand: Grab and
// Grabbing are drawn from the icon font (create_hand_cursor), and these stand in when that
// fails.
SDL_SystemCursor system_cursor_for(input::UiCursor cursor) {
  switch (cursor) {
    case input::UiCursor::Default: return SDL_SYSTEM_CURSOR_ARROW;
    case input::UiCursor::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case input::UiCursor::Pointer: return SDL_SYSTEM_CURSOR_HAND;
    case input::UiCursor::Move: return SDL_SYSTEM_CURSOR_SIZEALL;
    case input::UiCursor::Grab: return SDL_SYSTEM_CURSOR_HAND;
    case input::UiCursor::Grabbing: return SDL_SYSTEM_CURSOR_SIZEALL;
    case input::UiCursor::NotAllowed: return SDL_SYSTEM_CURSOR_NO;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

// A colour cursor of the open or closed hand at the window's density; null when SDL
// refuses it.
SDL_Cursor* create_hand_cursor(input::UiCursor cursor, double scale_factor) {
  namespace cursors = sim_render::labels::cursors;
  const cursors::Hand hand = cursor == input::UiCursor::Grab ? cursors::Hand::Open : cursors::Hand::Closed;
  const cursors::CursorImage image = cursors::rasterize_hand_cursor(hand, static_cast<float>(scale_factor));
  if (image.empty()) {
    log::debug(kLogTarget, "hand cursor unavailable, using the system cursor", {{"reason", "no glyph"}});
    return nullptr;
  }
  // SDL copies the pixels; the surface only borrows them for the call.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(image.pixels.data()), static_cast<int>(image.width), static_cast<int>(image.height), 32,
      static_cast<int>(image.width * 4), SDL_PIXELFORMAT_RGBA32);
  SDL_Cursor* created = nullptr;
  if (surface != nullptr) {
    created = SDL_CreateColorCursor(surface, static_cast<int>(image.hot_x), static_cast<int>(image.hot_y));
    SDL_FreeSurface(surface);
  }
  if (created == nullptr) {
    log::debug(kLogTarget, "hand cursor unavailable, using the system cursor", {{"reason", SDL_GetError()}});
  }
  return created;
}

bool is_hand(input::UiCursor cursor) { return cursor == input::UiCursor::Grab || cursor == input::UiCursor::Grabbing; }

class SdlWindow final : public runtime::Window {
 public:
  explicit SdlWindow(SDL_Window* window) : window_(window), id_(SDL_GetWindowID(window)) {}
  ~SdlWindow() override { close(); }

  input::PhysicalSize inner_size() const override {
    const WindowMetrics m = metrics();
    return {static_cast<uint32_t>(m.pixel_width > 0 ? m.pixel_width : 0),
            static_cast<uint32_t>(m.pixel_height > 0 ? m.pixel_height : 0)};
  }
  double scale_factor() const override { return scale_factor_of(metrics()); }
  void request_redraw() override { redraw_requested_.store(true); }
  void set_maximized(bool maximized) override {
    if (window_ == nullptr) return;
    if (maximized) {
      SDL_MaximizeWindow(window_);
    } else {
      SDL_RestoreWindow(window_);
    }
  }
  void set_cursor(input::UiCursor cursor) override {
    if (window_ == nullptr || cursor == current_cursor_) return;
    const auto index = static_cast<size_t>(cursor);
    if (is_hand(cursor)) {
      // The hands are drawn for one density; a window moved to another display gets new ones.
      const double scale = scale_factor();
      if (scale != hand_scale_) {
        free_hand_cursors();
        hand_scale_ = scale;
      }
      if (cursors_[index] == nullptr) cursors_[index] = create_hand_cursor(cursor, scale);
    }
    if (cursors_[index] == nullptr) cursors_[index] = SDL_CreateSystemCursor(system_cursor_for(cursor));
    if (cursors_[index] == nullptr) return;
    SDL_SetCursor(cursors_[index]);
    current_cursor_ = cursor;
  }

  runtime::NativeWindowHandles native_handles() const override {
    return window_ == nullptr ? runtime::NativeWindowHandles{} : native_handles_of(window_);
  }

  std::optional<std::string> clipboard_text() override {
    if (window_ == nullptr || SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return std::nullopt;
    std::string copy(text);
    SDL_free(text);
    if (copy.empty()) return std::nullopt;
    return copy;
  }
  bool set_clipboard_text(const std::string& text) override {
    return window_ != nullptr && SDL_SetClipboardText(text.c_str()) == 0;
  }
  void set_text_input(std::optional<sim_core::Rect> area) override {
    if (window_ == nullptr) return;
    if (!area) {
      SDL_StopTextInput();
      return;
    }
    // SDL places the candidate window and the on-screen keyboard in window units.
    const WindowMetrics m = metrics();
    const double sx = m.pixel_width > 0 ? static_cast<double>(m.logical_width) / m.pixel_width : 1.0;
    const double sy = m.pixel_height > 0 ? static_cast<double>(m.logical_height) / m.pixel_height : 1.0;
    SDL_Rect rect{static_cast<int>(area->x0 * sx), static_cast<int>(area->y0 * sy),
                  static_cast<int>(area->width() * sx), static_cast<int>(area->height() * sy)};
    SDL_SetTextInputRect(&rect);
    SDL_StartTextInput();
  }

  WindowMetrics metrics() const {
    WindowMetrics m;
    m.window_id = id_;
    if (window_ == nullptr) return m;
    SDL_GetWindowSize(window_, &m.logical_width, &m.logical_height);
    SDL_GetWindowSizeInPixels(window_, &m.pixel_width, &m.pixel_height);
    return m;
  }
  bool take_redraw_request() { return redraw_requested_.exchange(false); }
  bool redraw_pending() const { return redraw_requested_.load(); }

  // Destroys the native window; later calls do nothing. Only the loop thread calls it,
  // before SDL shuts down, whoever still holds this object.
  void close() {
    for (SDL_Cursor*& cursor : cursors_) {
      if (cursor != nullptr) SDL_FreeCursor(cursor);
      cursor = nullptr;
    }
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
  }

 private:
  // SDL puts its default cursor back when the cursor in use is freed.
  void free_hand_cursors() {
    for (const input::UiCursor hand : {input::UiCursor::Grab, input::UiCursor::Grabbing}) {
      SDL_Cursor*& cursor = cursors_[static_cast<size_t>(hand)];
      if (cursor != nullptr) SDL_FreeCursor(cursor);
      cursor = nullptr;
    }
  }

  SDL_Window* window_;
  uint32_t id_;
  std::atomic<bool> redraw_requested_{false};
  std::array<SDL_Cursor*, 7> cursors_{};
  input::UiCursor current_cursor_ = input::UiCursor::Default;
  // The scale factor the hand cursors in `cursors_` were drawn for.
  double hand_scale_ = 0.0;
};

const char* handle_kind_name(runtime::NativeWindowHandles::Kind kind) {
  switch (kind) {
    case runtime::NativeWindowHandles::Kind::X11: return "x11";
    case runtime::NativeWindowHandles::Kind::Wayland: return "wayland";
    case runtime::NativeWindowHandles::Kind::Unavailable: return "unavailable";
  }
  return "unavailable";
}

void set_window_icon(SDL_Window* window, const icon_rasterize::WindowIcon& icon) {
  const uint64_t expected_bytes = uint64_t{icon.width} * icon.height * 4;
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected_bytes) {
    log::debug(kLogTarget, "window icon rejected", {{"reason", "size mismatch"}});
    return;
  }
  // SDL copies the pixels; the surface only borrows them for the call.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(icon.rgba.data()), static_cast<int>(icon.width), static_cast<int>(icon.height), 32,
      static_cast<int>(icon.width * 4), SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) {
    log::debug(kLogTarget, "window icon rejected", {{"reason", SDL_GetError()}});
    return;
  }
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

// Whole milliseconds from now to `deadline`, rounded up so that the wait does not end
// just short of it; 0 once it has passed.
int timeout_until(input::Instant deadline) {
  const input::Instant now = input::Clock::now();
  if (deadline <= now) return 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
  return static_cast<int>(std::min<int64_t>(wait, std::numeric_limits<int>::max()));
}

}  // namespace

struct SdlEventLoop::State final : runtime::WindowShell {
  std::shared_ptr<ProxyChannel> channel = std::make_shared<ProxyChannel>();
  std::shared_ptr<SdlWindow> window;
  ConversionState conversion;
  bool exit_requested = false;

  sim_core::Expected<std::shared_ptr<runtime::Window>, std::string> create_window(
      const runtime::WindowAttributes& attributes) override {
    if (window) return sim_core::Unexpected{std::string("this window shell drives a single window")};
    const Uint32 flags =
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (attributes.maximized ? SDL_WINDOW_MAXIMIZED : 0);
    SDL_Window* native = SDL_CreateWindow(attributes.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          static_cast<int>(attributes.logical_width),
                                          static_cast<int>(attributes.logical_height), flags);
    if (native == nullptr) return sim_core::Unexpected{std::string(SDL_GetError())};
    if (attributes.icon) set_window_icon(native, *attributes.icon);
    window = std::make_shared<SdlWindow>(native);
    const runtime::NativeWindowHandles handles = window->native_handles();
    log::debug(kLogTarget, "native window",
               {{"kind", handle_kind_name(handles.kind)}, {"window", std::to_string(handles.window)}});
    const WindowMetrics metrics = window->metrics();
    conversion.size = window->inner_size();
    conversion.scale_factor = scale_factor_of(metrics);
    return std::shared_ptr<runtime::Window>(window);
  }

  void exit() override { exit_requested = true; }

  WindowMetrics metrics() const { return window ? window->metrics() : WindowMetrics{}; }

  void dispatch(const SDL_Event& event, runtime::EventHandler& handler) {
    if (event.type == channel->event_type) {
      std::unique_ptr<UserEvent> owned(static_cast<UserEvent*>(event.user.data1));
      handler.user_event(*this, std::move(*owned));
      return;
    }
    for (input::WindowEvent& converted : convert_event(event, metrics(), conversion)) {
      if (exit_requested) return;
      // A system redraw joins the application's own requests: at most one per round.
      if (std::holds_alternative<input::window_events::RedrawRequested>(converted)) {
        if (window) window->request_redraw();
        continue;
      }
      handler.window_event(*this, std::move(converted));
    }
  }

  // SDL 2 drops the fingers of a touch device that goes away without a word: whatever
  // was down on it is cancelled here, after each round of events.
  void cancel_fingers_of_lost_devices(runtime::EventHandler& handler) {
    std::vector<SDL_TouchID> present;
    const int count = SDL_GetNumTouchDevices();
    for (int i = 0; i < count; ++i) present.push_back(SDL_GetTouchDevice(i));
    for (input::WindowEvent& cancelled : cancel_fingers_of_removed_devices(present, conversion)) {
      if (exit_requested) return;
      handler.window_event(*this, std::move(cancelled));
    }
  }

  // Ends posting, then frees every user event still queued.
  void close_channel() {
    {
      const std::lock_guard lock(channel->mutex);
      if (!channel->open) return;
      channel->open = false;
    }
    SDL_Event queued[32];
    for (;;) {
      const int count = SDL_PeepEvents(queued, 32, SDL_GETEVENT, channel->event_type, channel->event_type);
      if (count <= 0) break;
      for (int i = 0; i < count; ++i) delete static_cast<UserEvent*>(queued[i].user.data1);
    }
  }
};

SdlEventLoop::SdlEventLoop(std::unique_ptr<State> state) : state_(std::move(state)) {}

sim_core::Expected<std::unique_ptr<SdlEventLoop>, std::string> SdlEventLoop::create() {
  SDL_SetMainReady();
  // Each modality arrives once: no mouse events made up from touches, nor the reverse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return sim_core::Unexpected{"SDL_Init failed: " + std::string(SDL_GetError())};
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  // Without a reachable display SDL falls back to drivers that show nothing; the program
  // would then run unseen until killed. Only a deliberate choice of such a driver counts.
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  const bool headless = driver == "offscreen" || driver == "dummy" || driver == "evdev";
  if (headless && (requested == nullptr || std::string_view(requested).find(driver) == std::string_view::npos)) {
    SDL_Quit();
    return sim_core::Unexpected{"no display available (only SDL's \"" + driver + "\" video driver could start)"};
  }
  log::info(kLogTarget, "window system ready", {{"video_driver", driver}});
  const Uint32 event_type = SDL_RegisterEvents(1);
  if (event_type == static_cast<Uint32>(-1)) {
    std::string error = "SDL_RegisterEvents failed: " + std::string(SDL_GetError());
    SDL_Quit();
    return sim_core::Unexpected{std::move(error)};
  }
  auto state = std::make_unique<State>();
  state->channel->event_type = event_type;
  return std::unique_ptr<SdlEventLoop>(new SdlEventLoop(std::move(state)));
}

SdlEventLoop::~SdlEventLoop() {
  state_->close_channel();
  if (state_->window) state_->window->close();
  SDL_Quit();
}

std::shared_ptr<runtime::EventProxy> SdlEventLoop::proxy() const {
  return std::make_shared<SdlEventProxy>(state_->channel);
}

sim_core::Expected<std::monostate, std::string> SdlEventLoop::run(runtime::EventHandler& handler) {
  State& state = *state_;
  handler.resumed(state);
  while (!state.exit_requested) {
    SDL_Event event;
    // Sleep until something happens or the handler's deadline passes, unless a frame is
    // already due.
    bool have_event = false;
    if (state.window && state.window->redraw_pending()) {
      have_event = SDL_PollEvent(&event) == 1;
    } else if (const std::optional<input::Instant> deadline = handler.wake_deadline()) {
      have_event = SDL_WaitEventTimeout(&event, timeout_until(*deadline)) == 1;
      // SDL reports a timeout and an error alike; only a deadline really passed wakes.
      if (!have_event && input::Clock::now() >= *deadline) handler.deadline_reached(state);
    } else {
      if (SDL_WaitEvent(&event) == 0) {
        state.close_channel();
        return sim_core::Unexpected{"SDL_WaitEvent failed: " + std::string(SDL_GetError())};
      }
      have_event = true;
    }
    while (have_event && !state.exit_requested) {
      state.dispatch(event, handler);
      if (state.exit_requested) break;
      have_event = SDL_PollEvent(&event) == 1;
    }
    if (state.exit_requested) break;
    state.cancel_fingers_of_lost_devices(handler);
    if (state.exit_requested) break;
    handler.events_drained(state);
    if (!state.exit_requested && state.window && state.window->take_redraw_request()) {
      handler.window_event(state, input::window_events::RedrawRequested{});
    }
  }
  state.close_channel();
  return std::monostate{};
}

}  // namespace sim_shell::platform::sdl
