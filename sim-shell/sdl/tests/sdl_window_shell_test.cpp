// The SDL adapter: event translation with hand-made SDL events, and the real event loop
// on SDL's display-less "dummy" video driver.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sdl_event_convert.h"
#include "sdl_window_shell.h"

namespace sim_shell::platform::sdl {
namespace {

namespace we = input::window_events;
namespace ue = runtime::user_events;
using input::NamedKey;
using input::WindowEvent;

// A window drawn at twice its logical size.
constexpr WindowMetrics kHiDpi{
    .window_id = 7, .logical_width = 640, .logical_height = 360, .pixel_width = 1280, .pixel_height = 720};

// Keeps the state with the caller, so a test can feed a sequence of events and see ids, modifiers
// and fingers carry over from one to the next.
std::vector<WindowEvent> convert(const SDL_Event& event, ConversionState& state) {
  return convert_event(event, kHiDpi, state);
}

// The throwaway state already matches kHiDpi (scale 2, 1280x720), so an event converted this way
// yields no extra scale or size change. Tests where one event depends on an earlier one pass their
// own state instead.
std::vector<WindowEvent> convert(const SDL_Event& event) {
  ConversionState state{.modifiers = 0, .scale_factor = 2.0, .size = {1280, 720}, .touches = {}};
  return convert(event, state);
}

// The default id is that of kHiDpi; passing another one makes an event for a window the converter
// must ignore.
SDL_Event window_event(uint8_t kind, uint32_t window_id = 7) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window_id;
  event.window.event = kind;
  return event;
}

// x and y are fractions of the window, not pixels. The finger number means something only together
// with its device, so tests that want two distinct fingers may vary either one.
SDL_Event finger_event(uint32_t type, SDL_TouchID device, SDL_FingerID finger, float x, float y) {
  SDL_Event event{};
  event.type = type;
  event.tfinger.windowID = 7;
  event.tfinger.touchId = device;
  event.tfinger.fingerId = finger;
  event.tfinger.x = x;
  event.tfinger.y = y;
  return event;
}

TEST(SdlEventConvert, PointerPositionsAreInPhysicalPixels) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = 7;
  motion.motion.x = 100;
  motion.motion.y = 50;
  std::vector<WindowEvent> events = convert(motion);
  ASSERT_EQ(events.size(), 1u);
  const auto& moved = std::get<we::CursorMoved>(events[0]);
  // Logical 100 by 50 at a scale of 2.
  EXPECT_EQ(moved.x, 200.0);
  EXPECT_EQ(moved.y, 100.0);

  // Fingers come normalised to the window: scaled to its drawable, not its logical size.
  events = convert(finger_event(SDL_FINGERDOWN, 1, 42, 0.5f, 0.25f));
  ASSERT_EQ(events.size(), 1u);
  const auto& touch = std::get<we::Touch>(events[0]);
  EXPECT_EQ(touch.phase, input::TouchPhase::Started);
  // 0.5 of 1280 and 0.25 of 720. Scaling by the logical size would have given 320 and 90.
  EXPECT_EQ(touch.x, 640.0);
  EXPECT_EQ(touch.y, 180.0);
}

// The single touch event `events` holds.
we::Touch only_touch(const std::vector<WindowEvent>& events) {
  EXPECT_EQ(events.size(), 1u);
  // EXPECT_EQ records the failure but does not stop the test, so a recognisable dummy id is
  // returned rather than letting operator[] or std::get run on the wrong contents.
  if (events.size() != 1 || !std::holds_alternative<we::Touch>(events[0])) return {.id = 0xDEAD};
  return std::get<we::Touch>(events[0]);
}

// Exact comparison of doubles works because the tests use fractions such as 0.25, 0.5 and 0.75,
// which floats hold exactly and which give whole pixels here.
void expect_touch(const we::Touch& touch, uint64_t id, input::TouchPhase phase, double x, double y) {
  EXPECT_EQ(touch.id, id);
  EXPECT_EQ(touch.phase, phase);
  EXPECT_EQ(touch.x, x);
  EXPECT_EQ(touch.y, y);
}

