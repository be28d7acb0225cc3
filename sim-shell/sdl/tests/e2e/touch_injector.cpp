// Fingers for the end-to-end tests. X servers without a touch device cannot produce finger
// events, so kelvari-touch-e2e (the program plus this file; kelvari never links it) pushes
// real SDL finger events into its own queue, where they take the same way as a touch
// screen's: the adapter's conversion, then the application's routing.
//
// When KELVARI_TOUCH_INJECT names a file (a FIFO), a thread started before main reads it
// line by line, one command a line:
//   down FINGER X Y | move FINGER X Y | up FINGER X Y
// FINGER is a number below 2^31, X and Y the position normalised to the window (0..1),
// as SDL reports fingers. Commands arrive in order; each becomes one SDL_FINGERDOWN,
// SDL_FINGERMOTION or SDL_FINGERUP of one touch device that SDL itself does not know.
// A line that is not a command is reported on standard error and skipped. The thread ends
// when the last writer closes the file.
#include <SDL.h>

#include "program.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

// The injector's touch device: any id works, as long as it is not SDL's mouse-made one.
constexpr SDL_TouchID kInjectedDevice = 0x4B454C56;
// Commands are short; anything longer is not one.
constexpr size_t kMaxLine = 128;
// SDL hands out window ids from 1; the program has one window.
constexpr Uint32 kMaxWindowId = 64;

std::optional<SDL_Event> parse_command(const char* line) {
  char verb[8] = {};
  unsigned long finger = 0;
  float x = 0.0f;
  float y = 0.0f;
  char rest = 0;
  if (std::sscanf(line, "%7s %lu %f %f %c", verb, &finger, &x, &y, &rest) != 4) return std::nullopt;
  if (finger > 0x7FFFFFFFUL || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  SDL_Event event{};
  if (std::strcmp(verb, "down") == 0) {
    event.type = SDL_FINGERDOWN;
  } else if (std::strcmp(verb, "move") == 0) {
    event.type = SDL_FINGERMOTION;
  } else if (std::strcmp(verb, "up") == 0) {
    event.type = SDL_FINGERUP;
  } else {
    return std::nullopt;
  }
  event.tfinger.touchId = kInjectedDevice;
  event.tfinger.fingerId = static_cast<SDL_FingerID>(finger);
  event.tfinger.x = x;
  event.tfinger.y = y;
  event.tfinger.pressure = event.type == SDL_FINGERUP ? 0.0f : 1.0f;
  return event;
}

// The program's window, as a touch screen names it. Looked up when a command arrives: by
// then the test has seen the window, and SDL's window list no longer changes.
Uint32 program_window_id() {
  for (Uint32 id = 1; id <= kMaxWindowId; ++id) {
    if (SDL_GetWindowFromID(id) != nullptr) return id;
  }
  return 0;  // a touch screen with no window under the finger
}

void inject_from(const std::string& path) {
  std::FILE* commands = nullptr;
  do {
    commands = std::fopen(path.c_str(), "r");  // a FIFO blocks here until the test opens it
  } while (commands == nullptr && errno == EINTR);
  if (commands == nullptr) {
    std::fprintf(stderr, "touch injector: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return;
  }
  char line[kMaxLine + 2];
  bool overlong = false;
  while (std::fgets(line, sizeof line, commands) != nullptr) {
    const size_t length = std::strlen(line);
    const bool complete = length > 0 && line[length - 1] == '\n';
    if (!complete && !std::feof(commands)) {
      overlong = true;  // skip to the end of this line
      continue;
    }
    if (overlong) {
      overlong = false;
      std::fprintf(stderr, "touch injector: ignored a line longer than %zu characters\n", kMaxLine);
      continue;
    }
    std::optional<SDL_Event> event = parse_command(line);
    if (!event) {
      std::fprintf(stderr, "touch injector: ignored line: %s%s", line, complete ? "" : "\n");
      continue;
    }
    event->tfinger.windowID = program_window_id();
    if (SDL_PushEvent(&*event) != 1) std::fprintf(stderr, "touch injector: SDL_PushEvent failed: %s\n", SDL_GetError());
  }
  std::fclose(commands);
}

// Started with the program, before SDL: it only waits on the file until the test writes.
[[maybe_unused]] const bool kInjectorStarted = [] {
  const char* path = std::getenv("KELVARI_TOUCH_INJECT");
  if (path == nullptr || *path == '\0') return false;
  std::thread(inject_from, std::string(path)).detach();
  return true;
}();

}  // namespace

// The program itself, with the injector's thread already started.
int main(int argc, char** argv) { return sim_shell::sdl::run_program(argc, argv); }
