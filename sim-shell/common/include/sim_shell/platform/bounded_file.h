#pragma once

// The one way the shell reads a file that comes from outside (a board file, the autosave
// and its backup, probes, lessons, vector tables): opened without waiting, refused unless
// it is a regular file, and read no further than its size limit, so a named pipe, a device
// or a huge file can neither stall nor exhaust the program.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "sim_core/expected.h"

namespace sim_shell::platform {

// The largest board file the program or the tool reads (import, autosave, hand-over, the
// tool's board arguments): a saved board takes about 200 bytes a cell, so this leaves
// room for some 20 million cells.
inline constexpr std::size_t kMaxBoardFileBytes = std::size_t{4} << 30;

struct FileReadError {
  enum class Kind : uint8_t {
    Missing = 0,     // the file, or a directory on its way, does not exist
    NotRegular = 1,  // a directory, a pipe, a device or a socket
    TooLarge = 2,    // more bytes than the limit
    Failed = 3,      // any other failure of open or read; `reason` says which
    NotText = 4,     // read whole, but not UTF-8 text
  };
  Kind kind = Kind::Failed;
  // The reason alone, one line: the system's text, "not a regular file", or
  // "too large (N bytes, at most M)".
  std::string reason;
  // The file's size when it was too large and that size is known (a regular file).
  std::optional<uint64_t> size;
  // The limit that was applied.
  std::size_t max_bytes = 0;

  // "PATH: reason".
  std::string message(const std::filesystem::path& path) const;
};

// The whole content of the regular file at `path`, at most `max_bytes` bytes.
sim_core::Expected<std::string, FileReadError> read_bounded_file(const std::filesystem::path& path,
                                                                 std::size_t max_bytes);

// The same, for a file that must be UTF-8 text (a board file).
sim_core::Expected<std::string, FileReadError> read_bounded_text_file(const std::filesystem::path& path,
                                                                      std::size_t max_bytes);

// The rest of `in` (standard input, say), at most `max_bytes` bytes; past that, TooLarge
// without a size.
sim_core::Expected<std::string, FileReadError> read_bounded_stream(std::istream& in, std::size_t max_bytes);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text);
// The length of the well-formed UTF-8 sequence that starts at `at` (1 for ASCII), or 0
// when the bytes there are not one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

}  // namespace sim_shell::platform
