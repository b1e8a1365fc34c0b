/*
 * Keeps the persistent settings of SystemData in System.dat. The file is a header of little-endian
 * words at fixed offsets, followed by blocks for the global flags, the global texts with their
 * table of offset and length records, the font slots and the hero name. Load reads the whole file
 * under SystemDataLock, and ReadSystemDat decodes it through a ByteView that bounds every read,
 * while a LoadReport swaps out-of-range values for defaults and marks the file damaged. Save
 * rebuilds the image with ImageWriter, filling the header last once the block offsets are known.
 * It replaces the file after copying it to ".bak", and that copy is kept only when the loaded file
 * was damaged or unreadable.
 */
#include "shell/system_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/last_error.h"
#include "shell/file_access.h"
#include "shell/file_helpers.h"
#include "shell/record_fields.h"

namespace {

// SystemDatPath appends this name directly to SaveDataDirectory.
constexpr char kSystemDatName[] = "System.dat";
// These values are both where SetDefaults starts and what ReadSystemDat falls back to when a
// stored value is out of range.
constexpr int32_t kDefaultTextSpeed = 30;
constexpr int32_t kDefaultTransitionMode = 2;
// 、。」』］】）！？　っッァィゥェォ
constexpr char kDefaultLineHeadCharacters[] =
    "\x81\x41\x81\x42\x81\x76\x81\x78\x81\x6e\x81\x7a\x81\x6a\x81\x49\x81\x48\x81\x40"
    "\x82\xc1\x83\x62\x83\x40\x83\x42\x83\x44\x83\x46\x83\x48";

// The header of System.dat; the first 16 bytes and the word at 20 are reserved (zero).
struct SystemDataHeader {
  // kBytes is the header size that is written and the most that is read. The stored headerSize
  // word lies at kHeaderSizeAt, so a file needs at least 20 bytes to hold it.
  static constexpr uint32_t kBytes = 104;
  static constexpr uint32_t kHeaderSizeAt = 16;
  uint32_t headerSize = kBytes;
  uint32_t flagOffset = 0;
  uint32_t flagSize = 0;
  uint32_t fontOffset = 0;
  uint32_t fontSize = 0;
  uint32_t fullScreen = 0;
  int32_t textSpeed = 0;
  int32_t transitionMode = 0;
  int32_t savedValueA = 0;
  int32_t savedValueB = 0;
  uint32_t selectOption1 = 0;
  uint32_t selectOption2 = 0;
  uint32_t heroNameOffset = 0;
  uint32_t heroNameLength = 0;  // with the zero byte
  uint32_t defaultKeyinSoundStop = 0;
  uint32_t stringTableOffset = 0;
  uint32_t stringTableSize = 0;
  uint32_t playTime = 0;  // seconds
  int32_t graphicMode = 0;
  uint32_t keepResolution = 0;
  uint32_t vsync = 0;

  // Both directions walk this one list of offsets: From passes a loading visitor over a mutable
  // header, and StoreInto passes a storing visitor over a const one. A field added here is
  // therefore read and written at the same place, and the template parameter Header lets both
  // constness cases share the list.
  template <typename Header, typename Visit>
  static void Fields(Header& h, Visit visit) {
    visit(kHeaderSizeAt, h.headerSize);
    visit(24, h.flagOffset);
    visit(28, h.flagSize);
    visit(32, h.fontOffset);
    visit(36, h.fontSize);
    visit(40, h.fullScreen);
    visit(44, h.textSpeed);
    visit(48, h.transitionMode);
    visit(52, h.savedValueA);
    visit(56, h.savedValueB);
    visit(60, h.selectOption1);
    visit(64, h.selectOption2);
    visit(68, h.heroNameOffset);
    visit(72, h.heroNameLength);
    visit(76, h.defaultKeyinSoundStop);
    visit(80, h.stringTableOffset);
    visit(84, h.stringTableSize);
    visit(88, h.playTime);
    visit(92, h.graphicMode);
    visit(96, h.keepResolution);
    visit(kLastFieldAt, h.vsync);
  }
  static constexpr uint32_t kLastFieldAt = 100;

