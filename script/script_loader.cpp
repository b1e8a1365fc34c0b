/*
 * Loads a script into a frame, from an archive or else the disk. It takes one of two paths, chosen
 * by the magic bytes. A compiled file's header is parsed and its code, operand and data sections
 * are copied into the frame's arrays, and ScriptFrameVerify must pass before temporaries are
 * allocated. Any other file goes through the converter and the compiler, and FillFrame fills the
 * frame. On success the frame gets its name and a read-mark block keyed by that name, one byte for
 * each code word; on failure it is cleared and the convert error box is shown.
 */
#include "script/script_loader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "platform/core/last_error.h"
#include "platform/ui/message_box.h"
#include "script/compiler/compile_script.h"
#include "script/converter.h"
#include "shell/already_data.h"
#include "shell/archive.h"
#include "shell/file_access.h"
#include "shell/file_reader.h"

namespace {

// Little-endian. p[3] is widened before the shift by 24 so its top bit cannot reach the sign of an
// int; bytes 01 02 03 04 give 0x04030201.
uint32_t GetU32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads the whole file into a new buffer holding one extra byte, which is set to zero after the
// content so a text script ends in a terminator.
bool TryReadDiskFile(const char* fileName, std::unique_ptr<uint8_t[]>* buffer, uint32_t* size) {
  classFileReader reader;
  reader.SetLimit(classFileReader::kUnlimitedMaxSize);
  if (!reader.Open(fileName, false)) return false;
  const int64_t fileSize = reader.GetSize();
  if (fileSize < 0) return false;
  // fileSize + 1 leaves room for that terminator.
  auto bytes = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[fileSize + 1]);
  if (bytes == nullptr) {
    platform::SetLastError(platform::ERROR_OUTOFMEMORY);
    return false;
  }
  // Cleared first so that a short read counts as a failure only when Read set an error during it.
  platform::SetLastError(platform::ERROR_SUCCESS);
  // A file that shrank since its size was taken gives what is left of it.
  const uint32_t read = reader.Read(bytes.get(), static_cast<uint32_t>(fileSize));
  if (read < fileSize && platform::GetLastError() != platform::ERROR_SUCCESS) return false;
  bytes[read] = 0;
  *buffer = std::move(bytes);
  *size = read;
  return true;
}

// The disk file, asking Abort, Retry or Ignore while it cannot be read; false on Ignore.
bool ReadDiskFile(const char* fileName, std::unique_ptr<uint8_t[]>* buffer, uint32_t* size) {
  // Each retry runs TryReadDiskFile again from the start, reopening the file and reallocating the
  // buffer.
  while (!TryReadDiskFile(fileName, buffer, size)) {
    const std::string text = FileAccessErrorText(fileName, platform::GetLastError(), false);
    const int answer = platform::MessageBox(nullptr, text.c_str(), "File Access Error",
                                            platform::MB_ABORTRETRYIGNORE | platform::MB_ICONSTOP);
    // _Exit ends the process at once, without destructors or atexit handlers.
    if (answer == platform::IDABORT) std::_Exit(EXIT_FAILURE);
    if (answer != platform::IDRETRY) return false;
  }
  return true;
}

bool ReadScriptFile(const char* fileName, std::unique_ptr<uint8_t[]>* buffer, uint32_t* size) {
  // The disk is tried only when ArchiveReadFile returns 0.
  return ArchiveReadFile(fileName, buffer, size) != 0 || ReadDiskFile(fileName, buffer, size);
}

// The compiled header's fields that the loader reads.
struct ScriptFileHeader {
  uint16_t scrambleFlag;
  uint32_t codeOffset;
  uint32_t codeCount;
  uint32_t operandOffset;
  uint32_t operandCount;
  uint32_t dataOffset;
  uint32_t dataSize;
  uint32_t tempCount;
};

// False when the file does not hold its header size field and the header it states
// (up to kScriptHeaderBytes).
bool ReadHeader(const uint8_t* file, uint32_t size, ScriptFileHeader* header) {
  // The file must at least hold the 4-byte header size field at offset 8.
  if (size < kScriptHeaderSizeField + 4) return false;
  // The stated header size is clamped to 48. A stated 200 needs only 48 bytes in the file. A
  // stated 40 copies bytes 0..39, so tempCount at offset 40 reads as 0.
  const uint32_t taken = std::min(GetU32(file + kScriptHeaderSizeField), kScriptHeaderBytes);
  if (size < taken) return false;
  // Zeroed so that fields past the stated size read as 0.
  uint8_t bytes[kScriptHeaderBytes] = {};
  std::memcpy(bytes, file, taken);
  header->scrambleFlag = GetU16(bytes + kScriptScrambleFlagField);
  header->codeOffset = GetU32(bytes + kScriptCodeOffsetField);
  header->codeCount = GetU32(bytes + kScriptCodeCountField);
  header->operandOffset = GetU32(bytes + kScriptOperandOffsetField);
  header->operandCount = GetU32(bytes + kScriptOperandCountField);
  header->dataOffset = GetU32(bytes + kScriptDataOffsetField);
  header->dataSize = GetU32(bytes + kScriptDataSizeField);
  header->tempCount = GetU32(bytes + kScriptTempCountField);
  return true;
}

