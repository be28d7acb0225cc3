/*
 * Settles a compiled board piece by piece, stepping a piece only when its form is not stored yet.
 * settle writes constant nets and free devices directly, then looks up each piece through the hash
 * table, lets settler_ step it on a miss, and copies the stored end state back into the board's
 * numbering. Forms keep their data in shared pools addressed by offsets. Form indices and offsets
 * hold only until drop_unused_forms compacts the pools at the end of settle.
 */
#include "settle_cache.h"

#include <algorithm>

#include "sim_core/electrical/electrical.h"

namespace sim_core::electrical {

namespace {

constexpr uint32_t kNoForm = 0xFFFF'FFFFu;

// Two independent multiply-xor chains, so the hash of a long form is not one long chain
// of dependent multiplications. A found form is compared whole, so the hash only spreads.
uint64_t form_hash(uint32_t net_count, std::span<const PieceDevice> devices) {
  // An odd multiplier is reversible modulo 2^64, so multiplying never merges two different chain
  // values.
  constexpr uint64_t kOdd = 0x9E37'79B9'7F4A'7C15ull;
  uint64_t ends = net_count;
  uint64_t gates = devices.size();
  for (const PieceDevice& d : devices) {
    ends = (ends ^ ((uint64_t{d.a} << 32) | d.b)) * kOdd;
    gates = (gates ^ ((uint64_t{d.gate} << 1) | d.active)) * kOdd;
  }
  // The two shifts add up to 64, so together they rotate gates and bring its high bits down before
  // the chains are joined.
  const uint64_t hash = (ends ^ (gates >> 29) ^ (gates << 35)) * kOdd;
  // Multiplication carries only upward, which leaves the low bits the weakest. The table picks
  // slots by the low bits, so the high half is folded into them.
  return hash ^ (hash >> 32);
}

}  // namespace

uint32_t SettleCache::settle(const CompiledBoard& board, uint64_t tick, std::vector<uint8_t>& levels,
                             std::vector<uint8_t>& conduction) {
  pieces_.split(board, tick);
  // The marks are set again for each form this circuit looks up or adds, and drop_unused_forms
  // reads them at the end.
  for (Form& form : forms_) form.used = false;
  counts_ = SettleCounts{pieces_.piece_count(), 0};
  last_switched_.clear();

  // Constants: a driven net rises in the first step and stays high, an undriven net
  // without channels stays low, and a device between constants follows its constant gate.
  uint32_t steps = pieces_.any_driven() ? 1 : 0;
  for (uint32_t net = 0; net < board.net_count; ++net) {
    const uint32_t end = pieces_.end_of(net);
    if (end >= kLowEnd) levels[net] = end == kHighEnd ? 1 : 0;
  }
  for (uint32_t device : pieces_.free_devices()) {
    const Device& d = board.devices[device];
    const uint8_t gate_level = pieces_.end_of(d.gate) == kHighEnd ? 1 : 0;
    conduction[device] = gate_level == d.active ? 1 : 0;
    if (conduction[device]) steps = std::max(steps, 1u);
  }

  for (uint32_t piece = 0; piece < pieces_.piece_count(); ++piece) {
    const std::span<const uint32_t> devices = pieces_.devices_of(piece);
    piece_form_.clear();
    for (uint32_t device : devices) piece_form_.push_back(pieces_.piece_device(board.devices[device]));
    // This reference is good for one iteration only, since the next lookup may append to forms_
    // and move its storage.
    const Form& form = forms_[find_or_settle(pieces_.net_count_of(piece))];

    for (uint32_t j = 0; j < devices.size(); ++j) {
      const Device& d = board.devices[devices[j]];
      const PieceDevice& local = piece_form_[j];
      // A form stores its devices in the order the piece listed them, so j indexes both. A net
      // shared by several devices is written again with the same value.
      conduction[devices[j]] = form_conduction_[form.device_begin + j];
      if (local.a < kLowEnd) levels[d.a] = form_levels_[form.level_begin + local.a];
      if (local.b < kLowEnd) levels[d.b] = form_levels_[form.level_begin + local.b];
      if (local.gate < kLowEnd) levels[d.gate] = form_levels_[form.level_begin + local.gate];
    }
    steps = std::max(steps, form.steps);
    // Only pieces still changing in the settle's last step switched anything in it.
    if (form.steps == kSettleStepLimit) {
      for (uint32_t s = 0; s < form.switched_count; ++s) {
        // The stored indices are positions within the piece, so devices maps them to board
        // devices.
        last_switched_.push_back(devices[form_switched_[form.switched_begin + s]]);
      }
    }
  }
  // Compaction moves the pools and renumbers forms, so it has to wait until the last piece is
  // copied out.
  drop_unused_forms();
  return steps;
}

uint32_t SettleCache::find_or_settle(uint32_t net_count) {
  const uint64_t hash = form_hash(net_count, piece_form_);
  const size_t mask = table_.size() - 1;
  // On an empty table the mask wraps to its largest value, but the empty check comes before any
  // slot is read. Otherwise probing ends at a free slot, which exists because the table is at most
  // half full.
  for (size_t slot = hash & mask; !table_.empty() && table_[slot] != kNoForm; slot = (slot + 1) & mask) {
    Form& form = forms_[table_[slot]];
    // Equal device counts also keep the full comparison below inside this form's own range of the
    // pool.
    if (form.hash != hash || form.net_count != net_count || form.device_count != piece_form_.size()) continue;
    const auto stored = form_devices_.begin() + form.device_begin;
    if (!std::equal(piece_form_.begin(), piece_form_.end(), stored)) continue;
    form.used = true;
    return table_[slot];
  }
  // The form is stored right away, so equal pieces later in the same settle find it: 100 equal new
  // pieces count as 100 pieces and 1 settled piece.
  ++counts_.settled_pieces;
  const uint32_t steps = settler_.settle(net_count, piece_form_, kSettleStepLimit);
  return add_form(hash, net_count, steps);
}

uint32_t SettleCache::add_form(uint64_t hash, uint32_t net_count, uint32_t steps) {
  Form form;
  form.hash = hash;
  form.net_count = net_count;
  form.device_count = static_cast<uint32_t>(piece_form_.size());
  form.device_begin = static_cast<uint32_t>(form_devices_.size());
  form.level_begin = static_cast<uint32_t>(form_levels_.size());
  form.switched_begin = static_cast<uint32_t>(form_switched_.size());
  form.switched_count = static_cast<uint32_t>(settler_.last_switched().size());
  form.steps = steps;
  form.used = true;
  form_devices_.insert(form_devices_.end(), piece_form_.begin(), piece_form_.end());
  // Conduction has one entry per device, so it shares device_begin and must grow in step with
  // form_devices_.
  form_conduction_.insert(form_conduction_.end(), settler_.conduction().begin(), settler_.conduction().end());
  form_levels_.insert(form_levels_.end(), settler_.levels().begin(), settler_.levels().end());
  form_switched_.insert(form_switched_.end(), settler_.last_switched().begin(), settler_.last_switched().end());

  const auto index = static_cast<uint32_t>(forms_.size());
  forms_.push_back(form);
  // The ninth form makes 18 > 16 and doubles the table to 32 slots. The new form is already in
  // forms_, so the rebuild inserts it too.
  if (2 * forms_.size() > table_.size()) {
    rebuild_table(std::max<size_t>(16, 2 * table_.size()));
  } else {
    insert_into_table(index);
  }
  return index;
}

void SettleCache::insert_into_table(uint32_t form) {
  const size_t mask = table_.size() - 1;
  size_t slot = forms_[form].hash & mask;
  while (table_[slot] != kNoForm) slot = (slot + 1) & mask;
  table_[slot] = form;
}

void SettleCache::rebuild_table(size_t slots) {
  table_.assign(slots, kNoForm);
  for (uint32_t f = 0; f < forms_.size(); ++f) insert_into_table(f);
}

// Keeps the forms the current circuit uses, moved down in place so the pools stay dense;
// only once the others hold a quarter of the stored devices, so the work is spread over
// the settles that made them unused.
void SettleCache::drop_unused_forms() {
  size_t unused_devices = 0;
  // The extra 1 charges for the Form record itself, matching forms_.size() in the total. With 100
  // devices in 10 forms the total is 110, so dropping starts at 28 unused, as 4 * 27 is still
  // below 110.
  for (const Form& form : forms_) unused_devices += form.used ? 0 : form.device_count + 1;
  if (unused_devices == 0 || 4 * unused_devices < form_devices_.size() + forms_.size()) return;

  auto move_down = [](auto& pool, uint32_t from, uint32_t count, uint32_t& to) {
    // Forms lie in the pools in the order of forms_, so data only moves toward the front and a
    // forward copy is correct even when the ranges overlap. Reordering forms_ would break this.
    if (from != to) std::copy(pool.begin() + from, pool.begin() + from + count, pool.begin() + to);
    const uint32_t begin = to;
    to += count;
    return begin;
  };
  uint32_t kept = 0;
  uint32_t devices_end = 0;
  uint32_t levels_end = 0;
  uint32_t switched_end = 0;
  for (const Form& old : forms_) {
    if (!old.used) continue;
    Form form = old;
    // Taken before devices_end advances, so devices and conduction land at the same offset.
    uint32_t conduction_end = devices_end;
    form.device_begin = move_down(form_devices_, old.device_begin, old.device_count, devices_end);
    move_down(form_conduction_, old.device_begin, old.device_count, conduction_end);
    form.level_begin = move_down(form_levels_, old.level_begin, old.net_count, levels_end);
    form.switched_begin = move_down(form_switched_, old.switched_begin, old.switched_count, switched_end);
    forms_[kept++] = form;
  }
  forms_.resize(kept);
  form_devices_.resize(devices_end);
  form_conduction_.resize(devices_end);
  form_levels_.resize(levels_end);
  form_switched_.resize(switched_end);
  // The smallest power of two that keeps the table at most half full, as masking needs: 20 forms
  // get 64 slots. The rebuild is required because form indices have changed.
  size_t slots = 16;
  while (slots < 2 * forms_.size()) slots *= 2;
  rebuild_table(slots);
}

// Assigning a fresh object also gives up the vectors' buffers, which emptying them one by one
// would keep.
void SettleCache::clear() { *this = SettleCache{}; }

size_t SettleCache::memory_bytes() const {
  auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  return pieces_.memory_bytes() + settler_.memory_bytes() + bytes(piece_form_) + bytes(forms_) + bytes(form_devices_) +
         bytes(form_conduction_) + bytes(form_levels_) + bytes(form_switched_) + bytes(last_switched_) + bytes(table_);
}

}  // namespace sim_core::electrical