  static SystemDataHeader From(const uint8_t (&bytes)[kBytes]) {
    SystemDataHeader header;
    Fields(header, FieldLoad{bytes});
    return header;
  }
  void StoreInto(uint8_t* bytes) const { Fields(*this, FieldStore{bytes}); }
};
// The last four-byte field must end exactly at kBytes, so the header image has no unused tail.
static_assert(SystemDataHeader::kLastFieldAt + 4 == SystemDataHeader::kBytes);

// Each flag takes four bytes, and each string record holds an offset word and a length word.
constexpr uint32_t kFlagBlockBytes = kGlobalFlagCount * 4;
constexpr uint32_t kStringRecordBytes = 8;
// One font slot in the font block: LOGFONTA, character width, line height, eight zero
// bytes. A slot whose height is 0 is stored as zeros.
struct FontSettingRecord {
  // With the assertion below, kLogFontBytes is 76 - 8 - 8 = 60: the LOGFONTA, two words and eight
  // padding bytes.
  static constexpr uint32_t kBytes = 76;
  // What is read of a record, which may be longer in a file.
  static constexpr uint32_t kUsedBytes = kLogFontBytes + 8;
  LOGFONTA logFont{};
  int32_t charWidth = 0;
  int32_t lineHeight = 0;

  static FontSettingRecord From(const uint8_t* bytes) {
    return {LoadLogFont(bytes), static_cast<int32_t>(GetLe32(bytes + kLogFontBytes)),
            static_cast<int32_t>(GetLe32(bytes + kLogFontBytes + 4))};
  }
  void StoreInto(uint8_t* bytes) const {
    // Zeroing the whole record first leaves the eight trailing bytes at zero.
    std::fill_n(bytes, kBytes, uint8_t{0});
    StoreLogFont(logFont, bytes);
    PutLe32(bytes + kLogFontBytes, static_cast<uint32_t>(charWidth));
    PutLe32(bytes + kLogFontBytes + 4, static_cast<uint32_t>(lineHeight));
  }
};
static_assert(FontSettingRecord::kUsedBytes + 8 == FontSettingRecord::kBytes);
// The older font block has no record-size word: ten bare LOGFONTA slots of 60 bytes each make 600.
constexpr uint32_t kOldFontBlockBytes = 600;
constexpr uint32_t kOldFontSlots = 10;

// The top byte is widened before its shift, because shifting an int-promoted byte by 24 could
// reach the sign bit.
uint32_t LoadU32(const uint8_t* in) { return in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24; }

// A view of bytes read from the file, through which every read is bounded.
class ByteView {
 public:
  ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The size bytes at offset, or null unless all of them lie inside.
  const uint8_t* Range(uint64_t offset, uint64_t size) const {
    // Comparing offset with size_ first keeps size_ - offset from wrapping. With size_ 10, offset
    // 8 and size 4, the test 4 > 2 gives null.
    if (offset > size_ || size > size_ - offset) return nullptr;
    return data_ + offset;
  }
  // The part of the size bytes at offset that lies inside.
  ByteView Clip(uint64_t offset, uint64_t size) const {
    // An offset at or past the end yields an empty view, which callers can copy from without
    // further checks. With size_ 10, offset 6 and size 8, the view is clipped to 4 bytes.
    if (offset >= size_) return ByteView(data_, 0);
    return ByteView(data_ + offset, static_cast<size_t>(std::min<uint64_t>(size, size_ - offset)));
  }
  // 0 when the word does not lie inside.
  uint32_t U32(uint64_t offset) const {
    const uint8_t* word = Range(offset, 4);
    return word == nullptr ? 0 : LoadU32(word);
  }
  // The word is read as unsigned and then cast, which keeps the bit pattern, so 0xFFFFFFFF becomes
  // -1.
  int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }
  bool Flag(uint64_t offset) const { return U32(offset) != 0; }

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// The added zero byte makes the copy a C text even when the stored bytes lack one.
HeapText CopyBytes(const uint8_t* bytes, size_t size) {
  HeapText text(new char[size + 1]);
  std::memcpy(text.get(), bytes, size);
  text[size] = '\0';
  return text;
}

// What a System.dat could not give as stored. Each item is a line on standard error
// naming it; a file with any of them is damaged and is kept as its ".bak" copy.
class LoadReport {
 public:
  // The stored value when it lies in low..high, else fallback.
  int32_t Ranged(const std::string& field, int32_t value, int32_t low, int32_t high, int32_t fallback) {
    // Both bounds are inclusive. Each fallback prints one line and marks the report, whatever the
    // field.
    if (value >= low && value <= high) return value;
    std::fprintf(stderr, "System.dat: %s %d is outside %d..%d; %d taken\n", field.c_str(), value, low, high,
                 fallback);
    damaged_ = true;
    return fallback;
  }
  // A flag stored as 0 or 1; anything else is off.
  uint8_t Switch(const std::string& field, uint32_t value) {
    // The word is taken as signed, so 2 and 0xFFFFFFFF alike fall outside 0..1 and give 0.
    return static_cast<uint8_t>(Ranged(field, static_cast<int32_t>(value), 0, 1, 0));
  }
  void Damage(const char* what) {
    std::fprintf(stderr, "System.dat: %s\n", what);
    damaged_ = true;
  }
  bool Damaged() const { return damaged_; }

