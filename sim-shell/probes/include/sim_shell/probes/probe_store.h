#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim_core/cell.h"
#include "sim_core/expected.h"
#include "sim_shell/platform/atomic_json.h"

// The probes file: the probed cells, kept beside the board's autosave in a file of their
// own so the board file keeps its format.
//   {"version": 1, "probes": [{"x": 0, "y": 2}, {"x": 7, "y": 0}]}
namespace sim_shell::probes {

inline constexpr std::string_view kStoreLogTarget = "sim_shell::probes::store";
inline constexpr std::string_view kProbesFileName = "probes.json";
// Eight probes take about a hundred bytes; anything much larger is not ours.
inline constexpr size_t kMaxProbesFileBytes = 64 * 1024;

// "probes.json" in the directory of the autosave primary.
std::filesystem::path probes_path(const std::filesystem::path& autosave_primary);

std::string probes_to_json(std::span<const sim_core::cell::Cell> cells);
// The cells of a probes file, in order; the failure says what is wrong with it.
sim_core::Expected<std::vector<sim_core::cell::Cell>, std::string> probes_from_json(std::string_view text);

// The cells stored in `path`: none when the file does not exist; none and one WARN line
// "probes file ignored: ..." when it cannot be read, is too large or is damaged.
std::vector<sim_core::cell::Cell> restore_probe_cells(const std::filesystem::path& path);

// Writes `text` to `path` crash-safely (creating its directory); blocks, for a
// background thread.
platform::WriteResult save_probes(const std::filesystem::path& path, std::string_view text);

}  // namespace sim_shell::probes