// An empty section is never read, so its offset does not matter.
bool SectionInFile(uint32_t offset, uint64_t bytes, uint32_t fileSize) {
  // offset is promoted to 64 bits, so 0xFFFFFFF0 plus 0x20 is above any fileSize and does not wrap
  // to a small value.
  return bytes == 0 || offset + bytes <= fileSize;
}

bool SectionsInFile(const ScriptFileHeader& header, uint32_t fileSize) {
  // Counts are multiplied in 64 bits: a codeCount of 0x40000000 gives 2^32 bytes, which is
  // rejected instead of wrapping to 0.
  return SectionInFile(header.codeOffset, uint64_t{header.codeCount} * 4, fileSize) &&
         SectionInFile(header.operandOffset, uint64_t{header.operandCount} * kScriptOperandBytes, fileSize) &&
         SectionInFile(header.dataOffset, header.dataSize, fileSize);
}

// The arrays of a compiled script, copied field by field from the file.
bool LoadCompiled(ScriptFrame& frame, const uint8_t* file, uint32_t size) {
  ScriptFileHeader header;
  // Counts within the file also fit the frame's i32 counts.
  if (size > std::numeric_limits<int32_t>::max() || !ReadHeader(file, size, &header) ||
      !SectionsInFile(header, size)) {
    return false;
  }
  // Words are assembled byte by byte, so sections at unaligned offsets read correctly. A count of
  // 0 gives an empty array.
  frame.code = std::make_unique<uint32_t[]>(header.codeCount);
  for (uint32_t i = 0; i < header.codeCount; ++i) frame.code[i] = GetU32(file + header.codeOffset + 4 * i);
  frame.codeCount = static_cast<int32_t>(header.codeCount);

  frame.operands = std::make_unique<ScriptOperand[]>(header.operandCount);
  for (uint32_t i = 0; i < header.operandCount; ++i) {
    const uint8_t* row = file + header.operandOffset + kScriptOperandBytes * i;
    ScriptOperand& operand = frame.operands[i];
    operand.kind = static_cast<ScriptOperandKind>(GetU32(row));
    operand.nameOffset = GetU32(row + 4);
    operand.valueOffset = GetU32(row + 8);
    // A command's extra caches its table row at run time; a stored one may be stale.
    operand.extra = operand.kind == ScriptOperandKind::Command ? 0 : GetU32(row + 12);
  }
  frame.operandCount = static_cast<int32_t>(header.operandCount);

  frame.data = std::make_unique<uint8_t[]>(header.dataSize);
  // Guarded because an empty section may carry any offset, which SectionInFile does not check.
  if (header.dataSize > 0) std::memcpy(frame.data.get(), file + header.dataOffset, header.dataSize);
  // Only a flag of exactly 1 unscrambles; any other value leaves the pool as stored.
  if (header.scrambleFlag == 1) {
    for (uint32_t i = 0; i < header.dataSize; ++i) frame.data[i] ^= kScriptScrambleKey;
  }
  frame.dataSize = static_cast<int32_t>(header.dataSize);

  // Runs after unscrambling because text checks look for terminators in the decoded pool.
  // Temporaries are allocated only once it passes, and on false the caller clears the partly
  // filled frame.
  if (!ScriptFrameVerify(frame, header.tempCount)) return false;
  frame.temps = std::make_unique<ScriptValue[]>(header.tempCount);
  frame.tempCount = static_cast<int32_t>(header.tempCount);
  return true;
}

// A text script, compiled as it is loaded. The converter may rewrite the source first.
bool LoadText(ScriptFrame& frame, const char* fileName, std::unique_ptr<uint8_t[]> source, uint32_t size) {
  // May replace both the buffer and its size, so they are passed by address.
  ConverterPreConvert(fileName, &source, &size);
  CompiledScript compiled;
  if (!CompileScript(source.get(), size, compiled)) return false;
  FillFrame(frame, compiled);
  return true;
}

