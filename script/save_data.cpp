#include "script/save_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "graphics/decoded_picture.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/image_decode_bmp.h"
#include "graphics/render_mode.h"
#include "graphics/stretch_blit.h"
#include "graphics/surface.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "platform/core/crt.h"
#include "platform/core/file.h"
#include "platform/core/last_error.h"
#include "script/history.h"
#include "script/modes.h"
#include "script/save_slots.h"
#include "script/save_state.h"
#include "script/script_engine.h"
#include "shell/file_access.h"
#include "shell/record_image.h"
#include "shell/system_data.h"

namespace {

// Room beyond the fixed parts of a save that its image takes without moving.
constexpr size_t kSaveImageSlack = 64 * 1024;
// The exclusive opens of the in-place changes wait this long for another handle.
constexpr int kHeldFileTries = 1001;
constexpr uint32_t kHeldFileDelayMs = 10;

// The text cut to at most kSaveTextBytes on a character boundary.
std::string CutText(const char* text) {
  if (text == nullptr) return {};
  const char* end = text;
  while (*end != '\0') {
    const char* next = platform::NextChar(end);
    if (static_cast<size_t>(next - text) > kSaveTextBytes) break;
    end = next;
  }
  return std::string(text, end);
}

// A header pair of a file held whole; both fit 32 bits once the caller has checked the
// file's size.
void SetPair(std::vector<uint8_t>& bytes, SaveHeaderPair pair, size_t offset, size_t length) {
  PutLe32(bytes.data() + pair, static_cast<uint32_t>(offset));
  PutLe32(bytes.data() + pair + 4, static_cast<uint32_t>(length));
}

// The file being built: blocks are appended and their pairs recorded in the header.
class SaveImage {
 public:
  SaveImage() : bytes_(kSaveHeaderSize, 0) {
    // Every state block holds the Flag array and the String directory: the image grows
    // past them without moving.
    bytes_.reserve(kSaveHeaderSize + kSaveStateRecordSize + kScriptFlagCount * 4 + kScriptStringCount * 8 +
                   kSaveImageSlack);
    std::memcpy(bytes_.data(), kSaveMagic, sizeof kSaveMagic);
    PutLe32(bytes_.data() + SaveDataHeader::kHeaderSizeAt, kSaveHeaderSize);
  }

  // False when the file would outgrow the 32-bit offsets.
  bool Append(SaveHeaderPair pair, const uint8_t* data, size_t size) {
    if (bytes_.size() + size > UINT32_MAX) return false;
    SetPair(bytes_, pair, bytes_.size(), size);
    bytes_.insert(bytes_.end(), data, data + size);
    return true;
  }
  bool Append(SaveHeaderPair pair, const std::vector<uint8_t>& data) { return Append(pair, data.data(), data.size()); }
  bool AppendText(SaveHeaderPair pair, const std::string& text) {
    return Append(pair, reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);
  }