// Ids are handed out in landing order from 1 and are not reused after a lift: the finger that had
// id 1 lands again as 3, although 1 is free by then.
TEST(SdlFingerConvert, EachContactGetsItsOwnIdUntilItLifts) {
  using enum input::TouchPhase;
  ConversionState state;
  // SDL numbers fingers per device: finger 0 of two screens are two fingers.
  expect_touch(only_touch(convert(finger_event(SDL_FINGERDOWN, 1, 0, 0.25f, 0.5f), state)), 1, Started, 320, 360);
  // The same finger number on a second device must not be taken for the first finger landing
  // twice, which would cancel contact 1.
  expect_touch(only_touch(convert(finger_event(SDL_FINGERDOWN, 2, 0, 0.75f, 0.5f), state)), 2, Started, 960, 360);
  expect_touch(only_touch(convert(finger_event(SDL_FINGERMOTION, 1, 0, 0.5f, 0.5f), state)), 1, Moved, 640, 360);
  expect_touch(only_touch(convert(finger_event(SDL_FINGERUP, 1, 0, 0.5f, 0.75f), state)), 1, Ended, 640, 540);
  // The same finger landing again is a new contact.
  expect_touch(only_touch(convert(finger_event(SDL_FINGERDOWN, 1, 0, 0.0f, 0.0f), state)), 3, Started, 0, 0);
  // The far corner maps to the full drawable size, 1280 by 720, and not to the last pixel at 1279
  // by 719.
  expect_touch(only_touch(convert(finger_event(SDL_FINGERUP, 2, 0, 1.0f, 1.0f), state)), 2, Ended, 1280, 720);
  // A lift removes its entry, so of the three contacts only the one that landed again is left.
  ASSERT_EQ(state.touches.down.size(), 1u);
  EXPECT_EQ(state.touches.down[0].id, 3u);
}

TEST(SdlFingerConvert, OnlyContactsSeenLandingOnThisWindowReachTheEditor) {
  using enum input::TouchPhase;
  // The label is printed when an expectation fails, since the loop below runs the same checks for
  // each case.
  struct Case {
    const char* what;
    SDL_Event down;
  };
  SDL_Event other_window = finger_event(SDL_FINGERDOWN, 1, 5, 0.5f, 0.5f);
  other_window.tfinger.windowID = 8;
  const Case refused[] = {
      {"another window", other_window},
      {"made up from the mouse", finger_event(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f)},
      {"no position", finger_event(SDL_FINGERDOWN, 1, 5, std::nanf(""), 0.5f)},
  };
  // Each case gets a fresh state, so an empty result cannot stem from an earlier case.
  for (const Case& c : refused) {
    ConversionState state;
    EXPECT_TRUE(convert(c.down, state).empty()) << c.what;
    // Nothing that follows from that contact gets through either.
    SDL_Event motion = c.down;
    // The position is made valid again for the case that landed with NaN. The motion can then be
    // dropped only because its contact was never recorded, not because of its coordinates.
    motion.type = SDL_FINGERMOTION;
    motion.tfinger.x = 0.5f;
    SDL_Event lift = motion;
    lift.type = SDL_FINGERUP;
    EXPECT_TRUE(convert(motion, state).empty()) << c.what;
    EXPECT_TRUE(convert(lift, state).empty()) << c.what;
  }

  ConversionState state;
  // A touch screen with no focused window names none.
  SDL_Event unaddressed = finger_event(SDL_FINGERDOWN, 1, 5, 0.5f, 0.5f);
  unaddressed.tfinger.windowID = 0;
  expect_touch(only_touch(convert(unaddressed, state)), 1, Started, 640, 360);
  // A position the driver could not give leaves the finger where it was.
  EXPECT_TRUE(convert(finger_event(SDL_FINGERMOTION, 1, 5, INFINITY, 0.5f), state).empty());
  // The lift still has to end the contact, or the finger would stay down for good. One bad
  // coordinate discards the pair: y is a valid 0.0 here, yet the last position 640 by 360 is
  // reported.
  expect_touch(only_touch(convert(finger_event(SDL_FINGERUP, 1, 5, std::nanf(""), 0.0f), state)), 1, Ended, 640, 360);
}

