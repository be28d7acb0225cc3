/*
 * Maps a port kind to five one-byte row masks, which append_port_tool_glyph tests dot by dot; a
 * kind outside the switch gets blank rows.
 */
#include "sim_render/port_glyph.h"

namespace sim_render::port_glyph {

std::array<uint8_t, 5> port_glyph_rows(sim_core::board::PortKind kind) {
  using sim_core::board::PortKind;
  switch (kind) {
    case PortKind::Input: return {0x1F, 0x04, 0x04, 0x04, 0x1F};
    case PortKind::Output: return {0x1F, 0x11, 0x11, 0x11, 0x1F};
    case PortKind::Clock: return {0x1F, 0x10, 0x10, 0x10, 0x1F};
    case PortKind::PowerHigh: return {0x11, 0x11, 0x11, 0x0A, 0x04};
  }
  return {0, 0, 0, 0, 0};
}

}  // namespace sim_render::port_glyph
