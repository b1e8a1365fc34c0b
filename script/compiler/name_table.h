#pragma once

// Operands by name, for a compilation that keeps every name in its data pool: open
// addressing over a power-of-two table of slots that hold a name's hash and where the
// pool has it, so that a look-up touches one slot and, on a hash match, one name.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class NameTable {
 public:
  // The operand of the first name added that equals name; names are NUL-ended in pool.
  std::optional<uint32_t> Find(std::string_view name, const std::vector<uint8_t>& pool) const;
  // Adds the name at nameOffset in pool unless an equal name is there: the first stays.
  void Add(std::string_view name, uint32_t nameOffset, uint32_t operand, const std::vector<uint8_t>& pool);

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t nameOffset = 0;
    uint32_t operand = kEmpty;
  };
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;

  // The slot of the name, or the empty one where it would go; the table is never full.
  size_t SlotOf(std::string_view name, uint32_t hash, const std::vector<uint8_t>& pool) const;
  void Grow();

  std::vector<Slot> slots_;
  size_t used_ = 0;
};