TEST(SdlFingerConvert, ALostLiftCancelsTheOldContactAndTheTableIsBounded) {
  using enum input::TouchPhase;
  ConversionState state;
  convert(finger_event(SDL_FINGERDOWN, 1, 0, 0.5f, 0.5f), state);
  const std::vector<WindowEvent> events = convert(finger_event(SDL_FINGERDOWN, 1, 0, 0.25f, 0.25f), state);
  // A second landing of a finger that is still recorded means its lift went missing. The old
  // contact is cancelled at its last position before the new one starts, so the receiver does not
  // see both down at once.
  ASSERT_EQ(events.size(), 2u);
  expect_touch(std::get<we::Touch>(events[0]), 1, Cancelled, 640, 360);
  expect_touch(std::get<we::Touch>(events[1]), 2, Started, 320, 180);

  // Finger 0 is already down from above, so this starts at 1 and fills the table exactly to
  // kMaxFingersDown.
  for (SDL_FingerID finger = 1; state.touches.down.size() < kMaxFingersDown; ++finger) {
    ASSERT_EQ(only_touch(convert(finger_event(SDL_FINGERDOWN, 1, finger, 0.5f, 0.5f), state)).phase, Started);
  }
  // With the table full a new finger is ignored and no older contact is cancelled to make room.
  // Its lift is silent too, because the landing left no entry.
  EXPECT_TRUE(convert(finger_event(SDL_FINGERDOWN, 3, 0, 0.5f, 0.5f), state).empty());
  EXPECT_TRUE(convert(finger_event(SDL_FINGERUP, 3, 0, 0.5f, 0.5f), state).empty());
  // Once one lifts, the next one lands.
  EXPECT_EQ(only_touch(convert(finger_event(SDL_FINGERUP, 1, 1, 0.5f, 0.5f), state)).phase, Ended);
  // The refused finger gets in only by landing anew; its earlier attempt was not kept for later.
  EXPECT_EQ(only_touch(convert(finger_event(SDL_FINGERDOWN, 3, 0, 0.5f, 0.5f), state)).phase, Started);
}

// SDL can synthesise mouse events from touches and marks them with SDL_TOUCH_MOUSEID. Passing them
// on as well would report one finger both as a touch and as a mouse.
TEST(SdlFingerConvert, MouseEventsMadeUpFromFingersAreDropped) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = 7;
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.windowID = 7;
  button.button.button = SDL_BUTTON_LEFT;
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = 7;
  wheel.wheel.preciseY = 1.0f;
  for (SDL_Event event : {motion, button, wheel}) {
    // First converted as it stands, to show that the event is otherwise accepted. Only then does
    // the empty result below prove that the device id is what drops it.
    EXPECT_EQ(convert(event).size(), 1u) << event.type;
    switch (event.type) {
      // SDL_Event is a union and each event type keeps `which` in its own struct, so it has to be
      // set through the member that matches the type.
      case SDL_MOUSEMOTION: event.motion.which = SDL_TOUCH_MOUSEID; break;
      case SDL_MOUSEBUTTONDOWN: event.button.which = SDL_TOUCH_MOUSEID; break;
      default: event.wheel.which = SDL_TOUCH_MOUSEID; break;
    }
    EXPECT_TRUE(convert(event).empty()) << event.type;
  }
}

// After the window loses focus, lifts may never arrive, so open contacts are closed at once with
// Cancelled instead of waiting for them.
TEST(SdlFingerConvert, FocusLossCancelsEveryFingerWhereItLastWas) {
  using enum input::TouchPhase;
  ConversionState state;
  convert(finger_event(SDL_FINGERDOWN, 1, 0, 0.25f, 0.25f), state);
  convert(finger_event(SDL_FINGERDOWN, 1, 1, 0.75f, 0.25f), state);
  convert(finger_event(SDL_FINGERMOTION, 1, 1, 0.75f, 0.5f), state);
  const std::vector<WindowEvent> events = convert(window_event(SDL_WINDOWEVENT_FOCUS_LOST), state);
  // One cancel for each finger in landing order, then the focus change itself, so the gestures are
  // over before the handler hears about the focus.
  ASSERT_EQ(events.size(), 3u);
  expect_touch(std::get<we::Touch>(events[0]), 1, Cancelled, 320, 180);
  // The position comes from the last motion: 0.75 of 1280 and 0.5 of 720. The landing point would
  // have been 960 by 180.
  expect_touch(std::get<we::Touch>(events[1]), 2, Cancelled, 960, 360);
  EXPECT_FALSE(std::get<we::Focused>(events[2]).focused);
  // The fingers are still on the glass, but their gesture is over.
  EXPECT_TRUE(convert(finger_event(SDL_FINGERMOTION, 1, 1, 0.5f, 0.5f), state).empty());
  EXPECT_TRUE(convert(finger_event(SDL_FINGERUP, 1, 0, 0.5f, 0.5f), state).empty());
  // With no fingers left in the table, only the focus event remains.
  EXPECT_EQ(convert(window_event(SDL_WINDOWEVENT_FOCUS_LOST), state).size(), 1u);
}

