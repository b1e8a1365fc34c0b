/*
 * Replaces the global operator new and delete with versions that, while an AllocationWatch lives
 * on the calling thread, add each request to a byte count and refuse any single request above a
 * limit. The state is thread_local, so allocations made by other threads are neither counted nor
 * refused.
 */
#include "allocation_watch.h"

#include <cstdlib>
#include <new>

namespace {

struct Watch {
  bool open = false;
  size_t bytes = 0;
  size_t refuseAbove = SIZE_MAX;
};

thread_local Watch watch;

void* Allocate(size_t size) {
  if (watch.open) {
    // A refused request returns before counting, so Bytes holds only what was granted.
    if (size > watch.refuseAbove) return nullptr;
    watch.bytes += size;
  }
  // A zero-byte request still gets its own non-null block, as operator new must return.
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(size_t size) {
  void* memory = Allocate(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

namespace quon_test {

// Opening a watch resets the count; closing it restores the defaults, so nothing counts
// afterwards.
AllocationWatch::AllocationWatch(size_t refuseAbove) { watch = {true, 0, refuseAbove}; }
AllocationWatch::~AllocationWatch() { watch = {}; }
size_t AllocationWatch::Bytes() const { return watch.bytes; }

}  // namespace quon_test

void* operator new(size_t size) { return AllocateOrThrow(size); }
void* operator new[](size_t size) { return AllocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
