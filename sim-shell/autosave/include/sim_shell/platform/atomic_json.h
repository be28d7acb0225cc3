#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "sim_core/expected.h"

namespace sim_shell::platform {

// Outcome of background file work: success, or the text that is logged.
using WriteResult = sim_core::Expected<std::monostate, std::string>;

// The sibling of `path` named after its final component plus `suffix` ("a/b.json" gives
// "a/b.json.tmp"). Trailing separators are ignored when finding that component; a path
// without one (empty, a root, or ending in "." or "..") uses `fallback_name` and the
// sibling is placed inside it.
std::filesystem::path sibling_with_suffix(const std::filesystem::path& path, std::string_view fallback_name,
                                          std::string_view suffix);

// The directory holding `path`'s final component, found the same way; empty when the
// path has no directory part.
std::filesystem::path parent_directory(const std::filesystem::path& path);

// Takes a file's text piece by piece; false when a piece could not be written, and the
// producer then stops.
using TextSink = std::function<bool(std::string_view piece)>;
// Produces a file's text into a sink, so a large text never has to be held whole.
using TextSource = std::function<void(const TextSink& sink)>;

// Replaces `path` with `text` so that a crash or a power cut leaves either the old or
// the new file complete: the text goes to a temporary sibling (name + ".tmp", "data.json"
// when the path has no name) that is flushed to the storage device and then renamed onto
// `path`. Errors read `label` + " temp open failed (", " temp write failed (",
// " temp sync failed (" or " atomic replace failed (" followed by the paths and the
// system's reason. A failed write removes its temporary.
WriteResult write_json_atomically(const std::filesystem::path& path, std::string_view text, std::string_view label);
// The same for a text produced piece by piece.
WriteResult write_json_atomically(const std::filesystem::path& path, const TextSource& source, std::string_view label);

// Flushes the directory entry of `path` (its parent directory) so a completed rename
// survives a power cut. Best effort: the rename itself has already happened, so a
// failure only weakens that guarantee and is not reported.
void sync_parent_directory(const std::filesystem::path& path);

}  // namespace sim_shell::platform