  // The state block is written into the file itself: its offsets are the file's.
  bool AppendState(ScriptEngine& engine) {
    const size_t at = bytes_.size();
    RecordWriter writer(bytes_);
    if (!SaveStateWrite(engine, writer)) return false;
    SetPair(bytes_, kSaveState, at, bytes_.size() - at);
    return true;
  }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

bool WriteWhole(const char* fileName, const std::vector<uint8_t>& bytes) {
  platform::ReplaceWriter writer;
  return writer.Open(fileName) && writer.Write(bytes.data(), bytes.size()) && writer.Commit();
}

std::optional<platform::FileVersion> VersionOf(platform::File& file) {
  platform::FileVersion version;
  if (!file.Version(&version)) return std::nullopt;
  return version;
}

std::optional<platform::FileVersion> VersionOf(const char* fileName) {
  platform::File file = platform::File::OpenRead(fileName, platform::ShareMode::Yielding);
  if (!file.IsOpen()) return std::nullopt;
  return VersionOf(file);
}

// The whole file, when it can be opened and read, and which version of it was read
// when asked. The engine's own reads yield to every other handle (the save-menu watcher
// reads while a script saves and deletes); a save is only ever replaced whole, so a
// read sees one version of it.
std::optional<std::vector<uint8_t>> ReadWhole(const char* fileName, platform::ShareMode mode,
                                              platform::FileVersion* read = nullptr) {
  platform::File file = platform::File::OpenRead(fileName, mode);
  if (!file.IsOpen()) return std::nullopt;
  const std::optional<platform::FileVersion> version = VersionOf(file);
  if (!version || version->size < 0 || version->size > UINT32_MAX) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(version->size));
  if (file.Read(bytes.data(), static_cast<uint32_t>(version->size)) != version->size) return std::nullopt;
  if (read != nullptr) *read = *version;
  return bytes;
}

// An in-place change: read with the file opened exclusively, then written whole. The
// menus' watcher reads a save as soon as it changes, so a change that finds the file
// held by another handle, at its read or at its write, waits and begins again.
bool ChangeWhileNotHeld(const char* fileName, const std::function<bool(std::vector<uint8_t>& bytes)>& change) {
  for (int attempt = 1;; ++attempt) {
    platform::SetLastError(platform::ERROR_SUCCESS);
    std::optional<std::vector<uint8_t>> bytes = ReadWhole(fileName, platform::ShareMode::Exclusive);
    if (bytes && change(*bytes)) return true;
    if (platform::GetLastError() != platform::ERROR_SHARING_VIOLATION || attempt == kHeldFileTries) return false;
    platform::Sleep(kHeldFileDelayMs);
  }
}

// The block at the end of the file and the header pointed at it, written in one go.
bool AppendBlock(const char* fileName, std::vector<uint8_t>& bytes, SaveHeaderPair pair,
                 const std::vector<uint8_t>& block) {
  if (bytes.size() + block.size() > UINT32_MAX) return false;
  SetPair(bytes, pair, bytes.size(), block.size());
  bytes.insert(bytes.end(), block.begin(), block.end());
  return WriteWhole(fileName, bytes);
}

// A header the readers take whole, so that a block appended to it reads back.
bool HasWholeHeader(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= kSaveHeaderSize && std::memcmp(bytes.data(), kSaveMagic, 7) == 0 &&
         GetLe32(bytes.data() + SaveDataHeader::kHeaderSizeAt) >= kSaveHeaderSize;
}

std::vector<uint8_t> CommentBlock(const char* comment) {
  const std::string text = CutText(comment);
  return std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1);
}

// The picture scaled into a new surface of the thumbnail size, as a 24-bit BMP. Without
// a source picture the thumbnail is black.
std::vector<uint8_t> EncodeThumbnail(PlaneView source) {
  classSurface thumbnail;
  std::vector<uint8_t> bmp;
  const int32_t width = theSaveSlotDisplay.thumbnailWidth;
  const int32_t height = theSaveSlotDisplay.thumbnailHeight;
  if (!thumbnail.Create(width, height, 32)) return bmp;
  if (source.pixels != nullptr) {
    StretchPlane({thumbnail.imagePixels, width, height}, 0, 0, width, height, source, 0, 0, source.width,
                 source.height);
  }
  thumbnail.EncodeBmp(bmp);
  return bmp;
}

// The scene as it stands now, the mode icons just hidden included: in 3D mode the frame
// thread's pictures are not at hand, so the layers are composed in software; in GDI
// mode currentScreen is the scene but for the dirty part, which is composed into it and
// left dirty for the next tick to show.
std::vector<uint8_t> ScreenThumbnail(ScriptEngine& engine) {
  std::lock_guard lock(ScreenLock);
  ScreenPlane& screen = theGameWindow.currentScreen;
  if (screen.Empty()) return EncodeThumbnail({nullptr, 0, 0});
  if (classGraphicLayerList* layers = engine.layerList) {
    if (Direct3DMode()) {
      layers->Compose(screen, kWholeScreen, kComposeSoftware);
    } else {
      layers->Compose(screen, layers->Dirty(), 0);
    }
  }
  return EncodeThumbnail({screen.pixels.data(), screen.width, screen.height});
}