bool IsCompiled(const uint8_t* file, uint32_t size) {
  // Only the three magic characters are compared, not the terminator of kScriptMagic.
  return size >= kScriptMagicBytes && std::memcmp(file, kScriptMagic, kScriptMagicBytes) == 0;
}

// Verification.

struct PoolView {
  // The unscrambled pool and its byte count.
  const uint8_t* data;
  uint64_t size;

  // Computed in 64 bits so an offset near 2^32 cannot wrap. With size 10, offset 6 holds an int
  // and offset 7 does not.
  bool HasInt(uint64_t offset) const { return offset + 4 <= size; }
  bool HasText(uint64_t offset) const {
    // A text needs a terminator at or after its offset, inside the pool. An offset equal to size
    // fails before memchr is reached.
    return offset < size && std::memchr(data + offset, 0, size - offset) != nullptr;
  }
};

// Names, constants and temporary numbers lie whole in every compiled script. Word values
// and index offsets are left to the run-time checks: the compiler leaves indices that
// point at any operand's value, and words that stand in for commands.
bool OperandValid(const ScriptOperand& operand, const PoolView& pool, uint32_t tempCount) {
  const uint32_t name = operand.nameOffset;
  const uint32_t value = operand.valueOffset;
  switch (operand.kind) {
    case ScriptOperandKind::Command:
    case ScriptOperandKind::Word:
    case ScriptOperandKind::IntegerFamily:
    case ScriptOperandKind::TextVariable:
    case ScriptOperandKind::IndexedInteger:
    case ScriptOperandKind::IndexedText:
      return pool.HasText(name);
    case ScriptOperandKind::NamedInteger:
      return pool.HasText(name) && pool.HasInt(value);
    case ScriptOperandKind::NamedText:
      return pool.HasText(name) && pool.HasText(value);
    case ScriptOperandKind::IntegerConstant:
      return pool.HasInt(value);
    case ScriptOperandKind::TextConstant:
      return pool.HasText(value);
    case ScriptOperandKind::EmptyTemporary:
    case ScriptOperandKind::IntegerTemporary:
    case ScriptOperandKind::TextTemporary:
      // Temporaries keep their number in valueOffset.
      return value < tempCount;
  }
  // Reached by a stored kind that matches no enumerator, which fails verification.
  return false;
}

}  // namespace

bool ScriptFrameVerify(const ScriptFrame& frame, uint32_t tempCount) {
  // Negative counts would turn into huge unsigned bounds below.
  if (frame.codeCount < 0 || frame.operandCount < 0 || frame.dataSize < 0) return false;
  if (tempCount > static_cast<uint32_t>(frame.operandCount)) return false;
  const PoolView pool{frame.data.get(), static_cast<uint64_t>(frame.dataSize)};
  for (int32_t i = 0; i < frame.operandCount; ++i) {
    if (!OperandValid(frame.operands[i], pool, tempCount)) return false;
  }
  return true;
}

void ShowScriptConvertError(const char* fileName) {
  const std::string text = std::string("Script Convert Error\n\nScripte[") + fileName + "]";
  platform::MessageBox(nullptr, text.c_str(), "Script Convert Error", platform::MB_OK | platform::MB_ICONSTOP);
}

bool ScriptFileLoad(ScriptFrame& frame, const char* fileName) {
  std::unique_ptr<uint8_t[]> file;
  uint32_t size = 0;
  // An empty file fails without any box, leaving the frame as it was.
  if (!ReadScriptFile(fileName, &file, &size) || size == 0) return false;
  const bool loaded = IsCompiled(file.get(), size) ? LoadCompiled(frame, file.get(), size)
                                                   : LoadText(frame, fileName, std::move(file), size);
  if (!loaded) {
    // Cleared on both paths, so a part-filled frame from LoadCompiled is not left behind.
    frame.Clear();
    ShowScriptConvertError(fileName);
    return false;
  }
  frame.fileName.Set(fileName);
  // One mark byte per code word, keyed by the file name, so marks persist across loads of the same
  // script.
  frame.readMarks = theAlreadyData.GetBlock(fileName, static_cast<uint32_t>(frame.codeCount));
  return true;
}

bool ScriptFramePushFile(ScriptEngine& engine, const char* fileName) {
  ScriptFrame* frame = ScriptFramePush(engine);
  if (frame == nullptr) return false;
  // The load result is ignored: the frame stays pushed even when it failed to load.
  ScriptFileLoad(*frame, fileName);
  return true;
}
