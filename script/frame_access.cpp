/*
 * Reads NUL-terminated texts from a frame's pool with bounds checks, and works out once, per
 * operand, a mark for its name and text value so later reads can skip the check. MarkOperands
 * first gathers where integer stores can write, then marks each text. The mark is Unreadable when
 * no terminated text is there, Unknown when a store can reach any of its bytes, and otherwise
 * Other or a named mark from TextMark. The rest reads jump targets from words and moves frame.next
 * past a brace's block, ending the frame when the target is out of range.
 */
#include "script/frame_access.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

const char* PoolText(const ScriptFrame& frame, uint64_t offset) {
  // A negative dataSize is treated as an empty pool.
  const uint64_t size = frame.dataSize > 0 ? static_cast<uint64_t>(frame.dataSize) : 0;
  if (offset >= size) return nullptr;
  const char* text = reinterpret_cast<const char*>(frame.data.get() + offset);
  // The search is limited to the bytes left, so the NUL must lie inside the pool.
  return std::memchr(text, 0, size - offset) != nullptr ? text : nullptr;
}

namespace {

// In the order of PoolTextMark from Else on.
constexpr const char* kMarkedNames[] = {"else", "{", "Flag", "GlobalFlag", "String", "GlobalString"};
// Index 0 of kMarkedNames maps to Else, so "Flag" at index 2 gives Else + 2.
constexpr int kFirstNamedMark = static_cast<int>(PoolTextMark::Else);

// Where a run can write into the pool: the i32 of every named integer and integer
// constant, the only operands whose results are stored there.
class PoolStores {
 public:
  explicit PoolStores(const ScriptFrame& frame) {
    for (int32_t i = 0; i < frame.operandCount; ++i) {
      const ScriptOperand& operand = frame.operands[i];
      const bool stored = operand.kind == ScriptOperandKind::NamedInteger ||
                          operand.kind == ScriptOperandKind::IntegerConstant;
      // Only offsets where a whole i32 fits are recorded, matching the check PoolStoreInt makes
      // before writing.
      if (stored && PoolHoldsInt(frame, operand.valueOffset)) starts_.push_back(operand.valueOffset);
    }
    std::sort(starts_.begin(), starts_.end());
  }

  // Whether a store writes a byte of [begin, end).
  bool Reach(uint64_t begin, uint64_t end) const {
    // A store at s writes s to s + 3, so it reaches [begin, end) when s >= begin - 3 and s < end.
    // For a text at 10..13, stores from 7 up to 13 count.
    const auto first = std::lower_bound(starts_.begin(), starts_.end(), begin >= 3 ? begin - 3 : 0);
    return first != starts_.end() && *first < end;
  }

 private:
  std::vector<uint64_t> starts_;
};

// A text that a store can reach may change (or lose or gain its NUL) as the script
// runs, so it stays Unknown.
PoolTextMark MarkText(const ScriptFrame& frame, const PoolStores& stores, uint64_t offset) {
  const char* text = PoolText(frame, offset);
  if (text == nullptr) {
    const uint64_t size = frame.dataSize > 0 ? static_cast<uint64_t>(frame.dataSize) : 0;
    // With no NUL, a store anywhere from offset to the pool's end could add one, so the text may
    // become readable and is left Unknown.
    return stores.Reach(offset, size) ? PoolTextMark::Unknown : PoolTextMark::Unreadable;
  }
  // The reach includes the NUL, since a store that overwrites it changes where the text ends.
  if (stores.Reach(offset, offset + std::strlen(text) + 1)) return PoolTextMark::Unknown;
  return TextMark(text);
}

}  // namespace

PoolTextMark TextMark(const char* text) {
  if (text == nullptr) return PoolTextMark::Unreadable;
  for (int i = 0; i < static_cast<int>(std::size(kMarkedNames)); ++i) {
    if (std::strcmp(text, kMarkedNames[i]) == 0) return static_cast<PoolTextMark>(kFirstNamedMark + i);
  }
  return PoolTextMark::Other;
}

void MarkOperands(ScriptFrame& frame) {
  const PoolStores stores(frame);
  std::vector<OperandMark> marks(frame.operandCount > 0 ? static_cast<size_t>(frame.operandCount) : 0);
  for (size_t i = 0; i < marks.size(); ++i) {
    const ScriptOperand& operand = frame.operands[i];
    marks[i].name = MarkText(frame, stores, operand.nameOffset);
    if (operand.kind == ScriptOperandKind::NamedText || operand.kind == ScriptOperandKind::TextConstant) {
      // Only text-kind operands get a value mark; other kinds keep the default OperandMark.
      marks[i].value = MarkText(frame, stores, operand.valueOffset);
    }
  }
  frame.operandMarks = std::move(marks);
}

bool IsWord(const ScriptFrame& frame, const ScriptOperand* operand, const char* word) {
  return operand != nullptr && operand->kind == ScriptOperandKind::Word &&
         std::strcmp(OperandName(frame, *operand), word) == 0;
}

bool WordTarget(const ScriptFrame& frame, const ScriptOperand& operand, int32_t* target) {
  int32_t value;
  // codeCount itself is allowed; it is the index EndFrame sets to end the frame.
  if (!PoolInt(frame, operand.valueOffset, &value) || value < 0 || value > frame.codeCount) return false;
  *target = value;
  return true;
}

void SkipBlockAtNext(ScriptFrame& frame) {
  if (!IsWordAtCode(frame, frame.next, PoolTextMark::OpenBrace)) return;
  int32_t target;
  // The operand is non-null here because IsWordAtCode has already found it.
  if (WordTarget(frame, *OperandAtCode(frame, frame.next), &target)) {
    frame.next = target;
  } else {
    EndFrame(frame);
  }
}
