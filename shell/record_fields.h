#pragma once

// Typed fields of a fixed-size stored record. A record type lists its fields once, as
// visit(offset, field) calls; handing that list a FieldStore writes the fields into the
// record's bytes and a FieldLoad reads them back, so the two can never disagree.

#include <cstddef>
#include <cstdint>

#include "shell/record_image.h"

inline void PutField(uint8_t* at, uint8_t value) { *at = value; }
inline void PutField(uint8_t* at, uint32_t value) { PutLe32(at, value); }
inline void PutField(uint8_t* at, int32_t value) { PutLe32(at, static_cast<uint32_t>(value)); }
inline void PutField(uint8_t* at, double value) { PutF64(at, value); }
template <typename T, size_t N>
void PutField(uint8_t* at, const T (&values)[N]) {
  for (size_t i = 0; i < N; ++i) PutField(at + i * sizeof(T), values[i]);
}

inline void GetField(const uint8_t* at, uint8_t& value) { value = *at; }
inline void GetField(const uint8_t* at, uint32_t& value) { value = GetLe32(at); }
inline void GetField(const uint8_t* at, int32_t& value) { value = static_cast<int32_t>(GetLe32(at)); }
inline void GetField(const uint8_t* at, double& value) { value = GetF64(at); }
template <typename T, size_t N>
void GetField(const uint8_t* at, T (&values)[N]) {
  for (size_t i = 0; i < N; ++i) GetField(at + i * sizeof(T), values[i]);
}

struct FieldStore {
  uint8_t* bytes;
  template <typename T>
  void operator()(uint32_t offset, const T& field) const {
    PutField(bytes + offset, field);
  }
};

struct FieldLoad {
  const uint8_t* bytes;
  template <typename T>
  void operator()(uint32_t offset, T& field) const {
    GetField(bytes + offset, field);
  }
};