// The function takes the list of devices present now and compares it with what the state
// remembers. A device counts as removed only if an earlier call had listed it, so contacts from a
// device that was never listed are left alone.
TEST(SdlFingerConvert, ADeviceThatWentAwayCancelsItsFingersOnly) {
  using enum input::TouchPhase;
  ConversionState state;
  const std::vector<SDL_TouchID> both = {10, 20};
  EXPECT_TRUE(cancel_fingers_of_removed_devices(both, state).empty());
  convert(finger_event(SDL_FINGERDOWN, 10, 0, 0.25f, 0.25f), state);
  convert(finger_event(SDL_FINGERDOWN, 20, 0, 0.5f, 0.5f), state);
  // A device SDL never listed: events a program pushed.
  convert(finger_event(SDL_FINGERDOWN, 99, 0, 0.75f, 0.75f), state);
  // Both listed devices are still present, and device 99 is not treated as missing merely because
  // it is absent from the list.
  EXPECT_TRUE(cancel_fingers_of_removed_devices(both, state).empty());

  const std::vector<SDL_TouchID> second_only = {20};
  // Device 10 has dropped out of the list, so its contact is cancelled at its landing point.
  // Repeating the same list must yield nothing, as the contact is already gone.
  expect_touch(only_touch(cancel_fingers_of_removed_devices(second_only, state)), 1, Cancelled, 320, 180);
  EXPECT_TRUE(cancel_fingers_of_removed_devices(second_only, state).empty());
  // An empty list removes device 20 as well, but still not device 99.
  expect_touch(only_touch(cancel_fingers_of_removed_devices({}, state)), 2, Cancelled, 640, 360);
  // Device 99 took id 3 when it landed, which is why the next landing below gets 4.
  ASSERT_EQ(state.touches.down.size(), 1u);
  EXPECT_EQ(state.touches.down[0].device, 99);
  // A device that comes back is a device like any other.
  expect_touch(only_touch(convert(finger_event(SDL_FINGERDOWN, 10, 0, 0.0f, 0.0f), state)), 4, Started, 0, 0);
}

TEST(SdlEventConvert, WheelDeltasStayInNotchesPositiveAwayFromTheUser) {
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = 7;
  wheel.wheel.preciseX = 0.0f;
  wheel.wheel.preciseY = 0.5f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  std::vector<WindowEvent> events = convert(wheel);
  ASSERT_EQ(events.size(), 1u);
  // Notches are not pixels: the window's scale of 2 is not applied, and the fraction from a
  // high-resolution wheel is kept, so 0.5 stays 0.5.
  EXPECT_EQ(std::get<we::MouseWheel>(events[0]).unit, input::ScrollUnit::Lines);
  EXPECT_EQ(std::get<we::MouseWheel>(events[0]).delta_y, 0.5f);

  // A flipped direction means that SDL delivers the values with the opposite sign, so the
  // converter negates them to keep one meaning for positive.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  EXPECT_EQ(std::get<we::MouseWheel>(convert(wheel)[0]).delta_y, -0.5f);
}

