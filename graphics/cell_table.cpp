/*
 * Copies the whole 32-byte little-endian records out of a byte buffer into a CellTable, then walks
 * them again to note each group's first record index and record count. An all-zero record ends
 * each group and belongs to none.
 */
#include "graphics/cell_table.h"

#include "graphics/byte_reader.h"

namespace {

int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(ReadLe32(p)); }

FrameRecord ReadRecord(const uint8_t* p) {
  return {ReadI32(p),      ReadI32(p + 4),  ReadI32(p + 8),  ReadI32(p + 12),
          ReadI32(p + 16), ReadI32(p + 20), ReadI32(p + 24), ReadI32(p + 28)};
}

}  // namespace

CellTable BuildCellTable(const uint8_t* bytes, size_t size) {
  CellTable table;
  const size_t count = bytes == nullptr ? 0 : size / kFrameRecordBytes;
  table.records.reserve(count);
  for (size_t i = 0; i < count; ++i) table.records.push_back(ReadRecord(bytes + i * kFrameRecordBytes));
  table.recordCount = static_cast<uint32_t>(count);

  size_t first = 0;
  for (size_t i = 0; i <= count; ++i) {
    // At i == count a last group is closed only if records follow the last all-zero one; records
    // Z, A, B give groups (0, 0) and (1, 2).
    const bool groupEnds = i == count ? first < count : table.records[i].IsGroupEnd();
    if (!groupEnds) continue;
    table.groupFirstRecord.push_back(static_cast<int32_t>(first));
    table.groupRecordCount.push_back(static_cast<int32_t>(i - first));
    first = i + 1;
  }
  table.groupCount = static_cast<int32_t>(table.groupFirstRecord.size());
  return table;
}
