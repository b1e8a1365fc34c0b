// Restores arbitrary bytes as a save file's backlog block. Whatever the ring took must
// write out as a block that restores whole and writes out the same again.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "script/history.h"
#include "script/script_engine.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "history block", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  static ScriptEngine& engine = *new ScriptEngine;
  HistoryBlockRestore(engine, std::span<const uint8_t>(data, size));
  Check(HistoryLiveEntries(engine.history.ring).size() < kHistoryRingSize, "more than 999 live entries");
  std::vector<uint8_t> written;
  HistoryBlockWrite(engine, written);
  Check(HistoryBlockRestore(engine, written), "a written block does not restore");
  std::vector<uint8_t> again;
  HistoryBlockWrite(engine, again);
  Check(again == written, "a restored block does not write the same again");
  return 0;
}
