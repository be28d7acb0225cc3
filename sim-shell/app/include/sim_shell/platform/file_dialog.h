#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim_shell/platform/environment.h"

// The desktop's own open and save dialogs, asked for from a background thread. The
// application sees only `FileDialog`, so board import and export run in tests with a
// scripted dialog; the program uses `NativeFileDialog`.
namespace sim_shell::platform::file_dialog {

inline constexpr std::string_view kFileDialogLogTarget = "sim_shell::platform::file_dialog";

enum class DialogKind : uint8_t { Open = 0, Save = 1 };

// A named filter: files whose names end in "." + one of the extensions.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// Title, starting directory and owner window are left to the desktop.
struct DialogRequest {
  std::vector<FileFilter> filters;
  // The save dialog's suggested file name.
  std::optional<std::string> initial_name;
};

// The chosen path, or nothing when the user cancelled (or no dialog could be shown).
using DialogChoice = std::optional<std::filesystem::path>;

// What one way of showing a dialog achieved: the path, a cancel by the user, or no
// dialog at all (the next way is then tried).
struct BackendResult {
  enum class Outcome : uint8_t { Chosen = 0, Cancelled = 1, Unavailable = 2 };
  Outcome outcome = Outcome::Unavailable;
  std::filesystem::path path;  // when Chosen

  friend bool operator==(const BackendResult&, const BackendResult&) = default;
};

// Thread-safe: each call shows its own dialog and blocks until it closes.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  virtual DialogChoice open(const DialogRequest& request) = 0;
  virtual DialogChoice save(const DialogRequest& request) = 0;
};

// The desktop's dialogs, first found first used on every call: the XDG desktop portal's
// file chooser on the session bus, then `zenity`, then `kdialog` (found on PATH). When
// none can show a dialog the call counts as cancelled, and the first such call logs it.
class NativeFileDialog final : public FileDialog {
 public:
  explicit NativeFileDialog(EnvLookup env);

  DialogChoice open(const DialogRequest& request) override;
  DialogChoice save(const DialogRequest& request) override;

 private:
  DialogChoice choose(DialogKind kind, const DialogRequest& request);

  EnvLookup env_;
  std::atomic<bool> reported_unavailable_{false};
};

// The dialog the program uses, reading the process environment.
std::shared_ptr<FileDialog> native_file_dialog();

}  // namespace sim_shell::platform::file_dialog