TEST(SdlEventConvert, KeysCarryTheModifierStateAndReportItsChanges) {
  // Starts with no modifiers held, so the first Ctrl press counts as a change.
  ConversionState state;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = 7;
  key.key.keysym.sym = SDLK_LCTRL;
  key.key.keysym.mod = KMOD_LCTRL;
  std::vector<WindowEvent> events = convert(key, state);
  ASSERT_EQ(events.size(), 2u);
  // The modifier change comes before the key that caused it, so a handler already has the new
  // state when it looks at the key.
  EXPECT_EQ(std::get<we::ModifiersChanged>(events[0]).modifiers, input::modifiers::kControl);
  EXPECT_EQ(std::get<we::KeyboardInput>(events[1]).key.named, NamedKey::Control);

  // The key stays a lower-case "z" although Shift is held: the logical key comes from the key
  // code, not from the text it would type. Right Shift and left Shift share one bit.
  key.key.keysym.sym = SDLK_z;
  key.key.keysym.mod = KMOD_LCTRL | KMOD_RSHIFT;
  key.key.repeat = 1;
  events = convert(key, state);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<we::ModifiersChanged>(events[0]).modifiers, input::modifiers::kControl | input::modifiers::kShift);
  const auto& z = std::get<we::KeyboardInput>(events[1]);
  EXPECT_EQ(z.key, (input::LogicalKey{NamedKey::Character, "z"}));
  EXPECT_TRUE(z.pressed);
  EXPECT_TRUE(z.repeat);

  // The modifier field still holds Ctrl and Shift, equal to what the state remembers, so the
  // release produces the key event alone.
  key.type = SDL_KEYUP;
  key.key.repeat = 0;
  events = convert(key, state);
  ASSERT_EQ(events.size(), 1u);  // modifiers unchanged
  EXPECT_FALSE(std::get<we::KeyboardInput>(events[0]).pressed);
}

TEST(SdlEventConvert, LogicalKeysModifiersAndButtons) {
  // Keys with a name carry no text, and Space counts as named. Both Enter keys map to the same
  // value. Other printable keys carry UTF-8: code point 0xE9 becomes the two bytes C3 A9. Keys
  // without a mapping, such as F5, come out as Unidentified rather than being an error.
  const std::pair<SDL_Keycode, input::LogicalKey> keys[] = {
      {SDLK_SPACE, {NamedKey::Space, ""}},     {SDLK_RETURN, {NamedKey::Enter, ""}},
      {SDLK_KP_ENTER, {NamedKey::Enter, ""}},  {SDLK_ESCAPE, {NamedKey::Escape, ""}},
      {SDLK_DELETE, {NamedKey::Delete, ""}},   {SDLK_BACKSPACE, {NamedKey::Backspace, ""}},
      {SDLK_RGUI, {NamedKey::Super, ""}},      {SDLK_1, {NamedKey::Character, "1"}},
      {SDLK_b, {NamedKey::Character, "b"}},    {0xE9, {NamedKey::Character, "\xC3\xA9"}},
      {SDLK_F5, {NamedKey::Unidentified, ""}}, {SDLK_UNKNOWN, {NamedKey::Unidentified, ""}},
  };
  for (const auto& [keycode, expected] : keys) EXPECT_EQ(logical_key(keycode), expected) << keycode;

  EXPECT_EQ(modifier_bits(KMOD_NONE), 0u);
  // Left and right variants fold into one bit each, so the side is not recoverable from the
  // result.
  EXPECT_EQ(modifier_bits(KMOD_RALT | KMOD_LGUI), input::modifiers::kAlt | input::modifiers::kSuper);

  using input::MouseButtonKind;
  // The number is filled in only for buttons without a name: 9 becomes Other with 9, while the
  // named ones hold 0.
  const std::pair<uint8_t, input::MouseButton> buttons[] = {
      {SDL_BUTTON_LEFT, {MouseButtonKind::Left, 0}},     {SDL_BUTTON_RIGHT, {MouseButtonKind::Right, 0}},
      {SDL_BUTTON_MIDDLE, {MouseButtonKind::Middle, 0}}, {SDL_BUTTON_X1, {MouseButtonKind::Back, 0}},
      {SDL_BUTTON_X2, {MouseButtonKind::Forward, 0}},    {9, {MouseButtonKind::Other, 9}},
  };
  for (const auto& [button, expected] : buttons) EXPECT_EQ(mouse_button(button), expected) << int{button};
}