// The icons that SaveDataWrite hides and puts back.
class HiddenModeIcons {
 public:
  explicit HiddenModeIcons(ScriptEngine& engine) : engine_(engine) {
    readIconShown_ = IsModeIconShown(kAlreadyReadIcon);
    for (int slot = 0; slot < kModeIconCount; ++slot) HideModeIcon(engine_, slot);
  }
  ~HiddenModeIcons() {
    SyncModeIcons(engine_);
    if (readIconShown_) ShowModeIcon(engine_, kAlreadyReadIcon);
  }
  HiddenModeIcons(const HiddenModeIcons&) = delete;
  HiddenModeIcons& operator=(const HiddenModeIcons&) = delete;

 private:
  ScriptEngine& engine_;
  bool readIconShown_;
};

bool BuildSave(const char* fileName, ScriptEngine& engine, const char* comment, SaveImage& image) {
  const SystemData& data = theSystemData;
  if (!image.Append(kSaveComment, CommentBlock(comment))) return false;
  if (const char* index = engine.indexText.Get(); index != nullptr && !image.AppendText(kSaveIndexText, index)) {
    return false;
  }
  const std::string title = theGameWindow.Title();
  if (!image.AppendText(kSaveTitle, CutText(title.c_str()))) return false;
  if (!image.Append(kSaveThumbnail, ScreenThumbnail(engine))) return false;
  if (!image.AppendState(engine)) return false;
  std::vector<uint8_t> history;
  if (data.SaveDataIntoHistoryData == 1) HistoryBlockWrite(engine, history);
  if (!image.Append(kSaveHistory, history)) return false;
  const std::string selectPoint = SaveSlotFileName(kSelectPointSlot);
  if (data.SelectPointSaveDataEnable == 1 && selectPoint != fileName) {
    const std::optional<std::vector<uint8_t>> copy = ReadWhole(selectPoint.c_str(), platform::ShareMode::Yielding);
    if (copy && !image.Append(kSaveSelectPoint, *copy)) return false;
  }
  return true;
}

// [offset, offset + length) inside a file of that size; length 0 is no block.
bool PairInside(const SaveDataHeader& header, SaveHeaderPair pair, size_t fileSize) {
  const uint64_t offset = header.Offset(pair);
  const uint64_t length = header.Length(pair);
  return length != 0 && offset + length <= fileSize;
}

// The stored text when its NUL lies inside its length; cut as the writer cuts.
std::string TextIn(const uint8_t* begin, size_t length) {
  const uint8_t* end = begin + length;
  if (std::find(begin, end, 0) == end) return {};
  return CutText(reinterpret_cast<const char*>(begin));
}

std::string TextAt(const std::vector<uint8_t>& file, const SaveDataHeader& header, SaveHeaderPair pair) {
  if (!PairInside(header, pair, file.size())) return {};
  return TextIn(file.data() + header.Offset(pair), header.Length(pair));
}

std::vector<uint8_t> ThumbnailAt(const std::vector<uint8_t>& file, const SaveDataHeader& header) {
  if (!PairInside(header, kSaveThumbnail, file.size())) return {};
  const uint8_t* begin = file.data() + header.Offset(kSaveThumbnail);
  const size_t size = header.Length(kSaveThumbnail);
  DecodedPicture picture;
  if (!DecodeBmpPicture(begin, size, picture) || picture.width > kMaxThumbnailSide ||
      picture.height > kMaxThumbnailSide) {
    return {};
  }
  return std::vector<uint8_t>(begin, begin + size);
}

// A save read whole and checked: what a load applies.
struct LoadableSave {
  std::optional<std::string> indexText;
  std::string title;
  std::unique_ptr<HistoryRing> history;  // null unless the saves carry the backlog
  std::optional<std::vector<uint8_t>> selectPoint;
  SavedState state;
};

bool ReadHistory(RecordReader& image, uint32_t offset, uint32_t length, LoadableSave& save) {
  if (theSystemData.SaveDataIntoHistoryData != 1) return true;
  const uint8_t* block = image.Take(offset, length);
  if (block == nullptr) return false;
  save.history = std::make_unique<HistoryRing>();
  return HistoryBlockRead(std::span<const uint8_t>(block, length), *save.history);
}