 private:
  bool damaged_ = false;
};

// A font slot's sizes fit the screen: the canvas of one character, drawn at four times
// its size for the smooth effects, and the advances.
struct FontLimits {
  int32_t screenWidth;
  int32_t screenHeight;
};

constexpr int32_t kCanvasFactor = 4;
constexpr int32_t kMaxFontWeight = 1000;

void TakeLogFont(const LOGFONTA& stored, const FontLimits& limits, const std::string& slot, LoadReport& report,
                 LOGFONTA& font) {
  // The defaults come from a default-built FontSetting, made once on the first call.
  static const LOGFONTA kDefault = FontSetting{}.LogFont;
  // For a 640 by 480 window the height is held to -120..120 and the width to -160..160. Fields not
  // checked here, such as the face name, are taken as stored.
  const int32_t maxHeight = limits.screenHeight / kCanvasFactor;
  const int32_t maxWidth = limits.screenWidth / kCanvasFactor;
  font = stored;
  font.lfHeight = report.Ranged(slot + " height", stored.lfHeight, -maxHeight, maxHeight, kDefault.lfHeight);
  font.lfWidth = report.Ranged(slot + " width", stored.lfWidth, -maxWidth, maxWidth, kDefault.lfWidth);
  font.lfWeight = report.Ranged(slot + " weight", stored.lfWeight, 0, kMaxFontWeight, kDefault.lfWeight);
  font.lfItalic = report.Switch(slot + " italic", stored.lfItalic);
  font.lfUnderline = report.Switch(slot + " underline", stored.lfUnderline);
  font.lfStrikeOut = report.Switch(slot + " strike-out", stored.lfStrikeOut);
}

std::string SlotName(uint32_t slot) { return "font slot " + std::to_string(slot); }

// Old slots with a height of 0 keep their current setting, and every other slot is written
// straight into SystemDataFontSlots.
void ReadOldFontBlock(const ByteView& block, const FontLimits& limits, LoadReport& report) {
  for (uint32_t slot = 0; slot < kOldFontSlots; ++slot) {
    // A block cut short was reported by the caller.
    const uint8_t* record = block.Range(uint64_t{slot} * kLogFontBytes, kLogFontBytes);
    if (record == nullptr) return;
    const LOGFONTA font = LoadLogFont(record);
    if (font.lfHeight != 0) TakeLogFont(font, limits, SlotName(slot), report, SystemDataFontSlots[slot]->LogFont);
  }
}

void ReadFontBlock(const ByteView& block, uint32_t storedSize, const FontLimits& limits, LoadReport& report) {
  // A short block is still read record by record as far as it goes.
  if (block.size() < storedSize) report.Damage("the font block is cut short");
  // The layout is chosen by the stored size alone: exactly 600 bytes means the old layout.
  if (storedSize == kOldFontBlockBytes) return ReadOldFontBlock(block, limits, report);
  // The newer block starts with its record size, which may be larger than 76. Only the first
  // kUsedBytes of each record are read.
  const uint32_t recordSize = block.U32(0);
  if (recordSize < FontSettingRecord::kUsedBytes) {
    report.Damage("the font records have no usable size");
    return;
  }
  static const FontSetting kDefault;
  for (uint32_t slot = 0; slot < kFontSlotCount; ++slot) {
    // Records follow the four-byte size word, so with recordSize 76, slot 2 starts at 4 + 152 =
    // 156. A record that starts at or past the end ends the loop without a report.
    const uint64_t at = 4 + uint64_t{slot} * recordSize;
    if (at >= block.size()) return;
    const uint8_t* record = block.Range(at, recordSize);
    if (record == nullptr) {
      report.Damage("the last font record is cut short");
      return;
    }
    const FontSettingRecord setting = FontSettingRecord::From(record);
    // A zero height marks an empty slot, as StoreFontRecord writes it, and the current font is
    // kept.
    if (setting.logFont.lfHeight == 0) continue;
    const std::string name = SlotName(slot);
    FontSetting& target = *SystemDataFontSlots[slot];
    TakeLogFont(setting.logFont, limits, name, report, target.LogFont);
    // Advances are held to one screen width or height in either direction.
    target.CharWidth = report.Ranged(name + " character width", setting.charWidth, -limits.screenWidth,
                                     limits.screenWidth, kDefault.CharWidth);
    target.LineHeight = report.Ranged(name + " line height", setting.lineHeight, -limits.screenHeight,
                                      limits.screenHeight, kDefault.LineHeight);
  }
}

void ReadGlobalFlags(const ByteView& file, const SystemDataHeader& header, int32_t (&flags)[kGlobalFlagCount],
                     LoadReport& report) {
  // Bytes past the flag count are ignored, and missing bytes read as zero from the zeroed copy, so
  // every flag is set. An absent block, of size 0, clears them all.
  const uint32_t size = std::min(header.flagSize, kFlagBlockBytes);
  const ByteView block = file.Clip(header.flagOffset, size);
  if (block.size() < size) report.Damage("the GlobalFlag block is cut short");
  std::vector<uint8_t> flagBytes(kFlagBlockBytes, 0);
  std::copy_n(block.data(), block.size(), flagBytes.begin());
  for (uint32_t i = 0; i < kGlobalFlagCount; ++i) {
    flags[i] = static_cast<int32_t>(LoadU32(flagBytes.data() + 4 * i));
  }
}

void ReadGlobalStrings(const ByteView& file, const SystemDataHeader& header,
                       HeapText (&strings)[kGlobalStringCount], uint64_t& textBudget, LoadReport& report) {
  const uint32_t tableOffset = header.stringTableOffset;
  const uint32_t tableSize = header.stringTableSize;
  // A zero offset or size means there is no table, and the texts already held stay. Otherwise
  // every slot is cleared first, so any slot the table does not fill ends up null.
  if (tableOffset < 1 || tableSize < 1) return;
  for (HeapText& text : strings) text.reset();
  // Records beyond kGlobalStringCount are ignored.
  const uint32_t records = std::min(tableSize / kStringRecordBytes, kGlobalStringCount);
  bool textsMissing = false;
  for (uint32_t i = 0; i < records; ++i) {
    const uint64_t at = tableOffset + uint64_t{i} * kStringRecordBytes;
    if (file.Range(at, kStringRecordBytes) == nullptr) {
      report.Damage("the GlobalString table is cut short");
      break;
    }
    const uint32_t offset = file.U32(at);
    const uint32_t length = file.U32(at + 4);
    // An offset or length of 0 leaves the slot null, which is how BuildSystemDat writes a null
    // text.
    if (offset == 0 || length == 0) continue;
    const uint8_t* text = file.Range(offset, length);
    // The length counts the zero byte BuildSystemDat wrote, and CopyBytes adds one more, so a
    // stored "ab" of length 3 becomes a four-byte buffer.
    if (text == nullptr || length > textBudget) {
      textsMissing = true;
      continue;
    }
    // Each accepted text uses up its length from the budget, which the hero name then shares.
    textBudget -= length;
    strings[i] = CopyBytes(text, length);
  }
  // This is reported once however many texts are missing, and the rest of the table is still read.
  if (textsMissing) report.Damage("GlobalString texts lie outside the file");
}

// The whole file, opened without sharing.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  platform::File file = platform::File::OpenRead(path, platform::ShareMode::Exclusive);
  if (!file.IsOpen()) return false;
  const int64_t size = file.Size();
  if (size < 0) return false;
  // Read takes a 32-bit count, so larger files are refused with a file-too-large error.
  if (size > UINT32_MAX) {
    platform::SetLastError(platform::ERROR_FILE_TOO_LARGE);
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  // The last error is cleared first, so a short read that sets no error of its own is marked as
  // end of file; a failed read thus never leaves success as the last error.
  platform::SetLastError(platform::ERROR_SUCCESS);
  if (file.Read(bytes.data(), static_cast<uint32_t>(size)) == size) return true;
  if (platform::GetLastError() == platform::ERROR_SUCCESS) platform::SetLastError(platform::ERROR_HANDLE_EOF);
  return false;
}

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes) {
  platform::ReplaceWriter writer;
  // Short-circuiting means Commit runs only after Open has succeeded and the whole image has been
  // written.
  return writer.Open(path) && writer.Write(bytes.data(), bytes.size()) && writer.Commit();
}

