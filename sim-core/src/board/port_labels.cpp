/*
 * Builds and reads port labels made of a kind's prefix and a decimal number, such as I3 or VCC1.
 * New labels go one past the highest number found, so gaps are not filled.
 */
#include "sim_core/board/port_labels.h"

#include <limits>

namespace sim_core::board {

std::string_view port_label_prefix(PortKind kind) {
  switch (kind) {
    case PortKind::Input: return "I";
    case PortKind::Output: return "O";
    case PortKind::Clock: return "C";
    case PortKind::PowerHigh: return "VCC";
  }
  return "";
}

std::optional<uint32_t> port_label_number(std::string_view label, std::string_view prefix) {
  if (!label.starts_with(prefix)) return std::nullopt;
  std::string_view digits = label.substr(prefix.size());
  // One plus sign is accepted, so "I+7" reads as 7.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checking after each digit keeps the 64-bit value from overflowing, however long the label.
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

uint32_t next_port_label_number(uint32_t number) {
  // Stays at the maximum instead of wrapping to 0.
  return number == std::numeric_limits<uint32_t>::max() ? number : number + 1;
}

// A null board, or one without a numbered label of this kind, gives number 1.
std::string next_port_label(const Board* board, PortKind kind) {
  const std::string_view prefix = port_label_prefix(kind);
  uint32_t next = 1;
  if (board != nullptr) {
    for (const auto& entry : board->cells()) {
      if (!entry.value.port) continue;
      const auto number = port_label_number(entry.value.port->label, prefix);
      if (!number) continue;
      const uint32_t after = next_port_label_number(*number);
      if (after > next) next = after;
    }
  }
  return std::string(prefix) + std::to_string(next);
}

}  // namespace sim_core::board