bool ReadSelectPoint(const char* fileName, RecordReader& image, uint32_t offset, uint32_t length,
                     LoadableSave& save) {
  if (theSystemData.SelectPointSaveDataEnable != 1 || offset == 0 || length == 0 ||
      SaveSlotFileName(kSelectPointSlot) == fileName) {
    return true;
  }
  const uint8_t* copy = image.Take(offset, length);
  if (copy == nullptr) return false;
  save.selectPoint.emplace(copy, copy + length);
  return true;
}

// Every part a load takes, checked before anything changes, with the version of the
// file read; nothing when the file is missing, short or damaged anywhere. One reader takes
// every part, so that together they copy no more than the file holds.
std::unique_ptr<LoadableSave> ReadLoadableSave(const char* fileName, platform::FileVersion& version) {
  const std::optional<std::vector<uint8_t>> file = ReadWhole(fileName, platform::ShareMode::Yielding, &version);
  if (!file) return nullptr;
  const std::optional<SaveDataHeader> header = SaveDataHeader::From(file->data(), file->size());
  if (!header) return nullptr;
  RecordReader image(*file);
  auto save = std::make_unique<LoadableSave>();
  if (const uint32_t index = header->Offset(kSaveIndexText); index != 0) {
    save->indexText = image.Text(index, header->Length(kSaveIndexText));
    if (!save->indexText) return nullptr;
  }
  const std::optional<std::string> title = image.Text(header->Offset(kSaveTitle), header->Length(kSaveTitle));
  const uint32_t stateOffset = header->Offset(kSaveState);
  if (!title || !image.Contains(stateOffset, header->Length(kSaveState))) return nullptr;
  save->title = CutText(title->c_str());
  std::optional<SavedState> state = ReadSaveState(image, stateOffset);
  if (!state || !ReadHistory(image, header->Offset(kSaveHistory), header->Length(kSaveHistory), *save) ||
      !ReadSelectPoint(fileName, image, header->Offset(kSaveSelectPoint), header->Length(kSaveSelectPoint), *save)) {
    return nullptr;
  }
  save->state = std::move(*state);
  return save;
}

// The last save that passed the load check, kept for the load that follows it (the
// menu's load and SaveDataLoad check on one thread, the game thread loads).
class CheckedSave {
 public:
  // The kept save when it is of that file and the file has not changed since; whatever
  // was kept is let go.
  std::unique_ptr<LoadableSave> Take(const char* fileName) {
    const std::optional<platform::FileVersion> now = VersionOf(fileName);
    std::lock_guard lock(mutex_);
    const bool current = Current(fileName, now);
    std::unique_ptr<LoadableSave> taken = std::move(save_);
    return current ? std::move(taken) : nullptr;
  }
  bool Holds(const char* fileName) {
    const std::optional<platform::FileVersion> now = VersionOf(fileName);
    std::lock_guard lock(mutex_);
    return Current(fileName, now);
  }
  void Keep(const char* fileName, const platform::FileVersion& version, std::unique_ptr<LoadableSave> save) {
    std::lock_guard lock(mutex_);
    fileName_ = fileName;
    version_ = version;
    save_ = std::move(save);
  }

 private:
  bool Current(const char* fileName, const std::optional<platform::FileVersion>& now) const {
    return save_ != nullptr && fileName_ == fileName && now && *now == version_;
  }

  std::mutex mutex_;
  std::string fileName_;
  platform::FileVersion version_;
  std::unique_ptr<LoadableSave> save_;
};

CheckedSave checkedSave;

void ApplyLoadableSave(const char* fileName, ScriptEngine& engine, LoadableSave& save) {
  engine.indexText.Set(save.indexText ? save.indexText->c_str() : nullptr);
  theGameWindow.SetTitle(save.title.c_str());
  HistoryClear(engine);
  SaveStateRestore(engine, save.state);
  if (save.history) engine.history.ring = std::move(*save.history);
  const std::string selectPoint = SaveSlotFileName(kSelectPointSlot);
  platform::DeleteFile(selectPoint.c_str());
  if (save.selectPoint && selectPoint != fileName) WriteWhole(selectPoint.c_str(), *save.selectPoint);
}

}  // namespace

