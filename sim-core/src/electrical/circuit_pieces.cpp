/*
 * Splits a compiled board into pieces that can be looked at separately: nets that touch a channel
 * and are not driven at the given tick, joined through the devices that name them. The split
 * classes the nets, unites them, groups the devices by piece and last numbers the nets inside each
 * piece. Reading a device in its piece's terms relies on the numbers left by the latest split, so
 * both must use the same board.
 */
#include "circuit_pieces.h"

#include <algorithm>

#include "sim_core/electrical/electrical.h"

namespace sim_core::electrical {

namespace {

constexpr uint8_t kDriven = 1;
constexpr uint8_t kTouchesChannel = 2;
// Marks a net of a piece until it gets its number, so it must differ from the fixed ends and from
// every real number.
constexpr uint32_t kUnnumbered = 0xFFFF'FFFDu;

}  // namespace

void CircuitPieces::split(const CompiledBoard& board, uint64_t tick) {
  const uint32_t net_count = board.net_count;
  const auto& devices = board.devices;

  net_kind_.assign(net_count, 0);
  any_driven_ = false;
  for (const CompiledPort& port : board.ports) {
    if (!port_drives(port.kind, port.initial_state, port.clock_period_ticks, tick)) continue;
    net_kind_[port.net] |= kDriven;
    any_driven_ = true;
  }
  for (const Device& d : devices) {
    net_kind_[d.a] |= kTouchesChannel;
    net_kind_[d.b] |= kTouchesChannel;
  }
  // The exact comparison leaves out a net that is also driven, so circuits that share only a
  // driven net stay separate pieces.
  auto in_piece = [this](uint32_t net) { return net_kind_[net] == kTouchesChannel; };

  union_find_.reset(net_count);
  for (const Device& d : devices) {
    uint32_t first = kNoNet;
    for (uint32_t net : {d.a, d.b, d.gate}) {
      if (!in_piece(net)) continue;
      if (first == kNoNet) {
        first = net;
      } else {
        union_find_.unite(first, net);
      }
    }
  }

  // A set's root is its smallest net, so ascending order meets the root of a piece first.
  end_.resize(net_count);
  // Entries of an earlier split may remain here, but the loop below writes both arrays for every
  // net.
  piece_of_net_.resize(net_count);
  piece_net_count_.clear();
  for (uint32_t net = 0; net < net_count; ++net) {
    if (!in_piece(net)) {
      end_[net] = (net_kind_[net] & kDriven) != 0 ? kHighEnd : kLowEnd;
      piece_of_net_[net] = kNoPiece;
      continue;
    }
    const uint32_t root = union_find_.find(net);
    uint32_t piece = 0;
    if (root == net) {
      piece = static_cast<uint32_t>(piece_net_count_.size());
      piece_net_count_.push_back(0);
    } else {
      piece = piece_of_net_[root];
    }
    piece_of_net_[net] = piece;
    end_[net] = kUnnumbered;
    ++piece_net_count_[piece];
  }

  // Devices grouped by piece with a counting sort.
  const uint32_t pieces = piece_count();
  device_begin_.assign(size_t{pieces} + 1, 0);
  piece_of_device_.resize(devices.size());
  free_devices_.clear();
  for (uint32_t i = 0; i < devices.size(); ++i) {
    const Device& d = devices[i];
    // Any terminal inside a piece will do, because the uniting pass already joined all such nets
    // of one device.
    uint32_t piece = piece_of_net_[d.a];
    if (piece == kNoPiece) piece = piece_of_net_[d.b];
    if (piece == kNoPiece) piece = piece_of_net_[d.gate];
    piece_of_device_[i] = piece;
    if (piece == kNoPiece) {
      free_devices_.push_back(i);
    } else {
      // Counts sit one slot late so that the running sum turns them into start positions: pieces
      // of 2 and 3 devices give 0, 2, 3 and then 0, 2, 5.
      ++device_begin_[piece + 1];
    }
  }
  for (uint32_t p = 0; p < pieces; ++p) device_begin_[p + 1] += device_begin_[p];
  // The cursors advance as devices are placed, while the start positions stay intact for the sort
  // below.
  device_cursor_.assign(device_begin_.begin(), device_begin_.end() - 1);
  device_order_.resize(device_begin_.back());
  for (uint32_t i = 0; i < devices.size(); ++i) {
    const uint32_t piece = piece_of_device_[i];
    if (piece != kNoPiece) device_order_[device_cursor_[piece]++] = i;
  }

  // Within a piece, devices go in the order of their cells and nets in the order the
  // devices first name them: the form does not depend on how a compile numbered them.
  auto cell_order = [&devices](uint32_t a, uint32_t b) {
    return devices[a].y != devices[b].y ? devices[a].y < devices[b].y : devices[a].x < devices[b].x;
  };
  for (uint32_t p = 0; p < pieces; ++p) {
    const auto begin = device_order_.begin() + device_begin_[p];
    const auto end = device_order_.begin() + device_begin_[p + 1];
    std::sort(begin, end, cell_order);
    uint32_t next = 0;
    for (auto it = begin; it != end; ++it) {
      const Device& d = devices[*it];
      for (uint32_t net : {d.a, d.b, d.gate}) {
        // A net keeps the number from its first mention. If the first device names piece nets 7
        // and 4 and the next names 4 and 9, they become 0, 1 and 2. Each net of a piece is a
        // channel end of some device in it, so none stays unnumbered.
        if (end_[net] == kUnnumbered) end_[net] = next++;
      }
    }
  }
}

PieceDevice CircuitPieces::piece_device(const Device& device) const {
  return PieceDevice{end_[device.a], end_[device.b], end_[device.gate], device.active};
}

void CircuitPieces::clear() { *this = CircuitPieces{}; }

size_t CircuitPieces::memory_bytes() const {
  // Counts reserved capacity rather than current size, as the buffers are reused between splits.
  auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  return bytes(net_kind_) + size_t{union_find_.size()} * sizeof(uint32_t) + bytes(end_) + bytes(piece_of_net_) +
         bytes(piece_net_count_) + bytes(piece_of_device_) + bytes(device_begin_) + bytes(device_cursor_) +
         bytes(device_order_) + bytes(free_devices_);
}

}  // namespace sim_core::electrical
