#pragma once

// The animation cells of a picture: a copy of the file's 32-byte records, cut into
// groups at every all-zero record.

#include <cstddef>
#include <cstdint>
#include <vector>

struct FrameRecord {
  int32_t x = 0;  // kind 1: the frame to jump to; kind 2: the group to switch to
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  int32_t duration = 0;  // milliseconds
  int32_t mode = 0;      // new animation mode when non-zero
  int32_t reserved = 0;
  int32_t kind = 0;  // 0 show, 1 jump within the group, 2 switch group

  bool IsGroupEnd() const {
    return x == 0 && y == 0 && w == 0 && h == 0 && duration == 0 && mode == 0 && reserved == 0 && kind == 0;
  }
};

constexpr size_t kFrameRecordBytes = 32;

struct CellTable {
  std::vector<FrameRecord> records;
  uint32_t recordCount = 0;
  int32_t groupCount = 0;
  std::vector<int32_t> groupFirstRecord;
  std::vector<int32_t> groupRecordCount;
};

// The records of size / 32 whole records (a shorter remainder is ignored). Each
// all-zero record closes exactly one group, so a run of them gives empty groups; the
// records after the last one form one more group.
CellTable BuildCellTable(const uint8_t* bytes, size_t size);