bool SaveFileLoadable(const char* fileName) {
  if (checkedSave.Holds(fileName)) return true;
  platform::FileVersion version;
  std::unique_ptr<LoadableSave> save = ReadLoadableSave(fileName, version);
  if (save == nullptr) return false;
  checkedSave.Keep(fileName, version, std::move(save));
  return true;
}

bool SaveDataRead(const char* fileName, ScriptEngine& engine) {
  SystemData& data = theSystemData;
  data.AutoMode = 0;
  data.AlreadySkipMode = 0;
  for (int icon = 0; icon < kModeIconCount; ++icon) HideModeIcon(engine, icon);
  if (engine.layerList != nullptr) {
    std::lock_guard lock(ScreenLock);
    engine.layerList->FreeBackBuffers();
  }
  std::unique_ptr<LoadableSave> save = checkedSave.Take(fileName);
  platform::FileVersion version;
  if (save == nullptr) save = ReadLoadableSave(fileName, version);
  if (save != nullptr) ApplyLoadableSave(fileName, engine, *save);
  if (engine.layerList != nullptr) engine.layerList->InvalidateAll();
  theGameWindow.UpdateScreenLocked();
  return save != nullptr;
}

bool SaveDataReadSlot(int32_t slot, ScriptEngine& engine) { return SaveDataRead(SaveSlotFileName(slot).c_str(), engine); }

std::string SaveSlotFileName(int32_t slot) {
  char name[32];
  // At least three digits after any sign: the "%03.3d" of the file names.
  std::snprintf(name, sizeof name, "savedata.%.3d", slot);
  return SaveDirFileName(name);
}

std::string SaveDirFileName(const char* name) {
  const char* folder = theSystemData.SaveDataDirectory.get();
  return std::string(folder != nullptr ? folder : "") + name;
}

bool SaveDataWrite(const char* fileName, ScriptEngine& engine, const char* comment) {
  const HiddenModeIcons hidden(engine);
  SaveImage image;
  return BuildSave(fileName, engine, comment, image) && WriteWhole(fileName, image.Bytes());
}

bool SaveDataWriteSlot(int32_t slot, ScriptEngine& engine) {
  return SaveDataWrite(SaveSlotFileName(slot).c_str(), engine, nullptr);
}

bool SaveDataWriteSlotComment(int32_t slot, ScriptEngine& engine, const char* comment) {
  return SaveDataWrite(SaveSlotFileName(slot).c_str(), engine, comment);
}

bool SaveDataWriteNamed(const char* name, ScriptEngine& engine, const char* comment) {
  return SaveDataWrite(SaveDirFileName(name).c_str(), engine, comment);
}

std::optional<SaveDataHeader> SaveDataHeader::From(const uint8_t* start, uint64_t fileSize) {
  if (fileSize <= kBytes) return std::nullopt;
  SaveDataHeader header;
  std::memcpy(header.bytes, start, std::min(GetLe32(start + kHeaderSizeAt), kBytes));
  return header;
}

uint32_t SaveDataHeader::Offset(SaveHeaderPair pair) const { return GetLe32(bytes + pair); }

uint32_t SaveDataHeader::Length(SaveHeaderPair pair) const { return GetLe32(bytes + pair + 4); }

bool ReadSaveFileInfo(const char* fileName, SaveFileInfo& out) {
  out = {};
  const std::optional<std::vector<uint8_t>> file = ReadWhole(fileName, platform::ShareMode::Yielding);
  if (!file) return false;
  GetFileTimes(fileName, nullptr, nullptr, &out.lastWrite);
  const std::optional<SaveDataHeader> header = SaveDataHeader::From(file->data(), file->size());
  if (!header) return true;
  out.comment = TextAt(*file, *header, kSaveComment);
  out.text = TextAt(*file, *header, kSaveTitle);
  if (PairInside(*header, kSaveIndexText, file->size())) out.text = TextAt(*file, *header, kSaveIndexText);
  out.thumbnail = ThumbnailAt(*file, *header);
  return true;
}

