/*
 * Looks up the functions a lesson expression may call and runs them on evaluated arguments. A name
 * is first turned into a Builtin value through a fixed table, and the call then switches on that
 * value, so no strings are compared at run time to pick the function. Each branch checks the
 * count, and where it matters the types, of its arguments before unpacking them. A failed check
 * returns the detail text of an error instead of a result. The visit functions read the counters
 * of the current run, while the others depend on their arguments alone.
 */
#include "parse/builtins.h"
#include "parse/excerpt.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "parse/value.h"

namespace sim_tutorial::parse {

namespace {

struct BuiltinName {
  std::string_view name;
  Builtin function;
};

// The array size is spelled out, so a new entry needs the count raised as well as a branch in
// `call_builtin`.
constexpr std::array<BuiltinName, 13> kBuiltins{{
    {"visited", Builtin::Visited},
    {"visited_count", Builtin::VisitedCount},
    {"round", Builtin::Round},
    {"floor", Builtin::Floor},
    {"ceil", Builtin::Ceil},
    {"abs", Builtin::Abs},
    {"int", Builtin::Int},
    {"min", Builtin::Min},
    {"max", Builtin::Max},
    {"clamp", Builtin::Clamp},
    {"string", Builtin::String},
    {"plural", Builtin::Plural},
    {"select", Builtin::Select},
}};

// "(number, string)": the argument types as function errors list them.
std::string type_list(std::span<const Value> args) {
  std::string out = "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += type_name(args[i]);
  }
  out += ')';
  return out;
}

// The exact count is checked first, so a true result lets the caller read `args[0]` to `args[count
// - 1]` as doubles without further checks.
bool all_numbers(std::span<const Value> args, std::size_t count) {
  if (args.size() != count) return false;
  for (const Value& arg : args) {
    if (!is_number(arg)) return false;
  }
  return true;
}

sim_core::Expected<Value, std::string> fail(std::string detail) { return sim_core::Unexpected{std::move(detail)}; }

// A title that no node carries counts as zero visits rather than an error. `values.visits` is
// indexed by title, so it must hold one entry per title of the program.
uint64_t visits_of(const Program& program, const RunValues& values, const std::string& title) {
  const std::optional<uint32_t> index = program.find_title(title);
  return index ? values.visits[*index] : 0;
}

// Walks "key:text" entries separated by '|' and returns the text of the first entry whose key
// matches. With "a:one|b:two|other:many", key "b" gives "two" and key "z" gives "many". Entries
// after a match are not looked at, so a missing ':' there goes unreported. An empty mapping is one
// empty entry and fails for its missing ':'.
sim_core::Expected<Value, std::string> select(const std::string& key, std::string_view mapping) {
  std::optional<std::string_view> fallback;
  while (true) {
    const std::size_t bar = mapping.find('|');
    const std::string_view entry = mapping.substr(0, bar);
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos) {
      return fail("mapping entry '" + excerpt(entry) + "' has no ':' separator");
    }
    const std::string_view entry_key = entry.substr(0, colon);
    // The entry is split at its first ':', so the text may contain further colons: "a:1:2" gives
    // "1:2".
    if (entry_key == key) return Value(std::string(entry.substr(colon + 1)));
    // The fallback is only remembered here, because an exact match may still follow; the first
    // "other" entry wins.
    if (entry_key == "other" && !fallback) fallback = entry.substr(colon + 1);
    if (bar == std::string_view::npos) break;
    mapping.remove_prefix(bar + 1);
  }
  if (fallback) return Value(std::string(*fallback));
  return fail("no match for key '" + excerpt(key) + "' and no 'other' fallback in mapping");
}

}  // namespace

Builtin find_builtin(std::string_view name) {
  for (const BuiltinName& entry : kBuiltins) {
    if (entry.name == name) return entry.function;
  }
  return Builtin::Unknown;
}

sim_core::Expected<Value, std::string> call_builtin(const Program& program, Builtin function, std::span<Value> args,
                                                    const RunValues& values) {
  switch (function) {
    case Builtin::Visited:
    case Builtin::VisitedCount: {
      if (args.size() != 1 || !is_string(args[0])) return fail("expected one string argument");
      const uint64_t visits = visits_of(program, values, std::get<std::string>(args[0]));
      if (function == Builtin::Visited) return Value(visits > 0);
      return Value(static_cast<double>(visits));
    }
    case Builtin::Round:
    case Builtin::Floor:
    case Builtin::Ceil:
    case Builtin::Abs:
    case Builtin::Int: {
      if (!all_numbers(args, 1)) return fail("expected 1 number argument, got " + type_list(args));
      const double x = std::get<double>(args[0]);
      switch (function) {
        // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
        case Builtin::Round: return Value(std::round(x));
        case Builtin::Floor: return Value(std::floor(x));
        case Builtin::Ceil: return Value(std::ceil(x));
        case Builtin::Abs: return Value(std::fabs(x));
        // Int drops the fraction towards zero, so -2.7 gives -2 where Floor gives -3.
        default: return Value(std::trunc(x));
      }
    }
    case Builtin::Min:
    case Builtin::Max: {
      if (!all_numbers(args, 2)) return fail("expected 2 number arguments, got " + type_list(args));
      const double a = std::get<double>(args[0]);
      const double b = std::get<double>(args[1]);
      // If one argument is NaN, `fmin` and `fmax` return the other one.
      return Value(function == Builtin::Min ? std::fmin(a, b) : std::fmax(a, b));
    }
    case Builtin::Clamp: {
      if (!all_numbers(args, 3)) return fail("expected 3 number arguments, got " + type_list(args));
      const double x = std::get<double>(args[0]);
      const double low = std::get<double>(args[1]);
      const double high = std::get<double>(args[2]);
      // NaN bounds are refused up front, since the `low > high` test below is false for NaN and
      // would let them through.
      if (std::isnan(low) || std::isnan(high)) return fail("a bound is not a number");
      if (low > high) {
        return fail("low bound " + text_form(args[1]) + " is above high bound " + text_form(args[2]));
      }
      // A NaN `x` fails both comparisons and comes back unchanged.
      return Value(x < low ? low : x > high ? high : x);
    }
    case Builtin::String:
      if (args.size() != 1) return fail("expected 1 argument");
      return Value(text_form(args[0]));
    case Builtin::Plural: {
      if (args.size() != 3 || !is_number(args[0]) || !is_string(args[1]) || !is_string(args[2])) {
        return fail("expected (number, string, string), got " + type_list(args));
      }
      // The sign is ignored and a tiny rounding error tolerated: 1 and -1 take the singular text,
      // while 0, 1.5 and 2 take the plural.
      const bool one = std::fabs(std::fabs(std::get<double>(args[0])) - 1.0) <= 2.220446049250313e-16;
      // The chosen string is moved out of `args`, so the caller must not read that argument
      // afterwards.
      return std::move(args[one ? 1 : 2]);
    }
    case Builtin::Select:
      if (args.size() != 2 || !is_string(args[0]) || !is_string(args[1])) {
        return fail("expected (string, string), got " + type_list(args));
      }
      return select(std::get<std::string>(args[0]), std::get<std::string>(args[1]));
    case Builtin::Unknown: break;
  }
  return fail("unknown function");
}

}  // namespace sim_tutorial::parse
