/*
 * Turns folders of board files into a list of placeable blocks and writes new ones back. Reading
 * gathers the paths of a folder, sorts them, then loads them one at a time; a file that fails to
 * load becomes a warning and the rest go on. Typed names pass through one sanitiser both when a
 * name is suggested and when it is saved, so the two agree on the file. Nothing is kept between
 * calls: the folders on disk are the only state.
 */
#include "sim_shell/blocks/shelf.h"

#include <algorithm>
#include <system_error>

#include "sim_core/board/json.h"
#include "sim_shell/platform/atomic_json.h"
#include "sim_shell/platform/bounded_file.h"

namespace sim_shell::blocks {

namespace fs = std::filesystem;

namespace {

bool name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The block files of one folder, by name; a missing folder has none.
void read_folder(const fs::path& directory, bool read_only, Shelf& shelf) {
  std::error_code error;
  if (!fs::is_directory(directory, error)) return;
  std::vector<fs::path> files;
  // increment(error) reports a failure instead of throwing; the loop then ends, the failure
  // becomes one warning below, and the paths gathered so far are still loaded.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (path.extension() != kBlockFileExtension) continue;
    if (files.size() == kMaxShelfBlocks) {
      shelf.warnings.push_back(directory.string() + ": more than " + std::to_string(kMaxShelfBlocks) +
                               " blocks, the rest are not shown");
      break;
    }
    files.push_back(path);
  }
  if (error) shelf.warnings.push_back(directory.string() + ": " + error.message());
  // Directory iteration has no set order, so sort here. Sorting per folder keeps the user's blocks
  // ahead of the shipped ones.
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return listed_before(a.stem().string(), b.stem().string()); });
  for (const fs::path& path : files) {
    auto text = platform::read_bounded_text_file(path, kMaxBlockFileBytes);
    if (!text) {
      shelf.warnings.push_back(text.error().message(path));
      continue;
    }
    auto board = sim_core::board::from_json(*text);
    if (!board) {
      shelf.warnings.push_back(path.string() + ": " + board.error().message());
      continue;
    }
    if (board->size() == 0) {
      shelf.warnings.push_back(path.string() + ": the block has no cells");
      continue;
    }
    shelf.blocks.push_back(ShelfBlock{path.stem().string(), path, read_only, std::move(*board)});
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// -1, 0 or 1 as the digit run `a` stands for less, as much as or more than `b`.
int compare_numbers(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  // With leading zeros gone, the longer run is the larger number, and equal lengths compare as
  // text. No conversion takes place, so a long run cannot overflow: "10" beats "2" by length, and
  // "007" equals "7".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::string_view digit_run(std::string_view text, size_t from) {
  size_t end = from;
  while (end < text.size() && is_digit(text[end])) ++end;
  return text.substr(from, end - from);
}

}  // namespace

bool listed_before(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      const std::string_view x = digit_run(a, i), y = digit_run(b, j);
      if (const int order = compare_numbers(x, y); order != 0) return order < 0;
      // Equal values can differ in length, so the two positions may move apart: "007" against "7"
      // steps by 3 and by 1.
      i += x.size();
      j += y.size();
      continue;
    }
    const char x = folded(a[i]), y = folded(b[j]);
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  // One name ran out first and is listed first: "gate_10" before "Gate_10b". When both end
  // together only case or zeros can differ, and the byte order below settles it.
  if (i < a.size() || j < b.size()) return j < b.size();
  return a < b;
}

std::optional<std::string> sanitized_block_name(std::string_view typed) {
  std::string name;
  for (const char c : typed) {
    // The limit counts bytes kept, so dropped characters use none of it.
    if (name.size() == kMaxBlockNameBytes) break;
    if (name_character(c)) {
      name += c;
    } else if (c == ' ' || c == '.') {
      name += '_';
    }
  }
  // Underscores alone name nothing the user typed.
  if (std::all_of(name.begin(), name.end(), [](char c) { return c == '_'; })) return std::nullopt;
  return name;
}

std::string suggested_block_name(const fs::path& user_directory) {
  std::string name;
  for (size_t number = 1; number <= kMaxSuggestedBlockNumber; ++number) {
    name = "block " + std::to_string(number);
    std::error_code error;
    // The dereference relies on the name holding letters and digits, which the sanitiser keeps:
    // "block 1" becomes block_1.json.
    const fs::path path = user_directory / (*sanitized_block_name(name) + std::string(kBlockFileExtension));
    if (!fs::exists(path, error)) break;
  }
  return name;
}

fs::path user_blocks_directory(const fs::path& data_directory) { return data_directory / kBlocksFolder; }

fs::path shipped_blocks_directory(const fs::path& course_directory) { return course_directory / kBlocksFolder; }

Shelf read_shelf(const fs::path& user_directory, const std::optional<fs::path>& shipped_directory) {
  Shelf shelf;
  read_folder(user_directory, false, shelf);
  if (shipped_directory) read_folder(*shipped_directory, true, shelf);
  return shelf;
}

SaveResult save_block(const fs::path& user_directory, std::string_view name, std::string_view text, bool replace) {
  // Starts as Failed, so the early error returns below only fill in the message.
  SaveResult result;
  const std::optional<std::string> file_name = sanitized_block_name(name);
  if (!file_name) {
    result.error = "the name has no letters or digits";
    return result;
  }
  result.path = user_directory / (*file_name + std::string(kBlockFileExtension));
  std::error_code error;
  if (!replace && fs::exists(result.path, error)) {
    result.outcome = SaveOutcome::Exists;
    return result;
  }
  // An existing folder is no error here, so only the error code is tested.
  fs::create_directories(user_directory, error);
  if (error) {
    result.error = user_directory.string() + ": " + error.message();
    return result;
  }
  platform::WriteResult written = platform::write_json_atomically(result.path, text, "block save");
  if (!written) {
    result.error = std::move(written).error();
    return result;
  }
  result.outcome = SaveOutcome::Saved;
  return result;
}

}  // namespace sim_shell::blocks