bool ReadSaveSlotInfo(int32_t slot, SaveFileInfo& out) { return ReadSaveFileInfo(SaveSlotFileName(slot).c_str(), out); }

// The header and the comment alone: the watcher labels every slot at each change of the
// save folder.
std::string ReadSaveSlotComment(int32_t slot) {
  platform::File file = platform::File::OpenRead(SaveSlotFileName(slot).c_str(), platform::ShareMode::Yielding);
  const int64_t size = file.IsOpen() ? file.Size() : -1;
  uint8_t start[kSaveHeaderSize];
  if (size <= kSaveHeaderSize || file.ReadAt(0, start, kSaveHeaderSize) != kSaveHeaderSize) return {};
  const std::optional<SaveDataHeader> header = SaveDataHeader::From(start, static_cast<uint64_t>(size));
  if (!header || !PairInside(*header, kSaveComment, static_cast<size_t>(size))) return {};
  std::vector<uint8_t> comment(header->Length(kSaveComment));
  if (file.ReadAt(header->Offset(kSaveComment), comment.data(), static_cast<uint32_t>(comment.size())) !=
      comment.size()) {
    return {};
  }
  return TextIn(comment.data(), comment.size());
}

bool SaveFileExists(const char* fileName) { return GetFileTimes(fileName, nullptr, nullptr, nullptr); }

bool SaveSlotExists(int32_t slot) { return SaveFileExists(SaveSlotFileName(slot).c_str()); }

bool AppendSaveComment(const char* fileName, const char* comment) {
  return ChangeWhileNotHeld(fileName, [&](std::vector<uint8_t>& bytes) {
    return HasWholeHeader(bytes) && AppendBlock(fileName, bytes, kSaveComment, CommentBlock(comment));
  });
}

bool AppendSaveSlotComment(int32_t slot, const char* comment) {
  return AppendSaveComment(SaveSlotFileName(slot).c_str(), comment);
}

bool ReplaceSaveThumbnail(const char* fileName, const char* imageName) {
  std::vector<uint8_t> bmp;
  return ChangeWhileNotHeld(fileName, [&](std::vector<uint8_t>& bytes) {
    if (!HasWholeHeader(bytes)) return false;
    if (bmp.empty()) {
      classSurface picture;
      if (!picture.LoadFile(imageName) || picture.imagePixels == nullptr) return false;
      bmp = EncodeThumbnail({picture.imagePixels, picture.width, picture.height});
    }
    return !bmp.empty() && AppendBlock(fileName, bytes, kSaveThumbnail, bmp);
  });
}

bool CopySaveSlot(int32_t from, int32_t to) {
  return platform::CopyFile(SaveSlotFileName(from).c_str(), SaveSlotFileName(to).c_str(), false);
}

bool CopySaveWithComment(const char* fromPath, int32_t slot, const char* comment) {
  return ChangeWhileNotHeld(fromPath, [&](std::vector<uint8_t>& bytes) {
    return HasWholeHeader(bytes) && AppendBlock(SaveSlotFileName(slot).c_str(), bytes, kSaveComment, CommentBlock(comment));
  });
}

bool DeleteSaveSlot(int32_t slot) { return platform::DeleteFile(SaveSlotFileName(slot).c_str()); }

bool DeleteSaveDirFile(const char* name) { return platform::DeleteFile(SaveDirFileName(name).c_str()); }

bool PlayerSave(int32_t slot, bool (*save)(int32_t slot, ScriptEngine& engine, const char* comment),
                ScriptEngine& engine, const char* comment) {
  const std::string path = SaveSlotFileName(slot);
  return RetryFileAccess(path.c_str(), FileAccessMode::Write, theSystemData.FileWriteFalseContinue != 0,
                         [&] { return save(slot, engine, comment); });
}

bool SaveCopyOfSelectPoint(int32_t slot, ScriptEngine&, const char* comment) {
  return CopySaveWithComment(SaveSlotFileName(kSelectPointSlot).c_str(), slot, comment);
}

bool SaveCopyOfSnapshot(int32_t slot, ScriptEngine&, const char* comment) {
  return CopySaveWithComment(SaveDirFileName(kSnapshotName).c_str(), slot, comment);
}