class ImageWriter {
 public:
  // The header's bytes are reserved as zeros up front and filled by Header at the end, once every
  // block's offset is known. Header relies on this reservation being at least
  // SystemDataHeader::kBytes long.
  explicit ImageWriter(size_t headerBytes) : bytes_(headerBytes, 0) {}

  // The offset is the current image size, which is where the next write lands.
  uint32_t Offset() const { return static_cast<uint32_t>(bytes_.size()); }
  void U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void Bytes(const void* data, size_t size) {
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), begin, begin + size);
  }
  // A C text with its zero byte; returns the length written.
  uint32_t Text(const char* text) {
    // The length counts the zero byte, so "" writes and returns 1.
    const size_t length = std::strlen(text) + 1;
    Bytes(text, length);
    return static_cast<uint32_t>(length);
  }
  void Header(const SystemDataHeader& header) { header.StoreInto(bytes_.data()); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

void StoreFontRecord(const FontSetting& font, ImageWriter& out) {
  uint8_t record[FontSettingRecord::kBytes] = {};
  // An empty slot, with height 0, is stored as 76 zero bytes, which the loader skips.
  if (font.LogFont.lfHeight != 0) FontSettingRecord{font.LogFont, font.CharWidth, font.LineHeight}.StoreInto(record);
  out.Bytes(record, sizeof record);
}

}  // namespace

