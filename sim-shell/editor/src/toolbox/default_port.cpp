#include "sim_shell/toolbox/default_port.h"

#include <limits>
#include <string>

namespace sim_shell::toolbox {

using sim_core::board::PortKind;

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
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

sim_core::board::Port default_port_for_board(const sim_core::board::Board* board, PortKind kind) {
  const std::string_view prefix = port_label_prefix(kind);
  uint32_t next = 1;
  if (board != nullptr) {
    for (const auto& entry : board->cells()) {
      if (!entry.value.port) continue;
      const auto number = port_label_number(entry.value.port->label, prefix);
      if (!number) continue;
      const uint32_t after = *number == std::numeric_limits<uint32_t>::max() ? *number : *number + 1;
      if (after > next) next = after;
    }
  }
  sim_core::board::Port port;
  port.kind = kind;
  port.label = std::string(prefix) + std::to_string(next);
  port.initial_state = false;
  port.clock_period_ticks = kind == PortKind::Input || kind == PortKind::Clock ? 16 : 1;
  return port;
}

}  // namespace sim_shell::toolbox
