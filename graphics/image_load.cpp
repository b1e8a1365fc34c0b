/*
 * Loads picture and alpha files into a classSurface, applying one retry policy to both. LoadFile
 * and LoadAlphaFile each build a LoadKind that names its own static retry flag, its error.log line
 * and its error code. Each passes an attempt lambda to RunPictureLoad, which reruns it. A failed
 * decode first gets one silent rerun and sets the kind's flag. While that flag stays set, any
 * failure goes straight to the Abort/Retry/Ignore box.
 */
#include "graphics/image_load.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "graphics/picture_format.h"
#include "graphics/surface.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/ui/message_box.h"
#include "shell/archive.h"
#include "shell/file_reader.h"

namespace {

// Each flag lives for the whole process and is shared by every load of its kind.
bool pictureRetryFlag = false;
bool alphaRetryFlag = false;

struct LoadKind {
  bool& retryFlag;
  const char* missingLine;  // the "error.log" line before the name
  uint32_t errorCode;
};

LoadKind PictureLoad() { return {pictureRetryFlag, "Graphic Access Error[", kPictureDecodeErrorCode}; }
LoadKind AlphaLoad() { return {alphaRetryFlag, "AlphaGraphic Access Error[", kAlphaDecodeErrorCode}; }

// Appends, for example, "Graphic Access Error[name]" to error.log; if the log cannot be opened,
// nothing is written.
void LogMissing(const LoadKind& load, const char* name) {
  std::FILE* log = std::fopen("error.log", "a+");
  if (log == nullptr) return;
  std::fputs((std::string(load.missingLine) + name + "]\n").c_str(), log);
  std::fclose(log);
}

// Names that would leave the game folder are never looked up.
bool StaysInGameFolder(const char* name) {
  std::string path;
  // Only the access-denied result blocks a lookup; other mapping results still go on to the
  // lookup.
  return platform::MapGamePath(name, path) != platform::ERROR_ACCESS_DENIED;
}

struct FileBytes {
  std::unique_ptr<uint8_t[]> data;
  uint32_t size = 0;
};

// From the archives, else from the disk with the reader's retry box; a file that
// cannot be had is logged.
bool ReadPictureBytes(const LoadKind& load, const char* name, FileBytes& bytes) {
  if (StaysInGameFolder(name)) {
    // A non-zero result means an archive supplied the bytes.
    if (ArchiveReadFile(name, &bytes.data, &bytes.size) != 0) return true;
    classFileReader reader;
    if (reader.OpenUnlimited(name, true)) {
      const int64_t size = reader.GetSize();
      if (size >= 0) {
        // One extra byte is allocated. The stored size is what Read returned, which can be less
        // than the file size. A bad_alloc thrown here is caught by Try.
        bytes.data = std::make_unique<uint8_t[]>(static_cast<size_t>(size) + 1);
        bytes.size = reader.Read(bytes.data.get(), static_cast<uint32_t>(size));
        return true;
      }
    }
  }
  LogMissing(load, name);
  return false;
}

// The picture failed to decode; Retry (true) or Ignore (false). Abort ends the process.
bool AskAfterDecodeError(uint32_t errorCode, const char* name) {
  std::string text = "filename:";
  text += name;
  char code[16];
  // The box shows the error code in hexadecimal.
  std::snprintf(code, sizeof code, "%x", errorCode);
  text += std::string("\nerrorcode:") + code + "\n\nerrorcomment: graphic format decode error(data broken or file read error)";
  const int answer = platform::MessageBox(nullptr, text.c_str(), "File Access Error",
                                          platform::MB_ABORTRETRYIGNORE | platform::MB_ICONHAND);
  // _Exit ends the process without running destructors or atexit handlers.
  if (answer == platform::IDABORT) std::_Exit(EXIT_FAILURE);
  return answer == platform::IDRETRY;
}

// A picture whose memory cannot be had, for its bytes or its planes, takes the course
// of one that does not decode.
LoadAttempt Try(const std::function<LoadAttempt()>& attempt) {
  try {
    return attempt();
  } catch (const std::bad_alloc&) {
    return LoadAttempt::Failed;
  }
}

}  // namespace

// A missing file returns false without a box, unless the attempt followed a Retry. If a silent
// rerun fails to decode, the flag is already set, so the box follows. Ignore returns false.
bool RunPictureLoad(bool& retryFlag, const char* name, uint32_t errorCode, const std::function<LoadAttempt()>& attempt) {
  bool retried = false;   // a silent second attempt or a Retry is running
  bool afterBox = false;  // the player asked for this attempt
  for (;;) {
    const LoadAttempt result = Try(attempt);
    if (result == LoadAttempt::Loaded) {
      // The flag is cleared only by a success after a rerun; a first-try success leaves a set flag
      // as it was.
      if (retried) retryFlag = false;
      return true;
    }
    if (result == LoadAttempt::Missing && !afterBox) return false;
    if (result == LoadAttempt::Failed && !retryFlag) {
      retryFlag = true;
      retried = true;
      continue;
    }
    if (!AskAfterDecodeError(errorCode, name)) return false;
    retried = true;
    afterBox = true;
  }
}

bool PictureRetryFlag() { return pictureRetryFlag; }
bool AlphaRetryFlag() { return alphaRetryFlag; }

void ResetPictureRetryFlagsForTest() {
  pictureRetryFlag = false;
  alphaRetryFlag = false;
}

bool classSurface::LoadFile(const char* name) {
  if (name == nullptr) return false;
  const LoadKind load = PictureLoad();
  return RunPictureLoad(load.retryFlag, name, load.errorCode, [&] {
    // Release runs before the bytes are read, so the surface is emptied even when the file turns
    // out to be missing.
    Release();
    FileBytes bytes;
    if (!ReadPictureBytes(load, name, bytes)) return LoadAttempt::Missing;
    const bool decoded = Decode(bytes.data.get(), bytes.size);
    // The name is recorded whenever bytes were read, whether or not they decoded.
    imageFileName = name;
    return decoded ? LoadAttempt::Loaded : LoadAttempt::Failed;
  });
}

bool classSurface::LoadAlphaFile(const char* name) {
  // Unlike LoadFile, this path rejects an empty name and does not call Release first.
  if (name == nullptr || name[0] == '\0') return false;
  const LoadKind load = AlphaLoad();
  return RunPictureLoad(load.retryFlag, name, load.errorCode, [&] {
    FileBytes bytes;
    if (!ReadPictureBytes(load, name, bytes)) return LoadAttempt::Missing;
    const uint8_t* data = bytes.data.get();
    bool decoded = false;
    switch (PictureFormatOf(data, bytes.size)) {
      case PictureFormat::Bmp:
        decoded = DecodeBmpMask(data, bytes.size);
        break;
      case PictureFormat::Qng:
        decoded = DecodeQng(data, bytes.size);
        break;
      case PictureFormat::Png:
        decoded = DecodePngMask(data, bytes.size);
        break;
      // An unrecognised format counts as a decode failure and leaves alphaFileName unchanged.
      default:
        return LoadAttempt::Failed;
    }
    alphaFileName = name;
    return decoded ? LoadAttempt::Loaded : LoadAttempt::Failed;
  });
}

bool classSurface::LoadFileWithAlpha(const char* imageName, const char* alphaName) {
  LoadFile(imageName);
  LoadAlphaFile(alphaName);
  return false;
}
