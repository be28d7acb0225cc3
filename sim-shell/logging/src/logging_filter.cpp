#include <algorithm>
#include <cctype>

#include "sim_shell/runtime/logging.h"

namespace sim_shell::runtime::logging {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool is_valid_target(std::string_view target) {
  return !target.empty() && std::none_of(target.begin(), target.end(), [](char c) { return is_space(c) || c == '='; });
}

bool target_matches(std::string_view directive_target, std::string_view target) {
  if (!target.starts_with(directive_target)) return false;
  const std::string_view rest = target.substr(directive_target.size());
  return rest.empty() || rest.starts_with("::");
}

}  // namespace

std::optional<LevelFilter> parse_level_filter(std::string_view name) {
  struct Named {
    std::string_view name;
    LevelFilter level;
  };
  static constexpr Named kNames[] = {
      {"off", LevelFilter::Off},        {"error", LevelFilter::Error}, {"err", LevelFilter::Error},
      {"critical", LevelFilter::Error}, {"warn", LevelFilter::Warn},   {"warning", LevelFilter::Warn},
      {"info", LevelFilter::Info},      {"debug", LevelFilter::Debug}, {"trace", LevelFilter::Trace},
  };
  for (const Named& named : kNames) {
    if (equals_ignoring_case(name, named.name)) return named.level;
  }
  return std::nullopt;
}

ParsedFilter parse_filter_directives(std::string_view text) {
  ParsedFilter parsed;
  std::vector<FilterDirective>& directives = parsed.filter.target_directives;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view entry = trim(text.substr(0, comma));
    if (!entry.empty()) {
      const std::size_t equals = entry.find('=');
      if (equals == std::string_view::npos) {
        if (const auto level = parse_level_filter(entry)) {
          parsed.filter.default_level = *level;
        } else {
          parsed.invalid_directives.emplace_back(entry);
        }
      } else {
        const std::string_view target = trim(entry.substr(0, equals));
        const auto level = parse_level_filter(trim(entry.substr(equals + 1)));
        if (is_valid_target(target) && level) {
          auto same = std::find_if(directives.begin(), directives.end(),
                                   [&](const FilterDirective& d) { return d.target == target; });
          if (same != directives.end()) directives.erase(same);
          directives.push_back(FilterDirective{std::string(target), *level});
        } else {
          parsed.invalid_directives.emplace_back(entry);
        }
      }
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return parsed;
}

LevelFilter level_for_target(const LogFilter& filter, std::string_view target) {
  const FilterDirective* best = nullptr;
  for (const FilterDirective& directive : filter.target_directives) {
    if (target_matches(directive.target, target) &&
        (best == nullptr || directive.target.size() > best->target.size())) {
      best = &directive;
    }
  }
  return best != nullptr ? best->level : filter.default_level;
}

bool filter_enables(const LogFilter& filter, sim_core::log::Level level, std::string_view target) {
  // Record levels run Error = 0 .. Trace = 4; filter levels Off = 0, Error = 1 .. Trace = 5.
  return static_cast<int>(level) + 1 <= static_cast<int>(level_for_target(filter, target));
}

}  // namespace sim_shell::runtime::logging