TEST(SdlEventConvert, WindowChangesBecomeResizeScaleRedrawAndClose) {
  // Deliberately out of step with kHiDpi in both scale and size, so that a single size event has
  // two differences to report.
  ConversionState state{.modifiers = 0, .scale_factor = 1.0, .size = {640, 360}, .touches = {}};
  std::vector<WindowEvent> events = convert(window_event(SDL_WINDOWEVENT_SIZE_CHANGED), state);
  ASSERT_EQ(events.size(), 2u);
  // The scale goes first, so the handler knows it by the time it lays out for the new pixel size.
  EXPECT_EQ(std::get<we::ScaleFactorChanged>(events[0]).scale_factor, 2.0);
  EXPECT_EQ(std::get<we::Resized>(events[1]).size, (input::PhysicalSize{1280, 720}));
  // SDL reports one change more than once.
  EXPECT_TRUE(convert(window_event(SDL_WINDOWEVENT_SIZE_CHANGED), state).empty());

  EXPECT_TRUE(std::holds_alternative<we::RedrawRequested>(convert(window_event(SDL_WINDOWEVENT_EXPOSED))[0]));
  EXPECT_TRUE(std::holds_alternative<we::CloseRequested>(convert(window_event(SDL_WINDOWEVENT_CLOSE))[0]));
  EXPECT_EQ(std::get<we::Focused>(convert(window_event(SDL_WINDOWEVENT_FOCUS_LOST))[0]).focused, false);
  EXPECT_TRUE(convert(window_event(SDL_WINDOWEVENT_CLOSE, 8)).empty());  // another window

  // A quit event names no window, so it must not fall to the window filter that drops the close
  // for window 8 above.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_TRUE(std::holds_alternative<we::CloseRequested>(convert(quit)[0]));
}

// Counts the render contexts still alive, so an event that is dropped without being
// freed shows up.
std::atomic<int> g_live_contexts{0};

// The drawing methods return fixed results; only construction and destruction matter to the tests,
// through the counter.
struct CountedContext final : runtime::RenderContext {
  CountedContext() { ++g_live_contexts; }
  ~CountedContext() override { --g_live_contexts; }
  runtime::SurfaceSize surface_size() const override { return {}; }
  void resize(uint32_t, uint32_t) override {}
  runtime::FrameResult encode_and_submit(const runtime::FrameInput&) override {
    return runtime::FrameOutcome::Presented;
  }
};

// The event owns the context, so g_live_contexts stays raised for as long as the event sits in a
// queue and falls when the event is destroyed.
runtime::UserEvent counted_event() {
  return ue::GpuReady{runtime::RenderContextResult(std::unique_ptr<runtime::RenderContext>(new CountedContext))};
}

// Records the calls the loop makes; its script runs on resumed.
struct RecordingHandler final : runtime::EventHandler {
  std::vector<std::string> calls;
  std::vector<we::Touch> touches;
  // Keeps the window alive after on_resumed returns, since the script's own variable ends there.
  std::shared_ptr<runtime::Window> window;
  std::function<void(runtime::WindowShell&)> on_resumed;
  // Called after the name is appended to `calls`, so a script that runs here sees its own call as
  // the last entry.
  std::function<void(runtime::WindowShell&, const std::string&)> on_call;
  std::optional<input::Instant> deadline;

  // Appended directly instead of through record, so on_call does not hear of it; scripts for this
  // moment belong in on_resumed.
  void resumed(runtime::WindowShell& shell) override {
    calls.push_back("resumed");
    if (on_resumed) on_resumed(shell);
  }
  // Only redraws and touches are recorded. Other window events that the driver sends on its own,
  // such as resizes or focus changes, would make the expected lists unstable.
  void window_event(runtime::WindowShell& shell, input::WindowEvent event) override {
    if (std::holds_alternative<we::RedrawRequested>(event)) record(shell, "redraw");
    if (const auto* touch = std::get_if<we::Touch>(&event)) {
      // Stored before record, because scripts read touches.back() from on_call.
      touches.push_back(*touch);
      record(shell, "touch");
    }
  }
  void user_event(runtime::WindowShell& shell, runtime::UserEvent event) override {
    if (const auto* suspended = std::get_if<ue::SetSuspended>(&event)) {
      record(shell, suspended->suspended ? "user:suspend" : "user:resume");
    } else {
      record(shell, "user:other");
    }
  }
  void events_drained(runtime::WindowShell& shell) override {
    // The early return also skips on_call, so a script runs once for a stretch of idle rounds and
    // not for each of them.
    if (!calls.empty() && calls.back() == "drained") return;  // idle rounds are not interesting
    record(shell, "drained");
  }
  std::optional<input::Instant> wake_deadline() const override { return deadline; }
  // The deadline is not cleared here; a script that wants only one wake-up has to move it from
  // on_call.
  void deadline_reached(runtime::WindowShell& shell) override { record(shell, "deadline"); }
  void record(runtime::WindowShell& shell, const std::string& call) {
    calls.push_back(call);
    if (on_call) on_call(shell, call);
  }
};