// A null text stays null rather than becoming empty.
HeapText CopyText(const char* text) {
  if (text == nullptr) return nullptr;
  return CopyBytes(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

// Resets every setting to its start value and always returns true. The global texts and the hero
// name are changed under SystemDataLock, with the hero name set to an empty text rather than null.
bool SystemData::SetDefaults(void* instance) {
  InstanceHandle = instance;
  ApplicationWindow = nullptr;
  FullScreen = 0;
  SaveEnable = 0;
  LoadEnable = 0;
  QuitRequested = 0;
  std::fill(std::begin(GlobalFlag), std::end(GlobalFlag), 0);
  {
    std::lock_guard lock(SystemDataLock);
    for (HeapText& text : globalStrings_) text.reset();
    heroName_ = CopyText("");
  }
  KeyInSkip.SetOne(17);
  SkipKeys.SetFromValues(nullptr, 0);
  DecideKeys.SetOne(13);
  WindowEraseKeys.SetOne(32);
  HistoryModeKeys.SetTwo(37, 33);
  const uint32_t scrollKeys[] = {37, 39, 33, 34};
  std::copy(std::begin(scrollKeys), std::end(scrollKeys), HistoryScrollKeys);
  SelectPrevKeys.SetOne(38);
  SelectNextKeys.SetOne(40);
  TextSpeed = kDefaultTextSpeed;
  AutoSpeed = 1000;
  SkipMode = 0;
  AlreadySkipMode = 0;
  DesktopBitsPerPixel = 0;
  DesktopHeight = 0;
  DesktopWidth = 0;
  TransitionMode = kDefaultTransitionMode;
  TransitionSkip = 0;
  LoadRequested = 0;
  LoadRequestSlot = 0;
  TitleRequested = 0;
  AppClosing = 0;
  SavedValueA = 0;
  SavedValueB = 0;
  SelectOption1 = 0;
  SelectOption2 = 0;
  AutoMode = 0;
  DefaultFontEffect = 2;
  DefaultTextShadowColor = 0;
  DefaultTextBorderColor = 0;
  DefaultTextWindowGroup = {};
  HistorySoundNumber = {};
  std::fill(std::begin(Timers), std::end(Timers), 0u);
  const int32_t selectMode[] = {0x030303, 0xFFFFFF, -1, -1, 0, 0, 0};
  std::copy(std::begin(selectMode), std::end(selectMode), SelectModeValues);
  const int32_t selectPosition[] = {0, 0, 0, 0, 30};
  std::copy(std::begin(selectPosition), std::end(selectPosition), SelectPositionValues);
  WindowSize = {640, 480};
  DefaultKeyinSoundStop = 0;
  RubyFont = 0;
  NormalCursor = nullptr;
  SelectCursor = nullptr;
  for (char* name : {NormalCursorFile, SelectCursorFile, NormalCursorSetting, SelectCursorSetting}) name[0] = '\0';
  TransitionWaitType = 0;
  SaveDataIndexCommentStartLength = 0;
  SelectPointSaveDataEnable = 0;
  SaveDataIntoHistoryData = 1;
  HistoryStringVisibleCompleteOnly = 0;
  SaveDataDirectory.reset();
  FileWriteFalseContinue = 0;
  HistoryRowsMargin = 30;
  HistoryLineMargin = 0;
  HistorySoundIconPositionType = 9;
  HistorySoundIconPositionSet = {0, 0};
  PopmenuDisableViewMode = 0;
  PopmenuDisableHistoryMode = 0;
  SkipDrawSmooth = 0;
  SelectIDAutoSet = 0;
  FontShadowThickSize = 2;
  FontBorderThickSize = 2;
  SaveDataIntoKeyWaitIconNumber = 0;
  SaveDataIntoMouseCursor = 0;
  SaveDataWithoutScriptData = 0;
  HistoryExitToNext = 0;
  SaveDataWithoutGraphicTransmittanceList.clear();
  SaveDataWithoutGraphicLayerList.clear();
  SaveDataWithoutGraphicFileList.clear();
  SpriteWithoutGraphicAttributeList.clear();
  // This restarts the play clock at zero seconds from now, under its own lock.
  ResetPlayTime();
  CursorAutoHide = 0;
  AutoModeCancelLKey = 1;
  AlreadySkipModeCancelLKey = 1;
  SkipModeCancelLKey = 1;
  TextAlreadyColor = -1;
  GraphicModeInUse = 0;
  GraphicMode = 0;
  KeepResolution = 0;
  VSync = 0;
  StateFlagA = 0;
  StateFlagB = 0;
  // The heap copy of the default line-head characters is freed in Release.
  LineHeadManageCharacter = CopyText(kDefaultLineHeadCharacters);
  AutoModeCharactorWait = 0;
  AutoModeCharacterCount = 0;
  SkipScrollSpeed = 1;
  HistoryFontEffectSet = -1;
  ModeExclusive = 0;
  return true;
}

void SystemData::Release() {
  SaveDataDirectory.reset();
  heroName_.reset();
  for (HeapText& text : globalStrings_) text.reset();
  LineHeadManageCharacter.reset();
  for (auto* list : {&SaveDataWithoutGraphicTransmittanceList, &SaveDataWithoutGraphicLayerList,
                     &SaveDataWithoutGraphicFileList, &SpriteWithoutGraphicAttributeList}) {
    // Swapping with an empty vector frees the storage, which clear() would keep.
    std::vector<int32_t>().swap(*list);
  }
}

void SystemData::SetGlobalString(uint32_t index, const char* text) {
  // An index past the table is ignored. The copy is made before locking, and the old text, swapped
  // into copy, is freed only after the lock is released, because copy is destroyed after lock.
  if (index >= kGlobalStringCount) return;
  HeapText copy = CopyText(text);
  std::lock_guard lock(SystemDataLock);
  globalStrings_[index].swap(copy);
}

void SystemData::SetHeroName(const char* text) {
  HeapText copy = CopyText(text);
  std::lock_guard lock(SystemDataLock);
  heroName_.swap(copy);
}

uint32_t SystemData::PlayTimeNow() const {
  std::lock_guard lock(SystemDataLock);
  // Unsigned subtraction keeps the elapsed time correct across the clock's wrap. With 100 stored
  // seconds and 2500 ms since PlayTimeStart, this returns 102.
  return PlayTimeSeconds + (platform::timeGetTime() - PlayTimeStart) / 1000;
}

void SystemData::ResetPlayTime() {
  std::lock_guard lock(SystemDataLock);
  PlayTimeSeconds = 0;
  PlayTimeStart = platform::timeGetTime();
}

std::string SystemData::SystemDatPath() const {
  // The directory text is a plain prefix with no separator added, so "save/" gives
  // "save/System.dat".
  std::string path = SaveDataDirectory ? SaveDataDirectory.get() : "";
  return path + kSystemDatName;
}

void SystemData::GiveUpLoad() {
  std::fill(std::begin(GlobalFlag), std::end(GlobalFlag), 0);
  // Marking the data as loaded anyway lets Save write a new file later.
  SystemDataLoaded = true;
}

bool SystemData::Load() {
  std::lock_guard lock(SystemDataLock);
  const std::string path = SystemDatPath();
  // With no file present, the settings set so far stay, apart from the flags, which are cleared.
  if (!FileExists(path.c_str())) {
    GiveUpLoad();
    return false;
  }
  std::vector<uint8_t> bytes;
  const bool read = RetryFileAccess(path.c_str(), FileAccessMode::Read, FileWriteFalseContinue != 0,
                                    [&] { return ReadWholeFile(path.c_str(), bytes); });
  if (!read) {
    GiveUpLoad();
    // An unreadable file is marked to be copied to ".bak" before it is replaced.
    keepOldFile_ = true;
    return false;
  }
  // Damage never fails the load: ReadSystemDat keeps what it can and marks the file to be kept.
  ReadSystemDat(bytes);
  SystemDataLoaded = true;
  return true;
}

void SystemData::ReadSystemDat(const std::vector<uint8_t>& bytes) {
  const ByteView file(bytes.data(), bytes.size());
  LoadReport report;
  // A shorter stored header leaves the later fields at 0.
  constexpr uint32_t kHeaderBytes = SystemDataHeader::kBytes;
  constexpr uint32_t kHeaderSizeAt = SystemDataHeader::kHeaderSizeAt;
  // The buffer starts zeroed, so fields beyond a shorter stored header read as 0.
  uint8_t headerBytes[kHeaderBytes] = {};
  const uint32_t storedHeaderSize = file.U32(kHeaderSizeAt);
  const ByteView storedHeader = file.Clip(0, std::min<uint64_t>(storedHeaderSize, kHeaderBytes));
  // The header counts as damaged when the file cannot hold the size word, when the stored size is
  // under 20, or when the file ends before the stored size capped at 104. A stored size of 200,
  // for example, only needs 104 bytes to be present.
  if (file.size() < kHeaderSizeAt + 4 || storedHeaderSize < kHeaderSizeAt + 4 ||
      storedHeader.size() < std::min<uint64_t>(storedHeaderSize, kHeaderBytes)) {
    report.Damage("the header is cut short");
  }
  // The bytes that are present are used even when the header is damaged.
  std::copy_n(storedHeader.data(), storedHeader.size(), headerBytes);
  const SystemDataHeader header = SystemDataHeader::From(headerBytes);

  ReadGlobalFlags(file, header, GlobalFlag, report);
  // The texts a file creates are held to its size, as a file we wrote keeps each text's
  // bytes apart, so that records sharing their bytes cannot make it allocate more.
  uint64_t textBudget = file.size();
  ReadGlobalStrings(file, header, globalStrings_, textBudget, report);

  // The window size, at least 1 in each direction, bounds the stored font sizes.
  const FontLimits limits{std::max(WindowSize.width, 1), std::max(WindowSize.height, 1)};
  // A file without a font block leaves every slot as it was.
  if (header.fontSize > 0) {
    ReadFontBlock(file.Clip(header.fontOffset, header.fontSize), header.fontSize, limits, report);
  }

  // A field with a range takes its default outside it, as a damaged file could
  // otherwise stall every start with a text speed of weeks. A negative text speed is
  // one that TextSpeedSet keeps: text output takes it as no wait.
  constexpr int32_t kLongestWaitMs = 1000;  // the auto wait's default
  FullScreen = report.Switch("FullScreen", header.fullScreen);
  // A stored speed of 5000, for example, is replaced by 30.
  TextSpeed = report.Ranged("TextSpeed", header.textSpeed, INT32_MIN, kLongestWaitMs, kDefaultTextSpeed);
  TransitionMode = report.Ranged("TransitionMode", header.transitionMode, -1, 2, kDefaultTransitionMode);
  // These two values and the play time are taken as stored, with no range check.
  SavedValueA = header.savedValueA;
  SavedValueB = header.savedValueB;
  SelectOption1 = report.Switch("SelectOption1", header.selectOption1);
  SelectOption2 = report.Switch("SelectOption2", header.selectOption2);
  DefaultKeyinSoundStop = report.Switch("DefaultKeyinSoundStop", header.defaultKeyinSoundStop);
  PlayTimeSeconds = header.playTime;
  GraphicMode = report.Ranged("GraphicMode", header.graphicMode, 0, 1, 0);
  KeepResolution = report.Switch("KeepResolution", header.keepResolution);
  VSync = report.Switch("VSync", header.vsync);

  const uint32_t heroLength = header.heroNameLength;
  // A zero length keeps the current hero name. The budget checked here is what the global texts
  // left over.
  if (heroLength > 0) {
    const uint8_t* hero = file.Range(header.heroNameOffset, heroLength);
    if (hero == nullptr || heroLength > textBudget) {
      report.Damage("the hero name lies outside the file");
    } else {
      heroName_ = CopyBytes(hero, heroLength);
    }
  }
  // A clean file leaves keepOldFile_ as it was, so a mark set earlier survives.
  if (!report.Damaged()) return;
  std::fprintf(stderr, "System.dat: damaged; kept as \"%s.bak\" when it is next written\n", kSystemDatName);
  keepOldFile_ = true;
}

// Lays the image out as header, flags, texts, string table, font block and hero name. Each offset
// is taken from the writer's size just before its block, and the header is filled in last.
std::vector<uint8_t> SystemData::BuildSystemDat() const {
  SystemDataHeader header;
  ImageWriter out(SystemDataHeader::kBytes);

  header.flagOffset = out.Offset();
  header.flagSize = kFlagBlockBytes;
  for (int32_t flag : GlobalFlag) out.U32(static_cast<uint32_t>(flag));

  struct StringRecord {
    uint32_t offset;
    uint32_t length;
  };
  // A null text keeps a record of 0 and 0, which ReadGlobalStrings reads back as null.
  std::vector<StringRecord> records(kGlobalStringCount, StringRecord{0, 0});
  for (uint32_t i = 0; i < kGlobalStringCount; ++i) {
    if (!globalStrings_[i]) continue;
    records[i].offset = out.Offset();
    records[i].length = out.Text(globalStrings_[i].get());
  }
  header.stringTableOffset = out.Offset();
  // The table always holds every slot, so its size is kGlobalStringCount * 8 whichever texts are
  // set.
  header.stringTableSize = kGlobalStringCount * kStringRecordBytes;
  for (const StringRecord& record : records) {
    out.U32(record.offset);
    out.U32(record.length);
  }

  header.fontOffset = out.Offset();
  // The block is four bytes of record size followed by one 76-byte record per slot.
  header.fontSize = 4 + kFontSlotCount * FontSettingRecord::kBytes;
  out.U32(FontSettingRecord::kBytes);
  for (const FontSetting* font : SystemDataFontSlots) StoreFontRecord(*font, out);

  header.heroNameOffset = out.Offset();
  // A null name is stored as an empty text of length 1, which loads back as an empty name.
  header.heroNameLength = out.Text(heroName_ ? heroName_.get() : "");

  // Flags are stored as 0 or 1 so that the loader's Switch accepts them.
  header.fullScreen = FullScreen != 0;
  header.textSpeed = TextSpeed.load();
  header.transitionMode = TransitionMode.load();
  header.savedValueA = SavedValueA;
  header.savedValueB = SavedValueB;
  header.selectOption1 = SelectOption1 != 0;
  header.selectOption2 = SelectOption2 != 0;
  header.defaultKeyinSoundStop = DefaultKeyinSoundStop != 0;
  // PlayTimeNow adds the seconds since PlayTimeStart, so the file holds the running total.
  header.playTime = PlayTimeNow();
  header.graphicMode = GraphicMode;
  header.keepResolution = KeepResolution != 0;
  header.vsync = VSync != 0;
  out.Header(header);
  return out.Take();
}

// The copy of a file that could not be taken in full must exist before the file is
// replaced; the ordinary copy only outlives a write that did not complete, and a write
// that replaces by renaming always completes or leaves the file, so its failure is no
// reason to give up.
bool SystemData::CopyOldFile(const std::string& path, const std::string& backup) const {
  // When the file is to be kept and a save has already replaced it, the .bak holds the kept copy
  // and is left alone. When it is to be kept but not yet replaced, the copy must succeed or the
  // write is not attempted. Otherwise a failed copy is ignored.
  if (keepOldFile_ && oldFileOverwritten_) return true;
  return CopyToBackup(path, backup) || !keepOldFile_;
}

bool SystemData::Save() {
  std::lock_guard lock(SystemDataLock);
  // Until Load has run or given up, nothing is written and true is returned.
  if (!SystemDataLoaded) return true;
  const std::string path = SystemDatPath();
  const std::string backup = path + ".bak";
  const std::vector<uint8_t> image = BuildSystemDat();
  // The backup and the write are retried together as one step.
  const bool written = RetryFileAccess(path.c_str(), FileAccessMode::Write, FileWriteFalseContinue != 0, [&] {
    return CopyOldFile(path, backup) && WriteWholeFile(path.c_str(), image);
  });
  if (!written) return false;
  // After the first replacement of a file that is to be kept, later saves leave its .bak
  // untouched; a save of a clean file removes the backup.
  if (keepOldFile_) {
    oldFileOverwritten_ = true;
  } else {
    platform::DeleteFile(backup.c_str());
  }
  return true;
}
