/*
 * Keeps the finished lessons and the best design of each, and converts them to and from a
 * versioned JSON text. record_finished merges a new result into a Progress in memory and tells
 * whether anything changed. progress_from_json is strict and refuses the whole text at the first
 * fault, whereas read_progress never fails: it falls back to empty progress, with a warning unless
 * the file is just missing.
 */
#include "sim_shell/lessons/progress.h"

#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>

#include "json_document.h"
#include "lesson_file.h"
#include "sim_core/log.h"

namespace sim_shell::lessons {
namespace {

using sim_core::Unexpected;
using Json = nlohmann::json;

constexpr int kProgressVersion = 1;
// The order must match the members of LessonBest, which best_from_json fills by index.
constexpr const char* kBestKeys[] = {"transistors", "cells", "ticks"};

// Compares transistors first, then cells, then ticks, smaller being better. {4, 71, 9} beats {4,
// 90, 3} because 71 < 90 settles it before ticks are looked at. Equal designs are not better.
bool better(const LessonBest& a, const LessonBest& b) {
  return std::tie(a.transistors, a.cells, a.ticks) < std::tie(b.transistors, b.cells, b.ticks);
}

sim_core::Expected<LessonBest, std::string> best_from_json(const std::string& lesson, const Json& value) {
  // Exactly three members, together with the three lookups below, leaves no room for an unknown
  // key.
  if (!value.is_object() || value.size() != 3) {
    return Unexpected{std::string("best[") + lessons::quoted(lesson) +
                      "] must be an object of transistors, cells and ticks"};
  }
  uint64_t numbers[3] = {};
  for (size_t i = 0; i < 3; ++i) {
    const auto found = value.find(kBestKeys[i]);
    // The parser stores whole numbers without a minus sign as unsigned, so -1 and 2.5 are both
    // refused here.
    if (found == value.end() || !found->is_number_unsigned()) {
      return Unexpected{std::string("best[") + lessons::quoted(lesson) + "]." + kBestKeys[i] +
                        " must be a whole number"};
    }
    numbers[i] = found->get<uint64_t>();
  }
  return LessonBest{numbers[0], numbers[1], numbers[2]};
}

}  // namespace

std::filesystem::path progress_path(const std::filesystem::path& autosave_primary) {
  return autosave_primary.parent_path() / kProgressFileName;
}

std::string progress_to_json(const Progress& progress) {
  // The ordered variant writes keys in the order of insertion, which puts "version" first; the
  // plain type would sort them.
  nlohmann::ordered_json document;
  document["version"] = kProgressVersion;
  // Created even when no lesson is finished, because progress_from_json requires the key. The same
  // holds for "best" below.
  document["finished"] = nlohmann::ordered_json::array();
  for (const std::string& name : progress.finished) document["finished"].push_back(name);
  document["best"] = nlohmann::ordered_json::object();
  for (const auto& [name, best] : progress.best) {
    document["best"][name] = {{"transistors", best.transistors}, {"cells", best.cells}, {"ticks", best.ticks}};
  }
  return document.dump(2) + "\n";
}

sim_core::Expected<Progress, std::string> progress_from_json(std::string_view text) {
  auto document = parse_json_document(text);
  if (!document) return Unexpected{document.error()};
  if (!document->is_object()) return Unexpected{"expected an object, got " + describe_json_type(*document)};
  const auto version = document->find("version");
  // Checked before the other fields, so a text with another version is refused without being
  // interpreted. A fractional form such as 1.0 is refused too.
  if (version == document->end() || !version->is_number_integer() || version->get<int64_t>() != kProgressVersion) {
    return Unexpected{std::string("\"version\" must be 1")};
  }
  Progress progress;
  const auto finished = document->find("finished");
  if (finished == document->end() || !finished->is_array()) {
    return Unexpected{std::string("\"finished\" must be a list of lesson names")};
  }
  for (const Json& name : *finished) {
    if (!name.is_string()) return Unexpected{std::string("\"finished\" must be a list of lesson names")};
    // A name listed twice is harmless, since the set keeps it once.
    progress.finished.insert(name.get<std::string>());
  }
  const auto best = document->find("best");
  if (best == document->end() || !best->is_object()) return Unexpected{std::string("\"best\" must be an object")};
  for (const auto& [name, value] : best->items()) {
    auto entry = best_from_json(name, value);
    if (!entry) return Unexpected{entry.error()};
    progress.best.emplace(name, *entry);
  }
  return progress;
}

bool record_finished(Progress& progress, const std::string& lesson, const std::optional<LessonBest>& design) {
  // True only if the lesson was not yet in the set, so finishing it again counts as a change only
  // through a better design.
  bool changed = progress.finished.insert(lesson).second;
  // Without a design, an earlier best entry is left untouched.
  if (design) {
    const auto found = progress.best.find(lesson);
    if (found == progress.best.end()) {
      progress.best.emplace(lesson, *design);
      changed = true;
    } else if (better(*design, found->second)) {
      found->second = *design;
      changed = true;
    }
  }
  return changed;
}

Progress read_progress(const std::filesystem::path& path) {
  auto text = read_lesson_file(path, kMaxProgressBytes);
  if (!text) {
    if (!text.error().missing)
      sim_core::log::warn(kProgressLogTarget, "progress file ignored: " + text.error().message);
    return {};
  }
  auto progress = progress_from_json(*text);
  if (!progress) {
    // The parser's error lacks the path, so it is added here; the read error above already
    // contains it.
    sim_core::log::warn(kProgressLogTarget, "progress file ignored: " + path.string() + ": " + progress.error());
    return {};
  }
  return std::move(*progress);
}

}  // namespace sim_shell::lessons