class SdlEventLoopTest : public ::testing::Test {
 protected:
  // SDL picks its video driver when it is initialised, so the variable has to be set before
  // create. The last argument overrides a value inherited from the environment, which could
  // otherwise open real windows.
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto created = SdlEventLoop::create();
    ASSERT_TRUE(created.has_value()) << created.error();
    loop = std::move(*created);
  }

  std::unique_ptr<SdlEventLoop> loop;
};

TEST_F(SdlEventLoopTest, DeliversPostedEventsInOrderThenDrainsThenRedraws) {
  std::shared_ptr<runtime::EventProxy> proxy = loop->proxy();
  // Posted before the loop runs, so it has to wait in the queue and still come after resumed.
  ASSERT_TRUE(proxy->send_event(ue::SetSuspended{true}));

  RecordingHandler handler;
  handler.on_resumed = [&](runtime::WindowShell& shell) {
    auto window = shell.create_window(runtime::WindowAttributes{"Kelvari test", 320, 200, false, std::nullopt});
    ASSERT_TRUE(window.has_value()) << window.error();
    handler.window = *window;
    // The display-less driver has no window-system handles to offer.
    EXPECT_EQ(handler.window->native_handles().kind, runtime::NativeWindowHandles::Kind::Unavailable);
    // Asked for before the posted event is handled, yet expected after "drained": drawing waits
    // until the queue is empty, so that one frame covers all the pending events.
    handler.window->request_redraw();
    // The loop hosts one window; asking for a second is an error it returns, not a crash.
    EXPECT_FALSE(shell.create_window(runtime::WindowAttributes{"second", 10, 10, false, std::nullopt}).has_value());
  };
  std::thread poster;
  handler.on_call = [&](runtime::WindowShell& shell, const std::string& call) {
    // After the first frame the loop has nothing to do and sleeps until another thread
    // posts; that event ends the run.
    if (call == "redraw" && !poster.joinable()) {
      // The proxy is captured by value, so the thread holds its own reference. A joinable `poster`
      // also serves as the flag that it was started: a second redraw must not assign over a
      // running thread, which would terminate the program.
      poster = std::thread([proxy] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        proxy->send_event(ue::SetSuspended{false});
      });
    }
    if (call == "user:resume") shell.exit();
  };
  auto outcome = loop->run(handler);
  // Joined before the assertion, because a failed ASSERT returns from the test and destroying a
  // joinable thread terminates the process.
  poster.join();
  ASSERT_TRUE(outcome.has_value()) << outcome.error();

  // The dummy driver's own window events (shown, exposed...) may add a redraw; the order
  // of the posted events and the first round are fixed.
  ASSERT_GE(handler.calls.size(), 5u);
  EXPECT_EQ(handler.calls[0], "resumed");
  EXPECT_EQ(handler.calls[1], "user:suspend");
  EXPECT_EQ(handler.calls[2], "drained");
  EXPECT_EQ(handler.calls[3], "redraw");
  // Nothing follows the event that called exit, not even a "drained" for that round.
  EXPECT_EQ(handler.calls.back(), "user:resume");
}

TEST_F(SdlEventLoopTest, SleepsUntilTheHandlersDeadlineUnlessAnEventComesFirst) {
  std::shared_ptr<runtime::EventProxy> proxy = loop->proxy();
  RecordingHandler handler;
  const input::Instant start = input::Clock::now();
  // Set before run, so the first sleep already has to respect it.
  handler.deadline = start + std::chrono::milliseconds(150);
  std::optional<input::Instant> woke;
  std::optional<input::Instant> resumed_at;
  std::thread poster;
  handler.on_call = [&](runtime::WindowShell& shell, const std::string& call) {
    // Only the first wake-up starts the thread and moves the deadline.
    if (call == "deadline" && !woke) {
      woke = input::Clock::now();
      // A far deadline next; the posted event must end that sleep long before it.
      handler.deadline = *woke + std::chrono::seconds(30);
      poster = std::thread([proxy] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        proxy->send_event(ue::SetSuspended{false});
      });
    }
    if (call == "user:resume") {
      resumed_at = input::Clock::now();
      shell.exit();
    }
  };
  auto outcome = loop->run(handler);
  // The thread exists only if the deadline was reached; joining an empty one would throw.
  if (poster.joinable()) poster.join();
  ASSERT_TRUE(outcome.has_value()) << outcome.error();

  ASSERT_TRUE(woke.has_value());
  // Waking early is an error, while the upper bound is loose to allow for a busy machine.
  EXPECT_GE(*woke, start + std::chrono::milliseconds(150));
  EXPECT_LT(*woke, start + std::chrono::seconds(5));
  ASSERT_TRUE(resumed_at.has_value());
  // The post comes about 50 ms after the wake-up. Five seconds leaves plenty of slack and still
  // tells this apart from sleeping through to the 30 second deadline.
  EXPECT_LT(*resumed_at, *woke + std::chrono::seconds(5));
  EXPECT_EQ(std::count(handler.calls.begin(), handler.calls.end(), "deadline"), 1);
}

