#include "script/save_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

#include "graphics/byte_reader.h"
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
#include "shell/system_data.h"

namespace {

// The exclusive opens of the in-place changes wait this long for another handle.
constexpr int kHeldFileTries = 1001;
constexpr uint32_t kHeldFileDelayMs = 10;

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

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

// The file being built: blocks are appended and their pairs recorded in the header.
class SaveImage {
 public:
  SaveImage() : bytes_(kSaveHeaderSize, 0) {
    std::memcpy(bytes_.data(), kSaveMagic, sizeof kSaveMagic);
    PutLe32(bytes_, 8, kSaveHeaderSize);
  }

  // False when the file would outgrow the 32-bit offsets.
  bool Append(SaveHeaderPair pair, const uint8_t* data, size_t size) {
    if (bytes_.size() + size > UINT32_MAX) return false;
    PutLe32(bytes_, pair, static_cast<uint32_t>(bytes_.size()));
    PutLe32(bytes_, pair + 4, static_cast<uint32_t>(size));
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
    PutLe32(bytes_, kSaveState, static_cast<uint32_t>(at));
    PutLe32(bytes_, kSaveState + 4, static_cast<uint32_t>(bytes_.size() - at));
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

// The whole file, when it can be opened and read.
std::optional<std::vector<uint8_t>> ReadWhole(const char* fileName, platform::ShareMode mode) {
  platform::File file = platform::File::OpenRead(fileName, mode);
  if (!file.IsOpen()) return std::nullopt;
  const int64_t size = file.Size();
  if (size < 0 || size > UINT32_MAX) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (file.Read(bytes.data(), static_cast<uint32_t>(size)) != size) return std::nullopt;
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
  PutLe32(bytes, pair, static_cast<uint32_t>(bytes.size()));
  PutLe32(bytes, pair + 4, static_cast<uint32_t>(block.size()));
  bytes.insert(bytes.end(), block.begin(), block.end());
  return WriteWhole(fileName, bytes);
}

// A header the readers take whole, so that a block appended to it reads back.
bool HasWholeHeader(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= kSaveHeaderSize && std::memcmp(bytes.data(), kSaveMagic, 7) == 0 &&
         ReadLe32(bytes.data() + 8) >= kSaveHeaderSize;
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
    const std::optional<std::vector<uint8_t>> copy = ReadWhole(selectPoint.c_str(), platform::ShareMode::Shared);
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

// The text of the pair when its NUL lies inside its length; cut as the writer cuts.
std::string TextAt(const std::vector<uint8_t>& file, const SaveDataHeader& header, SaveHeaderPair pair) {
  if (!PairInside(header, pair, file.size())) return {};
  const uint8_t* begin = file.data() + header.Offset(pair);
  const uint8_t* end = begin + header.Length(pair);
  const uint8_t* nul = std::find(begin, end, 0);
  if (nul == end) return {};
  return CutText(reinterpret_cast<const char*>(begin));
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

bool ReadHistory(const RecordReader& image, uint32_t offset, uint32_t length, LoadableSave& save) {
  if (theSystemData.SaveDataIntoHistoryData != 1) return true;
  if (!image.Contains(offset, length)) return false;
  save.history = std::make_unique<HistoryRing>();
  return HistoryBlockRead(std::span<const uint8_t>(image.At(offset), length), *save.history);
}

bool ReadSelectPoint(const char* fileName, const RecordReader& image, uint32_t offset, uint32_t length,
                     LoadableSave& save) {
  if (theSystemData.SelectPointSaveDataEnable != 1 || offset == 0 || length == 0 ||
      SaveSlotFileName(kSelectPointSlot) == fileName) {
    return true;
  }
  if (!image.Contains(offset, length)) return false;
  save.selectPoint.emplace(image.At(offset), image.At(offset) + length);
  return true;
}

// Every part a load takes, checked before anything changes; nothing when the file is
// missing, short or damaged anywhere.
std::optional<LoadableSave> ReadLoadableSave(const char* fileName) {
  const std::optional<std::vector<uint8_t>> file = ReadWhole(fileName, platform::ShareMode::Shared);
  if (!file) return std::nullopt;
  const std::optional<SaveDataHeader> header = SaveDataHeader::From(*file);
  if (!header) return std::nullopt;
  const RecordReader image(*file);
  LoadableSave save;
  if (const uint32_t index = header->Offset(kSaveIndexText); index != 0) {
    save.indexText = image.Text(index, header->Length(kSaveIndexText));
    if (!save.indexText) return std::nullopt;
  }
  const std::optional<std::string> title = image.Text(header->Offset(kSaveTitle), header->Length(kSaveTitle));
  const uint32_t stateOffset = header->Offset(kSaveState);
  if (!title || !image.Contains(stateOffset, header->Length(kSaveState))) return std::nullopt;
  save.title = CutText(title->c_str());
  std::optional<SavedState> state = ReadSaveState(image, stateOffset);
  if (!state || !ReadHistory(image, header->Offset(kSaveHistory), header->Length(kSaveHistory), save) ||
      !ReadSelectPoint(fileName, image, header->Offset(kSaveSelectPoint), header->Length(kSaveSelectPoint), save)) {
    return std::nullopt;
  }
  save.state = std::move(*state);
  return save;
}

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

bool SaveFileLoadable(const char* fileName) { return ReadLoadableSave(fileName).has_value(); }

bool SaveDataRead(const char* fileName, ScriptEngine& engine) {
  SystemData& data = theSystemData;
  data.AutoMode = 0;
  data.AlreadySkipMode = 0;
  for (int icon = 0; icon < kModeIconCount; ++icon) HideModeIcon(engine, icon);
  if (engine.layerList != nullptr) {
    std::lock_guard lock(ScreenLock);
    engine.layerList->FreeBackBuffers();
  }
  std::optional<LoadableSave> save = ReadLoadableSave(fileName);
  if (save) ApplyLoadableSave(fileName, engine, *save);
  if (engine.layerList != nullptr) engine.layerList->InvalidateAll();
  theGameWindow.UpdateScreenLocked();
  return save.has_value();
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

std::optional<SaveDataHeader> SaveDataHeader::From(const std::vector<uint8_t>& file) {
  if (file.size() <= kBytes) return std::nullopt;
  SaveDataHeader header;
  std::memcpy(header.bytes, file.data(), std::min(ReadLe32(file.data() + kHeaderSizeAt), kBytes));
  return header;
}

uint32_t SaveDataHeader::Offset(SaveHeaderPair pair) const { return GetLe32(bytes + pair); }

uint32_t SaveDataHeader::Length(SaveHeaderPair pair) const { return GetLe32(bytes + pair + 4); }

bool ReadSaveFileInfo(const char* fileName, SaveFileInfo& out) {
  out = {};
  const std::optional<std::vector<uint8_t>> file = ReadWhole(fileName, platform::ShareMode::Shared);
  if (!file) return false;
  GetFileTimes(fileName, nullptr, nullptr, &out.lastWrite);
  const std::optional<SaveDataHeader> header = SaveDataHeader::From(*file);
  if (!header) return true;
  out.comment = TextAt(*file, *header, kSaveComment);
  out.text = TextAt(*file, *header, kSaveTitle);
  if (PairInside(*header, kSaveIndexText, file->size())) out.text = TextAt(*file, *header, kSaveIndexText);
  out.thumbnail = ThumbnailAt(*file, *header);
  return true;
}

bool ReadSaveSlotInfo(int32_t slot, SaveFileInfo& out) { return ReadSaveFileInfo(SaveSlotFileName(slot).c_str(), out); }

std::string ReadSaveSlotComment(int32_t slot) {
  SaveFileInfo info;
  ReadSaveSlotInfo(slot, info);
  return info.comment;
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

bool CopyFileToSaveSlot(const char* fileName, int32_t slot) {
  return platform::CopyFile(SaveDirFileName(fileName).c_str(), SaveSlotFileName(slot).c_str(), false);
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
