/*
 * Turns a list of probe cells into a small JSON text and back, and keeps that text in a file
 * beside the autosave. Reading takes all or nothing: one bad entry refuses the whole document with
 * a reason, which restore_probe_cells logs before it returns an empty list. Saving hands its
 * failure back to the caller instead. Whether a cell holds a port is not checked here, since no
 * board is at hand.
 */
#include "sim_shell/probes/probe_store.h"

#include <limits>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "sim_core/log.h"
#include "sim_shell/platform/bounded_file.h"

namespace sim_shell::probes {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using sim_core::cell::Cell;

// The document is an object holding an array of objects: nothing nests deeper.
constexpr int kMaxDepth = 3;

// Fractions are refused, even 1.0. Unsigned values are tested first because a large one read as
// int64_t could wrap: 18446744073709551615 would turn into -1 and pass.
std::optional<int32_t> coordinate(const json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(v);
  }
  const auto v = value.get<int64_t>();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(v);
}

}  // namespace

fs::path probes_path(const fs::path& autosave_primary) {
  return platform::parent_directory(autosave_primary) / kProbesFileName;
}

// Only integers go in, so nothing needs escaping, and the same cells in the same order always give
// the same text.
std::string probes_to_json(std::span<const Cell> cells) {
  std::string text = "{\"version\": 1, \"probes\": [";
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) text += ", ";
    text += "{\"x\": " + std::to_string(cells[i].x) + ", \"y\": " + std::to_string(cells[i].y) + "}";
  }
  text += "]}\n";
  return text;
}

sim_core::Expected<std::vector<Cell>, std::string> probes_from_json(std::string_view text) {
  using Failure = sim_core::Unexpected<std::string>;
  bool too_deep = false;
  // Deeper values are dropped as they are read, so a hostile file costs no memory.
  const auto limit = [&](int depth, json::parse_event_t, json&) {
    // The reader counts the root object as depth 0, the array as 1, an entry as 2 and its x and y
    // as 3. Once set, the flag also drops everything that follows.
    if (depth > kMaxDepth) too_deep = true;
    return !too_deep;
  };
  // The JSON reader takes a NUL byte for the end of its input and would ignore the rest.
  if (text.find('\0') != std::string_view::npos) return Failure{"not JSON"};
  const json document = json::parse(text, limit, false);
  // Tested before is_discarded(), because dropping values can discard the root too, and the reason
  // would then read "not JSON".
  if (too_deep) return Failure{"nested deeper than a probes file"};
  if (document.is_discarded()) return Failure{"not JSON"};
  if (!document.is_object()) return Failure{"not a JSON object"};
  const auto version = document.find("version");
  // The type is checked before get(), which throws on a string.
  if (version == document.end() || !version->is_number_integer() || version->get<int64_t>() != 1) {
    return Failure{"\"version\" is not 1"};
  }
  const auto list = document.find("probes");
  if (list == document.end() || !list->is_array()) return Failure{"\"probes\" is not an array"};
  std::vector<Cell> cells;
  for (size_t i = 0; i < list->size(); ++i) {
    const json& entry = (*list)[i];
    const std::string where = "probes[" + std::to_string(i) + "]";
    // Exactly two members, x and y among them, leaves no room for other keys. The lookups below
    // need both keys present, as operator[] on a const object does not add a missing one.
    if (!entry.is_object() || entry.size() != 2 || !entry.contains("x") || !entry.contains("y")) {
      return Failure{where + " is not an object of x and y"};
    }
    const auto x = coordinate(entry["x"]);
    const auto y = coordinate(entry["y"]);
    if (!x || !y) return Failure{where + " has a coordinate that is not a 32-bit whole number"};
    cells.push_back(Cell{*x, *y});
  }
  return cells;
}

std::vector<Cell> restore_probe_cells(const fs::path& path) {
  const auto read = platform::read_bounded_file(path, kMaxProbesFileBytes);
  if (!read) {
    // A missing file is the normal state before the first save, so it gives no warning.
    if (read.error().kind != platform::FileReadError::Kind::Missing) {
      sim_core::log::warn(kStoreLogTarget, "probes file ignored: " + read.error().message(path));
    }
    return {};
  }
  auto cells = probes_from_json(*read);
  if (!cells) {
    sim_core::log::warn(kStoreLogTarget, "probes file ignored: " + path.string() + ": " + cells.error());
    return {};
  }
  return std::move(*cells);
}

platform::WriteResult save_probes(const fs::path& path, std::string_view text) {
  const fs::path directory = platform::parent_directory(path);
  // A bare file name has no directory part, and there is nothing to create for it.
  if (!directory.empty()) {
    std::error_code error;
    // The error_code form does not throw, and a directory that already exists is no error.
    fs::create_directories(directory, error);
    if (error) return sim_core::Unexpected{error.message()};
  }
  return platform::write_json_atomically(path, text, "probes");
}

}  // namespace sim_shell::probes
