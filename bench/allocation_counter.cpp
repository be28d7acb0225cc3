/*
 * Replaces the global allocation operators so that each call of operator new bumps one
 * process-wide counter, then runs an optional hook, then takes memory from malloc or
 * aligned_alloc. Array forms forward to the scalar ones, so an array allocation counts once. The
 * counter is never reset: a measurement reads it before and after the work and subtracts.
 */
#include "allocation_counter.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {
namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<AllocationHook> g_hook{nullptr};

void count_allocation() {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // Loading the pointer once into a local keeps a concurrent set_allocation_hook(nullptr) from
  // clearing it between the test and the call.
  if (AllocationHook hook = g_hook.load(std::memory_order_relaxed)) hook();
}
}  // namespace

uint64_t allocation_count() { return g_allocations.load(std::memory_order_relaxed); }
void set_allocation_hook(AllocationHook hook) { g_hook.store(hook, std::memory_order_relaxed); }

}  // namespace bench

void* operator new(std::size_t size) {
  bench::count_allocation();
  // malloc(0) may return null, which would be taken for exhaustion and throw.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  bench::count_allocation();
  const auto alignment = static_cast<std::size_t>(align);
  // Rounds up to a multiple of the alignment for aligned_alloc: 100 bytes at 64 become 128, and 0
  // bytes become 64.
  const std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
  if (void* p = std::aligned_alloc(alignment, rounded)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
// The replacement new above takes its memory from malloc, so free is the matching release;
// the compiler cannot see that pairing through the replaced operators.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
