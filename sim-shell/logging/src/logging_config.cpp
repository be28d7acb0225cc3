#include <limits>

#include "sim_shell/runtime/logging.h"

namespace sim_shell::runtime::logging {

namespace {

// Decodes `text` as UTF-8 into code points; absent when it is not valid UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::vector<char32_t>> decode_utf8(std::string_view text) {
  std::vector<char32_t> code_points;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      length = 1, value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
      return std::nullopt;
    }
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    code_points.push_back(value);
    i += length;
  }
  return code_points;
}

// Unicode White_Space, the set a text trim removes.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The variable's value when it is set, valid UTF-8 and not only white space.
std::optional<std::string> usable_text(const platform::EnvLookup& env, std::string_view name) {
  std::optional<std::string> value = env(name);
  if (!value) return std::nullopt;
  const auto code_points = decode_utf8(*value);
  if (!code_points) return std::nullopt;
  bool blank = true;
  for (char32_t c : *code_points) blank = blank && is_white_space(c);
  if (blank) return std::nullopt;
  return value;
}

uint64_t limit_or_default(const platform::EnvLookup& env, std::string_view name, uint64_t fallback) {
  const std::optional<std::string> value = env(name);
  if (!value) return fallback;
  const std::optional<uint64_t> limit = parse_log_limit(*value);
  return limit && *limit != 0 ? *limit : fallback;
}

std::filesystem::path system_temp_dir(const platform::EnvLookup& env) {
  if (std::optional<std::string> tmpdir = env("TMPDIR"); tmpdir && !tmpdir->empty()) return *tmpdir;
  return "/tmp";
}

}  // namespace

std::optional<uint64_t> parse_log_limit(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::filesystem::path resolve_log_dir(const platform::EnvLookup& env) {
  if (std::optional<std::string> dir = usable_text(env, "SIM_LOG_DIR")) return std::filesystem::path(*dir);
  if (std::optional<std::string> state = env("XDG_STATE_HOME")) {
    return std::filesystem::path(*state) / "kelvari" / "logs";
  }
  if (std::optional<std::string> home = env("HOME")) {
    return std::filesystem::path(*home) / ".local" / "state" / "kelvari" / "logs";
  }
  // Same doubled product directory as the autosave fallback.
  return system_temp_dir(env) / "kelvari" / "kelvari" / "logs";
}

LogConfig read_log_config(const platform::EnvLookup& env) {
  LogConfig config;
  config.log_dir = resolve_log_dir(env);
  config.filter_directives = usable_text(env, "SIM_LOG_FILTER").value_or(std::string(kDefaultFilterDirectives));
  config.max_files = limit_or_default(env, "SIM_LOG_MAX_FILES", kDefaultMaxFiles);
  config.max_total_bytes = limit_or_default(env, "SIM_LOG_MAX_TOTAL_BYTES", kDefaultMaxTotalBytes);
  return config;
}

ParsedFilter select_log_filter(const platform::EnvLookup& env, const LogConfig& config) {
  if (std::optional<std::string> own = usable_text(env, kFacilityFilterVariable)) {
    ParsedFilter parsed = parse_filter_directives(*own);
    if (parsed.invalid_directives.empty()) return parsed;
  }
  return parse_filter_directives(config.filter_directives);
}

std::string log_file_name(std::chrono::system_clock::time_point now) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  uint64_t count = millis > 0 ? static_cast<uint64_t>(millis) : 0;
  std::string hex;
  do {
    hex.insert(hex.begin(), "0123456789abcdef"[count % 16]);
    count /= 16;
  } while (count != 0);
  return "sim-shell-0x" + hex + ".log";
}

}  // namespace sim_shell::runtime::logging
