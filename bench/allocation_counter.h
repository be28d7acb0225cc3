#pragma once

#include <cstdint>

// Counts every heap allocation of the process through replaced global operator new.
namespace bench {

uint64_t allocation_count();

// Called on every allocation after it is counted (nullptr: none). The hook must not
// allocate through operator new.
using AllocationHook = void (*)();
void set_allocation_hook(AllocationHook hook);

}  // namespace bench
