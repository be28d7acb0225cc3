/*
 * Passes a read to the platform's bounded reader and converts its error into a FileError, with the
 * path in front and the missing flag taken from the error's kind.
 */
#include "lesson_file.h"

#include "sim_shell/platform/bounded_file.h"

namespace sim_shell::lessons {

sim_core::Expected<std::string, FileError> read_lesson_file(const std::filesystem::path& path, std::size_t max_bytes) {
  auto text = platform::read_bounded_file(path, max_bytes);
  if (text) return std::move(*text);
  using Kind = platform::FileReadError::Kind;
  const platform::FileReadError& error = text.error();
  // These two kinds get the words "cannot read: " in front of their reason; for other kinds the
  // reason stands alone, as in "not a regular file".
  const bool system = error.kind == Kind::Missing || error.kind == Kind::Failed;
  return sim_core::Unexpected{
      FileError{error.kind == Kind::Missing, path.string() + ": " + (system ? "cannot read: " : "") + error.reason}};
}

}  // namespace sim_shell::lessons
