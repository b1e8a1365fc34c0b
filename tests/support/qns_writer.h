#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_engine.h"

namespace quon_test {

// Builds compiled-script images: code words, operand rows and a data pool, laid out
// behind a 48-byte header. Everything is public, so that damaged scripts are made by
// changing what a sound one holds or by patching its bytes.
class QnsWriter {
 public:
  // Pool entries; each returns its pool offset.
  uint32_t AddBytes(std::string_view bytes);
  uint32_t AddText(std::string_view text);  // with its NUL
  uint32_t AddInt(int32_t value);

  // Operand rows; each returns its operand index.
  uint32_t AddOperand(ScriptOperandKind kind, uint32_t nameOffset, uint32_t valueOffset, uint32_t extra);
  uint32_t Command(std::string_view name);
  // A label, brace, "else" or operator with its code index (-1 unresolved).
  uint32_t Word(std::string_view name, int32_t value = -1);
  uint32_t IntConstant(int32_t value);
  uint32_t TextConstant(std::string_view text);
  // A temporary without a value; tempCount grows to hold it.
  uint32_t Temporary(uint32_t number);
  // "Flag"[index] and the like: the index is a new i32 of the pool.
  uint32_t Indexed(ScriptOperandKind kind, std::string_view name, int32_t index);

  // Appends a command instruction: the command, the argument count, the arguments.
  void Instruction(uint32_t command, std::initializer_list<uint32_t> arguments);
  void Emit(uint32_t word) { code.push_back(word); }

  // The image: header, code, operand table, pool (scrambled when asked).
  std::string Bytes() const;

  // Overwrites a little-endian u32 of an image, growing it when needed.
  static void PutU32(std::string& image, uint32_t offset, uint32_t value);

  std::vector<uint32_t> code;
  std::vector<ScriptOperand> operands;
  std::string pool;
  uint32_t tempCount = 0;
  bool scrambled = false;
  uint32_t headerSize = 48;
  // Bytes between the header and the code, for header sizes above 48.
  uint32_t headerPadding = 0;
};

}  // namespace quon_test
