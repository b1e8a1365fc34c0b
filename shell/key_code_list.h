#pragma once

#include <atomic>
#include <cstdint>

// Up to 16 Windows virtual-key codes, filled from the front; a zero slot never matches.
// The game thread sets lists that the UI thread reads, so every slot is a relaxed
// atomic: a reader may see a list half changed, never a torn code.
class KeyCodeList {
 public:
  static constexpr uint32_t kCapacity = 16;

  KeyCodeList() = default;
  KeyCodeList(const KeyCodeList& other) { CopyFrom(other); }
  KeyCodeList& operator=(const KeyCodeList& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  void SetOne(uint32_t key);
  void SetTwo(uint32_t key1, uint32_t key2);
  void SetThree(uint32_t key1, uint32_t key2, uint32_t key3);
  void SetFromValues(const int32_t* values, uint32_t n);

  bool Contains(uint32_t key) const;
  bool AnyHeld() const;

  uint32_t Count() const { return count_.load(std::memory_order_relaxed); }
  uint32_t Key(uint32_t slot) const { return keys_[slot].load(std::memory_order_relaxed); }

 private:
  void Clear();
  void Append(uint32_t key);
  void CopyFrom(const KeyCodeList& other);

  std::atomic<uint32_t> keys_[kCapacity] = {};
  std::atomic<uint32_t> count_{0};
};
