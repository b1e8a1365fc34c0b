/*
 * Checks that the per-operand marks MarkOperands computes for a hand-built frame always read the
 * same as a direct scan of the frame's byte pool. A frame gets a pool of bytes and an operand
 * array. MarkOperands then fills operandMarks, and every marked read (the name, its mark and the
 * value text) is compared with PoolText at the same offsets. The random test then overwrites
 * integer slots with PoolStoreInt and compares again after each store, so the marks must follow
 * stores that cut or join texts. The second test walks through one such store by hand.
 */
#include "script/frame_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quon_test {
namespace {

// The size comes from the std::string, so embedded NULs are copied too. That is why callers build
// "else\0" with an explicit length.
void SetPool(ScriptFrame& frame, const std::string& bytes) {
  frame.data = std::make_unique<uint8_t[]>(bytes.size());
  std::memcpy(frame.data.get(), bytes.data(), bytes.size());
  frame.dataSize = static_cast<int32_t>(bytes.size());
}

void SetOperands(ScriptFrame& frame, const std::vector<ScriptOperand>& operands) {
  frame.operands = std::make_unique<ScriptOperand[]>(operands.size());
  std::copy(operands.begin(), operands.end(), frame.operands.get());
  frame.operandCount = static_cast<int32_t>(operands.size());
}

// Every read through the marks gives what a scan of the pool gives now.
void ExpectMarksAgreeWithThePool(const ScriptFrame& frame) {
  // The operand index is widened to the uint64_t that MarkedOperandAt is called with.
  for (int32_t i = 0; i < frame.operandCount; ++i) {
    const ScriptOperand& operand = frame.operands[i];
    const MarkedOperand marked = MarkedOperandAt(frame, static_cast<uint64_t>(i));
    // PoolText may give null for an offset, as the check below allows. OperandName must then give
    // an empty string rather than null.
    const char* name = PoolText(frame, operand.nameOffset);
    EXPECT_EQ(NameOrNull(frame, marked), name) << "operand " << i;
    EXPECT_EQ(NameMarkOf(frame, marked), TextMark(name)) << "operand " << i;
    EXPECT_STREQ(OperandName(frame, operand), name != nullptr ? name : "") << "operand " << i;
    // Value texts are compared only for the two text kinds; other kinds carry no text value at
    // valueOffset.
    if (operand.kind == ScriptOperandKind::NamedText || operand.kind == ScriptOperandKind::TextConstant) {
      EXPECT_EQ(ValueTextOf(frame, marked), PoolText(frame, operand.valueOffset)) << "operand " << i;
    }
  }
}

TEST(FrameAccess, MarksReadAsThePoolWhateverTheStoresWrite) {
  // Keywords mixed with near misses ("els", "Flags") and an empty piece, so that joined or cut
  // texts land close to a keyword without matching it.
  const std::vector<std::string> pieces = {"else", "{", "Flag", "GlobalFlag", "String", "GlobalString",
                                           "els", "x", "", "Flags"};
  // A fixed seed makes every round the same on every run, so a failure can be reproduced.
  std::mt19937 random(23);
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    // About one piece in four has no NUL after it and runs into the next piece; for example "else"
    // followed by "{" reads as "else{".
    while (bytes.size() < 40) {
      bytes += pieces[random() % pieces.size()];
      if (random() % 4 != 0) bytes += '\0';
    }
    ScriptFrame frame;
    SetPool(frame, bytes);
    // Between 1 and 12 operands per round.
    std::vector<ScriptOperand> operands(1 + random() % 12);
    // Offsets run from 0 to size+2, so some start at the final byte or past the pool's end.
    const auto offset = [&] { return static_cast<uint32_t>(random() % (bytes.size() + 3)); };
    for (ScriptOperand& operand : operands) {
      // The kind is any value from 0 to 12 cast to the enum.
      operand.kind = static_cast<ScriptOperandKind>(random() % 13);
      operand.nameOffset = offset();
      operand.valueOffset = offset();
      operand.extra = offset();
    }
    SetOperands(frame, operands);
    MarkOperands(frame);
    // MarkOperands must produce exactly one mark per operand.
    ASSERT_EQ(frame.operandMarks.size(), operands.size());
    ExpectMarksAgreeWithThePool(frame);
    for (int store = 0; store < 8; ++store) {
      const ScriptOperand& target = operands[random() % operands.size()];
      // Only the integer kinds are stored into, matching what the stores in a running script write
      // to.
      if (target.kind != ScriptOperandKind::NamedInteger && target.kind != ScriptOperandKind::IntegerConstant) {
        continue;
      }
      // Values of NULs and letters, so that stores both end and join texts.
      const char letters[] = {'\0', 'e', 'l', 's', '{', 'F'};
      int32_t value = 0;
      // Each of the four bytes is drawn from letters, so a store can write a NUL that cuts a text
      // or letters that lengthen or join texts.
      for (int b = 0; b < 4; ++b) value |= static_cast<int32_t>(letters[random() % std::size(letters)]) << (8 * b);
      // valueOffset may overlap another operand's name, which is the case this loop exercises.
      PoolStoreInt(frame, target.valueOffset, value);
      ExpectMarksAgreeWithThePool(frame);
    }
    // Stops after the first failing round so the output stays readable.
    if (HasFailure()) return;
  }
}

// A name that an integer store overlaps is read anew: here the store turns "else" into
// "e" and back.
TEST(FrameAccess, ANameAStoreOverlapsIsReadAfterTheStore) {
  ScriptFrame frame;
  // The pool is the five bytes e, l, s, e and NUL.
  SetPool(frame, std::string("else\0", 5));
  // The integer constant's value starts at byte 1, so its four-byte store covers "lse" and the NUL
  // that ends the Word's name "else".
  SetOperands(frame, {{ScriptOperandKind::Word, 0, 0, 0}, {ScriptOperandKind::IntegerConstant, 0, 1, 0}});
  MarkOperands(frame);
  EXPECT_EQ(NameMarkOf(frame, MarkedOperandAt(frame, 0)), PoolTextMark::Else);
  // Storing 0 puts a NUL at byte 1, cutting the name down to "e".
  PoolStoreInt(frame, 1, 0);
  EXPECT_STREQ(NameOf(frame, MarkedOperandAt(frame, 0)), "e");
  EXPECT_EQ(NameMarkOf(frame, MarkedOperandAt(frame, 0)), PoolTextMark::Other);
  // With the low byte first, as the test expects, this writes 'l', 's', 'e' and a NUL, which
  // restores "else".
  PoolStoreInt(frame, 1, 'l' | ('s' << 8) | ('e' << 16));
  EXPECT_EQ(NameMarkOf(frame, MarkedOperandAt(frame, 0)), PoolTextMark::Else);
}

}  // namespace
}  // namespace quon_test
