#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "union_find.h"

namespace sim_core::electrical {

struct CompiledBoard;
struct Device;

// Ends of a piece's devices that are not nets of the piece but constants of the settle.
inline constexpr uint32_t kHighEnd = 0xFFFF'FFFFu;  // a net a port drives high at the settle's tick
inline constexpr uint32_t kLowEnd = 0xFFFF'FFFEu;   // an undriven net that touches no channel

// A device of a piece, each end numbered within the piece or one of the two constants.
struct PieceDevice {
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t gate = 0;
  uint8_t active = 1;
  friend bool operator==(const PieceDevice&, const PieceDevice&) = default;
};

// A settle from all-low runs at one tick, so every port's drive is fixed. A net that a
// port drives is high after the first step whatever its channels do, and a net that
// touches no channel always shows its own drive: both are constants of the settle.
// Every other net changes only through the channels and gates of its devices, so the
// nets joined by devices (channel ends and gates), cut at the constants, form pieces
// that evolve independently of one another. A constant shared by several pieces acts on
// each alike: whatever a high constant joins is high anyway.
//
// Within a piece, devices are numbered in the order of their cells and nets in the order
// the devices first name them (a, b, gate), whatever numbers a compile gave them, so a
// piece keeps its numbering when it is moved or when other circuits change, and repeated
// circuits get the same one.
class CircuitPieces {
 public:
  static constexpr uint32_t kNoPiece = 0xFFFF'FFFFu;

  // Splits the circuit with the port drives at `tick`; linear in nets, devices and ports.
  void split(const CompiledBoard& board, uint64_t tick);

  uint32_t piece_count() const { return static_cast<uint32_t>(piece_net_count_.size()); }
  uint32_t net_count_of(uint32_t piece) const { return piece_net_count_[piece]; }
  // The piece's devices in the order of their cells; position j is the piece's device j.
  std::span<const uint32_t> devices_of(uint32_t piece) const {
    return {device_order_.data() + device_begin_[piece], device_order_.data() + device_begin_[piece + 1]};
  }
  // A net's number within its piece, or kHighEnd / kLowEnd for a constant.
  uint32_t end_of(uint32_t net) const { return end_[net]; }
  PieceDevice piece_device(const Device& device) const;
  // Devices whose nets are all constants: their conduction is fixed from the first step.
  const std::vector<uint32_t>& free_devices() const { return free_devices_; }
  // Whether some port drives its net at the tick (that net rises in the first step).
  bool any_driven() const { return any_driven_; }

  void clear();
  size_t memory_bytes() const;

 private:
  std::vector<uint8_t> net_kind_;  // per net: bit 0 driven, bit 1 touches a channel
  UnionFind union_find_;
  std::vector<uint32_t> end_;
  std::vector<uint32_t> piece_of_net_;
  std::vector<uint32_t> piece_net_count_;
  std::vector<uint32_t> piece_of_device_;
  std::vector<uint32_t> device_begin_;  // piece p owns device_order_[begin[p] .. begin[p + 1])
  std::vector<uint32_t> device_cursor_;
  std::vector<uint32_t> device_order_;
  std::vector<uint32_t> free_devices_;
  bool any_driven_ = false;
};

}  // namespace sim_core::electrical
