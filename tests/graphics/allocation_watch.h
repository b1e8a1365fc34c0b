#pragma once

// What the calling thread asks of operator new while a watch is open. The program that
// links allocation_watch.cpp has its operator new and delete replaced by counting ones.

#include <cstddef>
#include <cstdint>

namespace quon_test {

class AllocationWatch {
 public:
  // Single requests above refuseAbove bytes fail as when memory runs out.
  explicit AllocationWatch(size_t refuseAbove = SIZE_MAX);
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  // Bytes asked for so far, freed or not.
  size_t Bytes() const;
};

}  // namespace quon_test
