/*
 * Accepts a table name only if it has 1 to kMaxTableNameBytes bytes, each an ASCII letter, digit,
 * underscore or hyphen, which excludes dots and slashes.
 */
#include "sim_tutorial/types/vectors_check.h"

namespace sim_tutorial::types {

bool is_table_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxTableNameBytes) return false;
  for (const char c : name) {
    const bool word =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!word) return false;
  }
  return true;
}

}  // namespace sim_tutorial::types
