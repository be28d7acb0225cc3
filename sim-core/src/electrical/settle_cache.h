#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "circuit_pieces.h"
#include "piece_settle.h"

namespace sim_core::electrical {

struct CompiledBoard;

// A settle from all-low ends after this many steps even when it has not settled.
inline constexpr uint32_t kSettleStepLimit = 512;

// How the last settle got its pieces.
struct SettleCounts {
  uint32_t pieces = 0;
  uint32_t settled_pieces = 0;  // pieces whose form was not known and were stepped
};

// The settle from all-low of a whole circuit, put together from its independent pieces
// (see CircuitPieces). A piece's result depends only on its form (its devices in its own
// numbering, with the constants it touches), so results are kept by form: repeated
// circuits and circuits an edit did not touch are stepped once, whatever numbers the
// compile gave their nets. A found form is compared whole, not only by its hash. Forms
// the current circuit does not use are dropped once they hold a quarter of the stored
// devices, so the cache holds at most a third more than the current circuit's forms, and
// an edit that changes one piece does not move every stored form.
//
// The board's settle runs steps until one changes nothing, at most kSettleStepLimit: as
// many as its slowest piece takes (capped), and a piece that takes fewer is at its fixed
// point by then. So each piece's stored state is the board's.
class SettleCache {
 public:
  // Replaces levels and conduction by the settle from all-low levels and no conduction
  // at `tick`; returns how many of its steps changed something (0 to kSettleStepLimit).
  uint32_t settle(const CompiledBoard& board, uint64_t tick, std::vector<uint8_t>& levels,
                  std::vector<uint8_t>& conduction);
  // Devices whose conduction changed in the settle's last step (none when it settled).
  const std::vector<uint32_t>& last_switched() const { return last_switched_; }
  SettleCounts last_counts() const { return counts_; }
  size_t form_count() const { return forms_.size(); }

  void clear();
  size_t memory_bytes() const;

 private:
  // A settled form: its devices and its end state live in the pools below.
  struct Form {
    uint64_t hash = 0;
    uint32_t net_count = 0;
    uint32_t device_count = 0;
    uint32_t device_begin = 0;  // into form_devices_ and form_conduction_
    uint32_t level_begin = 0;   // into form_levels_
    uint32_t switched_begin = 0;
    uint32_t switched_count = 0;
    uint32_t steps = 0;
    bool used = false;
  };

  uint32_t find_or_settle(uint32_t net_count);
  uint32_t add_form(uint64_t hash, uint32_t net_count, uint32_t steps);
  void insert_into_table(uint32_t form);
  void rebuild_table(size_t slots);
  void drop_unused_forms();

  CircuitPieces pieces_;
  PieceSettler settler_;
  std::vector<PieceDevice> piece_form_;  // the piece being looked up

  std::vector<Form> forms_;
  // Open addressing by hash: form indices, kNoForm in empty slots; at most half full.
  std::vector<uint32_t> table_;
  std::vector<PieceDevice> form_devices_;
  std::vector<uint8_t> form_conduction_;
  std::vector<uint8_t> form_levels_;
  std::vector<uint32_t> form_switched_;

  std::vector<uint32_t> last_switched_;
  SettleCounts counts_;
};

}  // namespace sim_core::electrical
