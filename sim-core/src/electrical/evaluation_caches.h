/*
 * Groups the working state that evaluation steps reuse, held for ElectricalState by
 * EvaluationCachesSlot.
 */
#pragma once

#include "event_step.h"
#include "settle_cache.h"
#include "sim_core/electrical/electrical.h"
#include "union_find.h"

namespace sim_core::electrical {

struct EvaluationCaches {
  UnionFind scratch_union_find;
  EventDrivenStep events;
  SettleCache settle_cache;
};

}  // namespace sim_core::electrical
