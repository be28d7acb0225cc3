#pragma once

#include "../board/board_test_util.h"
#include "sim_core/electrical/electrical.h"

namespace sim_core::board::testing {

// An inverter with its corner at (ox, oy): a power port feeds P silicon through a via;
// the P channel at (ox+2, oy) is gated by N silicon from the input cell above it and
// leads to the output metal at (ox+3, oy). There is no pull-down: the output is high
// exactly while the input is low.
struct Inverter {
  Cell input;
  Cell output;
};

inline Inverter p_inverter(Board& b, int32_t ox, int32_t oy) {
  port(b, ox, oy, PortKind::PowerHigh, "VCC");
  metal_path(b, {at(ox, oy), at(ox + 1, oy)});
  silicon_path(b, SiliconKind::P, {at(ox + 1, oy), at(ox + 2, oy), at(ox + 3, oy)});
  silicon_path(b, SiliconKind::N, {at(ox + 2, oy + 1), at(ox + 2, oy)});
  metal(b, ox + 2, oy + 1, 0);
  metal(b, ox + 3, oy, 0);
  via(b, ox + 1, oy);
  via(b, ox + 2, oy + 1);
  via(b, ox + 3, oy);
  return {at(ox + 2, oy + 1), at(ox + 3, oy)};
}

// Three inverters in a ring: it never settles.
inline void ring_of_three(Board& b) {
  const Inverter s0 = p_inverter(b, 0, 0);
  const Inverter s1 = p_inverter(b, 4, -1);
  const Inverter s2 = p_inverter(b, 8, -2);
  metal_path(b, {s0.output, at(4, 0), at(5, 0), s1.input});
  metal_path(b, {s1.output, at(8, -1), at(9, -1), s2.input});
  std::vector<Cell> back = {s2.output, at(11, -3)};
  for (int32_t x = 10; x >= -1; --x) back.push_back(at(x, -3));
  for (int32_t y = -2; y <= 2; ++y) back.push_back(at(-1, y));
  back.insert(back.end(), {at(0, 2), at(1, 2), at(2, 2), s0.input});
  metal_path(b, back);
}

inline uint8_t metal_level(const electrical::ElectricalState& e, int32_t x, int32_t y) {
  return e.cell_live_state({x, y}).metal;
}

}  // namespace sim_core::board::testing