TEST_F(SdlEventLoopTest, EventsQueuedAtExitAreFreedAndLaterOnesDiscarded) {
  std::shared_ptr<runtime::EventProxy> proxy = loop->proxy();
  // Goes first, so that exit is called while the two counted events are still queued behind it.
  ASSERT_TRUE(proxy->send_event(ue::SetSuspended{true}));
  ASSERT_TRUE(proxy->send_event(counted_event()));
  ASSERT_TRUE(proxy->send_event(counted_event()));
  EXPECT_EQ(g_live_contexts.load(), 2);

  RecordingHandler handler;
  handler.on_call = [](runtime::WindowShell& shell, const std::string& call) {
    if (call == "user:suspend") shell.exit();
  };
  ASSERT_TRUE(loop->run(handler).has_value());
  // No "user:other" appears: events behind the exit are destroyed without being delivered.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"resumed", "user:suspend"}));
  EXPECT_EQ(g_live_contexts.load(), 0);

  // Once the loop has ended, the proxy reports false and the event is freed at once rather than
  // left in a queue nobody reads.
  EXPECT_FALSE(proxy->send_event(counted_event()));
  EXPECT_EQ(g_live_contexts.load(), 0);
}

// SDL_PushEvent is how a program hands SDL events it made itself; fingers pushed that way
// take the adapter's whole path, device check included.
TEST_F(SdlEventLoopTest, FingersPushedIntoTheQueueArriveAsTouchesInPixels) {
  // Window id 0 stands for a touch with no focused window, which the converter accepts.
  // SDL_PushEvent returns 1 only if the event was really queued; 0 means that a filter dropped it.
  const auto push_finger = [](uint32_t type, float x, float y) {
    SDL_Event event = finger_event(type, 77, 3, x, y);
    event.tfinger.windowID = 0;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  };
  RecordingHandler handler;
  handler.on_resumed = [&](runtime::WindowShell& shell) {
    auto window = shell.create_window(runtime::WindowAttributes{"Kelvari test", 320, 200, false, std::nullopt});
    ASSERT_TRUE(window.has_value()) << window.error();
    handler.window = *window;
    // Pushed only once the window exists, since fractions need its size to become pixels.
    push_finger(SDL_FINGERDOWN, 0.5f, 0.5f);
  };
  handler.on_call = [&](runtime::WindowShell& shell, const std::string& call) {
    // The finger stays down over a whole round, past the lost-device check.
    if (call == "drained" && handler.touches.size() == 1) {
      // The size check above lets this happen once: with the motion and the lift delivered, there
      // are three touches.
      push_finger(SDL_FINGERMOTION, 0.25f, 0.5f);
      push_finger(SDL_FINGERUP, 0.25f, 1.0f);
    }
    if (call == "touch" && handler.touches.back().phase == input::TouchPhase::Ended) shell.exit();
  };
  ASSERT_TRUE(loop->run(handler).has_value());

  using enum input::TouchPhase;
  ASSERT_EQ(handler.touches.size(), 3u);
  // The drawable equals the logical 320 by 200 here, so 0.5 and 0.5 give 160 by 100; later 0.25
  // gives 80 and 1.0 gives 200.
  expect_touch(handler.touches[0], 1, Started, 160, 100);
  expect_touch(handler.touches[1], 1, Moved, 80, 100);
  expect_touch(handler.touches[2], 1, Ended, 80, 200);
}

}  // namespace
}  // namespace sim_shell::platform::sdl
