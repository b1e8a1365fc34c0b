/*
 * Looks up and adds operands by name with linear probing over a power-of-two array of slots.
 * SlotOf walks from hash & mask to the first slot that is either empty or holds an equal name, and
 * both Find and Add go through it. Add calls Grow first, so the table stays at most half full and
 * every probe reaches an empty slot. Grow places the old slots again by their stored hashes alone,
 * without reading any name from the pool.
 */
#include "script/compiler/name_table.h"

#include <cstring>
#include <functional>

namespace {

constexpr size_t kFirstSlots = 64;

uint32_t HashOf(std::string_view name) { return static_cast<uint32_t>(std::hash<std::string_view>{}(name)); }

// True only when the pool holds exactly name at offset with a NUL right after it. The bound check
// keeps that NUL read inside the pool, and the NUL test makes "Flag" fail against a stored
// "FlagX".
bool NameAt(const std::vector<uint8_t>& pool, uint32_t offset, std::string_view name) {
  return offset + name.size() < pool.size() && std::memcmp(pool.data() + offset, name.data(), name.size()) == 0 &&
         pool[offset + name.size()] == 0;
}

}  // namespace

size_t NameTable::SlotOf(std::string_view name, uint32_t hash, const std::vector<uint8_t>& pool) const {
  const size_t mask = slots_.size() - 1;
  // The mask works because the size is a power of two. The loop ends because Add keeps at least
  // half the slots empty.
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.operand == kEmpty) return at;
    if (slot.hash == hash && NameAt(pool, slot.nameOffset, name)) return at;
  }
}

std::optional<uint32_t> NameTable::Find(std::string_view name, const std::vector<uint8_t>& pool) const {
  // Before the first Add there are no slots, and the mask would wrap around.
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[SlotOf(name, HashOf(name), pool)];
  if (slot.operand == kEmpty) return std::nullopt;
  return slot.operand;
}

void NameTable::Add(std::string_view name, uint32_t nameOffset, uint32_t operand, const std::vector<uint8_t>& pool) {
  // At most half full, so that probes stay short.
  if (2 * (used_ + 1) > slots_.size()) Grow();
  const uint32_t hash = HashOf(name);
  Slot& slot = slots_[SlotOf(name, hash, pool)];
  // An equal name is already present: its operand stays, and used_ is unchanged.
  if (slot.operand != kEmpty) return;
  slot = {hash, nameOffset, operand};
  ++used_;
}

void NameTable::Grow() {
  std::vector<Slot> old = std::move(slots_);
  // 64 slots at first, then doubling, so the size stays a power of two.
  slots_.assign(old.empty() ? kFirstSlots : 2 * old.size(), Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.operand == kEmpty) continue;
    // The old names are all distinct, so reinsertion only needs a free slot and no name compare.
    size_t at = slot.hash & mask;
    while (slots_[at].operand != kEmpty) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}
