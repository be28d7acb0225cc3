/*
 * Simulates the mapped design with one tick of delay per element: each step computes new levels
 * from the old ones, so element order does not matter. The first step gives 0 for every element.
 */
#include "sim_netlist/gate_model.h"

#include "sim_netlist/switch_network.h"

namespace sim_netlist {

GateModel::GateModel(const MappedDesign& design)
    : design_(design), levels_(design.net_names.size(), 0), next_(design.net_names.size(), 0) {}

void GateModel::step(const std::vector<uint8_t>& inputs) {
  next_ = levels_;
  for (const Element& el : design_.elements) {
    uint8_t value = 0;
    if (powered_) {
      scratch_.resize(el.inputs.size());
      for (size_t i = 0; i < el.inputs.size(); ++i) {
        scratch_[i] = levels_[el.inputs[i] == kSelfInput ? el.output : el.inputs[i]];
      }
      value = gate_function(el.kind, scratch_) ? 1 : 0;
    }
    next_[el.output] = value;
  }
  for (size_t i = 0; i < design_.inputs.size(); ++i) next_[design_.inputs[i].net] = inputs[i];
  levels_.swap(next_);
  powered_ = true;
}

bool GateModel::settle(const std::vector<uint8_t>& inputs, int limit) {
  for (int i = 0; i < limit; ++i) {
    const bool first = !powered_;
    step(inputs);
    // After the swap next_ holds the previous levels, so equality means nothing changed. The
    // unpowered first step cannot count as settled.
    if (!first && levels_ == next_) return true;
  }
  return false;
}

}  // namespace sim_netlist
