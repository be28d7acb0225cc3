#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim_core/board/board.h"

// The shelf of saved blocks: the user's own, one board file each in blocks/NAME.json
// under Kelvari's data directory, and the blocks the course ships (read-only). Picking one
// floats it for placement as a paste does.
namespace sim_shell::blocks {

inline constexpr std::string_view kBlocksFolder = "blocks";
inline constexpr std::string_view kBlockFileExtension = ".json";
// A name longer than this is cut; the file name stays well within every file system's.
inline constexpr size_t kMaxBlockNameBytes = 40;
// A block file beyond this is skipped unread.
inline constexpr size_t kMaxBlockFileBytes = size_t{64} << 20;
// Files read from one folder at most: a folder full of files cannot stall the picker.
inline constexpr size_t kMaxShelfBlocks = 256;

// The name as a file name: letters, digits, "-" and "_" kept, spaces and dots become "_",
// everything else dropped, cut to kMaxBlockNameBytes; absent when nothing is left.
std::optional<std::string> sanitized_block_name(std::string_view typed);

// Whether the block named `a` is listed before `b`: letters without regard to case, and
// runs of digits by their value, so "gate_2" comes before "gate_10" and "block_1" before
// "Row". Names that differ only in case or leading zeros keep their byte order.
bool listed_before(std::string_view a, std::string_view b);

// The name Save as block suggests: "block 1", "block 2" and so on, the first whose file
// is not in the folder yet (after kMaxSuggestedBlockNumber tries, that one).
inline constexpr size_t kMaxSuggestedBlockNumber = 10000;
std::string suggested_block_name(const std::filesystem::path& user_directory);

// blocks/ under the data directory (the folder of the autosave).
std::filesystem::path user_blocks_directory(const std::filesystem::path& data_directory);
// blocks/ in the shipped course.
std::filesystem::path shipped_blocks_directory(const std::filesystem::path& course_directory);

struct ShelfBlock {
  std::string name;
  std::filesystem::path path;
  bool read_only = false;
  sim_core::board::Board board;
};

struct Shelf {
  // The user's blocks, then the shipped ones, each by name.
  std::vector<ShelfBlock> blocks;
  // One line per damaged or unreadable file, skipped.
  std::vector<std::string> warnings;
};

// Reads both folders; a folder that does not exist holds no blocks.
Shelf read_shelf(const std::filesystem::path& user_directory,
                 const std::optional<std::filesystem::path>& shipped_directory);

enum class SaveOutcome : uint8_t { Saved = 0, Exists = 1, Failed = 2 };

struct SaveResult {
  SaveOutcome outcome = SaveOutcome::Failed;
  std::filesystem::path path;
  std::string error;  // Failed: why
};

// Writes the block text atomically as NAME.json (the name sanitised). An existing block
// is replaced only when `replace` is set; otherwise the answer is Exists.
SaveResult save_block(const std::filesystem::path& user_directory, std::string_view name, std::string_view text,
                      bool replace);

}  // namespace sim_shell::blocks
