/*
 * Builds lists through Clear and Append, each of which writes the slots first and the count last.
 * Readers go through Count and Key. Codes past the sixteenth are dropped.
 */
#include "shell/key_code_list.h"

#include <algorithm>

#include "platform/ui/held_keys.h"

void KeyCodeList::Clear() {
  for (auto& key : keys_) key.store(0, std::memory_order_relaxed);
  count_.store(0, std::memory_order_relaxed);
}

void KeyCodeList::Append(uint32_t key) {
  const uint32_t count = count_.load(std::memory_order_relaxed);
  // A full list ignores further codes without any error.
  if (count >= kCapacity) return;
  keys_[count].store(key, std::memory_order_relaxed);
  count_.store(count + 1, std::memory_order_relaxed);
}

void KeyCodeList::CopyFrom(const KeyCodeList& other) {
  // All 16 slots are copied, including those past the count, and then the count.
  for (uint32_t i = 0; i < kCapacity; ++i) keys_[i].store(other.Key(i), std::memory_order_relaxed);
  count_.store(other.Count(), std::memory_order_relaxed);
}

void KeyCodeList::SetOne(uint32_t key) {
  Clear();
  Append(key);
}

void KeyCodeList::SetTwo(uint32_t key1, uint32_t key2) {
  SetOne(key1);
  Append(key2);
}

void KeyCodeList::SetThree(uint32_t key1, uint32_t key2, uint32_t key3) {
  SetTwo(key1, key2);
  Append(key3);
}

void KeyCodeList::SetFromValues(const int32_t* values, uint32_t n) {
  Clear();
  // Only the first min(n, 16) values are read, and zeros are skipped: {0, 13, 27} gives the list
  // 13, 27 with a count of 2.
  for (uint32_t i = 0; i < std::min(n, kCapacity); ++i) {
    if (values[i] != 0) Append(static_cast<uint32_t>(values[i]));
  }
}

bool KeyCodeList::Contains(uint32_t key) const {
  // Zero never matches, even when SetOne(0) stored it.
  if (key == 0) return false;
  for (uint32_t i = 0; i < Count(); ++i) {
    if (Key(i) == key) return true;
  }
  return false;
}

bool KeyCodeList::AnyHeld() const {
  for (uint32_t i = 0; i < Count(); ++i) {
    const uint32_t key = Key(i);
    // Only codes 1 to 255 are asked about. A negative GetAsyncKeyState means the key is down now.
    if (key != 0 && key <= 0xFF && platform::GetAsyncKeyState(static_cast<int>(key)) < 0) return true;
  }
  return false;
}
