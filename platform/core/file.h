#pragma once

// Files named by Shift-JIS game names (mapped by MapGamePath). Failures set the last
// error to a Windows code. Sharing is enforced between the handles of this layer with
// advisory locks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace platform {

struct FileTimes;
struct FileVersion;

enum class ShareMode {
  Shared,     // other readers may open the file as well
  Exclusive,  // no other handle may open the file
  // Holds nothing: every other handle may open, replace or delete the file meanwhile,
  // and a file replaced or deleted reads on as it was when opened.
  Yielding,
};

enum class SeekOrigin { Begin, Current, End };

// Which mapping a name goes through: MapGamePath, or MapPlayerPath for a name the
// player chose.
enum class PathRules { Game, Player };


class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  // An existing file for reading. ERROR_SHARING_VIOLATION when another handle holds
  // it in a conflicting way, ERROR_ACCESS_DENIED for a folder.
  static File OpenRead(const char* name, ShareMode mode, PathRules rules = PathRules::Game);
  // An existing file for reading and writing. Shared lets readers in while keeping
  // out every other writer and every exclusive handle.
  static File OpenReadWrite(const char* name, ShareMode mode = ShareMode::Exclusive,
                            PathRules rules = PathRules::Game);
  // A file for writing, held exclusively: emptied when truncate is set, else kept as
  // it is (created in both cases when missing).
  static File Create(const char* name, bool truncate, PathRules rules = PathRules::Game);

  bool IsOpen() const { return fd_ >= 0; }
  // The number of bytes read; fewer than asked at the end of the file or on an error.
  uint32_t Read(void* buffer, uint32_t size);
  // True only when every byte was written.
  bool Write(const void* data, uint32_t size);
  // At an absolute offset, leaving the position alone.
  uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t size);
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  // Makes the written data durable (fdatasync).
  bool Sync();
  // ERROR_NEGATIVE_SEEK (position unchanged) when the result would be before the start.
  bool Seek(int64_t offset, SeekOrigin origin, int64_t* newPos = nullptr);
  // -1 on error.
  int64_t Size();
  bool Version(FileVersion* out);
  void Close();

 private:
  friend bool CopyFile(const char* from, const char* to, bool failIfExists, PathRules toRules);
  friend bool GetFileTimes(const char* name, FileTimes* out, ShareMode mode);

  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  static File Open(const char* name, int flags, int lock, PathRules rules = PathRules::Game);
  bool TakeWriterLock();

  int fd_ = -1;
  std::string path_;
};

// Writes a whole file that replaces a stored one: the bytes go to a temporary file in
// the same folder, which Commit renames over the target, so that a failure at any
// point leaves the old file as it was and no temporary file behind.
class ReplaceWriter {
 public:
  ReplaceWriter() = default;
  ~ReplaceWriter();
  ReplaceWriter(const ReplaceWriter&) = delete;
  ReplaceWriter& operator=(const ReplaceWriter&) = delete;

  // Fails where creating the file would: ERROR_SHARING_VIOLATION while another handle
  // holds it, ERROR_ACCESS_DENIED for a folder, a read-only file (one that nobody may
  // write, whoever runs the program) or an unwritable folder, ERROR_PATH_NOT_FOUND for
  // a missing folder. Until Commit or Abandon the target is held exclusively.
  bool Open(const char* name, PathRules rules = PathRules::Game);
  // A failed Write or Commit abandons the writer.
  bool Write(const void* data, size_t size);
  bool Commit();
  void Abandon();

 private:
  friend bool CopyFile(const char* from, const char* to, bool failIfExists, PathRules toRules);

  bool Fail(uint32_t code);
  bool CreateTemporary(mode_t mode);

  std::string target_;
  std::string temp_;
  int targetFd_ = -1;
  int tempFd_ = -1;
};

// Removes from the folder (a game name, "." for the current folder) the temporary files
// that ReplaceWriters of killed processes left: only regular files named exactly as a
// writer names them, whose process no longer runs. Returns how many were removed.
size_t RemoveAbandonedReplaceFiles(const char* folder, PathRules rules = PathRules::Game);

// ERROR_FILE_EXISTS when failIfExists is set and the target exists. The copy keeps the
// source's last-write time and replaces the target as ReplaceWriter does.
bool CopyFile(const char* from, const char* to, bool failIfExists, PathRules toRules = PathRules::Game);
// ERROR_ACCESS_DENIED for a folder, ERROR_SHARING_VIOLATION while a handle holds it.
bool DeleteFile(const char* name);
// ERROR_ALREADY_EXISTS when the target exists, ERROR_SHARING_VIOLATION while a handle
// holds the source.
bool MoveFile(const char* from, const char* to);

enum class PathKind { None, File, Folder };
PathKind GetPathKind(const char* name, PathRules rules = PathRules::Game);

// ERROR_ALREADY_EXISTS when it exists, ERROR_PATH_NOT_FOUND when its parent is missing.
bool CreateDirectory(const char* name);

// The current folder in Shift-JIS with "\" separators; a character without a CP932
// form keeps its UTF-8 bytes. Empty on error.
std::string GetCurrentDirectory();

// Nanoseconds since the Unix epoch. creation is the birth time where the file system
// keeps one, else the time of the last status change.
struct FileTimes {
  int64_t creation = 0;
  int64_t lastAccess = 0;
  int64_t lastWrite = 0;
};
// The file is opened for reading with that sharing to take its times.
bool GetFileTimes(const char* name, FileTimes* out, ShareMode mode = ShareMode::Shared);

// Which file a handle reads, its size and last write (nanoseconds since the Unix
// epoch). The file that replaces another (ReplaceWriter, CopyFile) is made while the
// old one still exists, so it is another inode; a file written in place shows another
// size or last write, unless written within the clock tick of its last write.
struct FileVersion {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t lastWrite = 0;

  bool operator==(const FileVersion&) const = default;
};

// For tests: the next count operations of the kind on the file that the name maps to
// fail with the code. Open is every opening or creation (ReplaceWriter::Open too);
// Write is File::Write, File::WriteAt, ReplaceWriter::Write and ReplaceWriter::Commit;
// Commit is ReplaceWriter::Commit alone; Sync is File::Sync.
enum class FileOp { Open, Write, Commit, Sync };
void InjectFileFault(const char* name, FileOp op, uint32_t code, int count, PathRules rules = PathRules::Game);
void ClearFileFaults();

// For tests: told of every write, sync and commit of this layer before it is done, on
// the thread doing it. path is the disk path of the file (of the target for a commit);
// offset is -1 for a write at the current position.
struct FileOperation {
  FileOp op;
  const std::string& path;
  int64_t offset;
  size_t size;
};
using FileOperationObserver = void (*)(const FileOperation& operation);
void SetFileOperationObserver(FileOperationObserver observer);

}  // namespace platform
