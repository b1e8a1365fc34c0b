/*
 * The file layer over POSIX descriptors. Each entry point maps a Shift-JIS name to a disk path
 * with MapGamePath or MapPlayerPath and reports failure by setting the last error to a Windows
 * code. Sharing is emulated with flock locks and open-file-description write locks that this
 * layer's handles take. A process-wide fault table and an optional observer let tests fail or
 * watch opens, writes, syncs and commits before the system call runs. File wraps one descriptor
 * with its disk path. ReplaceWriter locks the target, writes a sibling temporary and renames it
 * over the target, and CopyFile and RemoveAbandonedReplaceFiles build on that locking and naming.
 */
#include "platform/core/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/path.h"

namespace platform {
namespace {

// The code to report and how many more matching operations fail.
struct Fault {
  uint32_t code;
  int count;
};

class FaultTable {
 public:
  // A count of zero or less removes any fault for that path and operation, so one call both arms
  // and disarms.
  void Set(const std::string& path, FileOp op, uint32_t code, int count) {
    std::lock_guard lock(mutex_);
    if (count > 0) {
      faults_[{path, op}] = Fault{code, count};
    } else {
      faults_.erase({path, op});
    }
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
  }

  // True, with the last error set, when the operation is to fail.
  bool Take(const std::string& path, FileOp op) {
    std::lock_guard lock(mutex_);
    const auto it = faults_.find({path, op});
    if (it == faults_.end()) return false;
    SetLastError(it->second.code);
    // Each failing operation uses up one count. With count 2 the next two operations fail, then
    // the entry is erased and the third goes through.
    if (--it->second.count == 0) faults_.erase(it);
    return true;
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, FileOp>, Fault> faults_;
};

// A function-local static, so the table exists before its first use whatever the order of static
// initialisation.
FaultTable& Faults() {
  static FaultTable table;
  return table;
}

// Atomic so that SetFileOperationObserver may swap it while other threads do I/O; the acquire load
// pairs with the release store.
std::atomic<FileOperationObserver> operationObserver{nullptr};

void Observe(FileOp op, const std::string& path, int64_t offset, size_t size) {
  if (const FileOperationObserver observer = operationObserver.load(std::memory_order_acquire)) {
    observer(FileOperation{op, path, offset, size});
  }
}

// Always returns false, so callers can write return Fail(code).
bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

bool FailWithErrno() { return Fail(ErrorFromErrno(errno)); }

// Succeeds only when the mapping returns ERROR_SUCCESS. On another code nothing here sets the last
// error.
bool MapName(const char* name, std::string& path, PathRules rules = PathRules::Game) {
  if (name == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const uint32_t code = rules == PathRules::Game ? MapGamePath(name, path) : MapPlayerPath(name, path);
  return code == ERROR_SUCCESS;
}

// The read-only attribute of this layer's files: no write bit at all, which stops the
// replacing even of a user whom the permissions would let write.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// ERROR_SUCCESS when every byte was written.
uint32_t WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return ErrorFromErrno(errno);
    // A write that makes no progress with bytes left is reported as ERROR_DISK_FULL rather than
    // retried forever; EINTR retries the same chunk.
    if (written == 0) return ERROR_DISK_FULL;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return ERROR_SUCCESS;
}

// "/a/b.txt" gives "/a", "/b.txt" gives "/", and a bare "b.txt" gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in the folder durable. The rename is already done, so a failure here
// has nothing left to undo and is not reported.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Whether some handle of this layer holds the file; a file that cannot be opened to
// look counts as free.
bool IsHeld(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // This layer's handles hold flock locks, so failing to take an exclusive one without blocking
  // means one is held. Any other error counts as free.
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

// A ReplaceWriter's temporary is ".replace-<pid>-<n>.tmp", both numbers in decimal.
constexpr std::string_view kReplacePrefix = ".replace-";
constexpr std::string_view kReplaceSuffix = ".tmp";

// The number that the whole text spells as std::to_string writes it (no sign, no
// leading zero), when it fits the type.
template <typename Number>
std::optional<Number> DecimalOf(std::string_view text) {
  // Rejects empty text, a sign and a leading zero. "007" and "+7" give nothing while "0" gives 0,
  // so only names a writer could have made match.
  if (text.empty() || text[0] < '0' || text[0] > '9' || (text[0] == '0' && text.size() > 1)) return std::nullopt;
  Number value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars must consume the whole text, and a value out of range is an error, so "99999999999"
  // does not fit a uint32_t.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The process that wrote the temporary of that name, when the name is one.
std::optional<pid_t> WriterOf(std::string_view name) {
  if (!name.starts_with(kReplacePrefix) || !name.ends_with(kReplaceSuffix)) return std::nullopt;
  name.remove_prefix(kReplacePrefix.size());
  name.remove_suffix(kReplaceSuffix.size());
  const size_t dash = name.find('-');
  // The counter part only has to be a valid uint32_t. The pid must be positive, since kill with 0
  // or a negative pid addresses process groups.
  if (dash == std::string_view::npos || !DecimalOf<uint32_t>(name.substr(dash + 1))) return std::nullopt;
  const std::optional<pid_t> pid = DecimalOf<pid_t>(name.substr(0, dash));
  if (!pid || *pid <= 0) return std::nullopt;
  return pid;
}

// Whether the process runs; one we may not signal does.
bool ProcessRuns(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// Whole nanoseconds, so 2 s and 5 ns give 2000000005.
int64_t Nanoseconds(const statx_timestamp& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

// The moved-from file gets -1, so its destructor closes nothing.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // This handle is closed first, releasing its locks, before it takes over the other descriptor.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() { Close(); }

File File::Open(const char* name, int flags, int lock, PathRules rules) {
  std::string path;
  // The fault check comes after mapping, so injected faults are keyed by disk path.
  if (!MapName(name, path, rules) || Faults().Take(path, FileOp::Open)) return File();
  // O_NONBLOCK keeps a FIFO from blocking the open; it changes nothing for regular files.
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    FailWithErrno();
    return File();
  }
  // Wrapping the descriptor at once lets every later failure close it through the destructor.
  File file(fd, std::move(path));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    FailWithErrno();
    return File();
  }
  // Only regular files are accepted: a folder or FIFO gives ERROR_ACCESS_DENIED.
  if (!S_ISREG(st.st_mode)) {
    Fail(ERROR_ACCESS_DENIED);
    return File();
  }
  // LOCK_NB makes a conflicting holder fail the open at once instead of waiting.
  if (lock != 0 && flock(fd, lock | LOCK_NB) != 0) {
    FailWithErrno();
    return File();
  }
  return file;
}

namespace {

// The lock each share mode takes; a yielding handle takes none.
int LockOf(ShareMode mode) {
  switch (mode) {
    case ShareMode::Shared: return LOCK_SH;
    case ShareMode::Exclusive: return LOCK_EX;
    case ShareMode::Yielding: return 0;
  }
  // Reached only for a value outside the enum, which then gets the exclusive lock.
  return LOCK_EX;
}

}  // namespace

File File::OpenRead(const char* name, ShareMode mode, PathRules rules) {
  return Open(name, O_RDONLY, LockOf(mode), rules);
}

File File::OpenReadWrite(const char* name, ShareMode mode, PathRules rules) {
  if (mode == ShareMode::Exclusive) return Open(name, O_RDWR, LOCK_EX, rules);
  // Readers take the shared flock as well; writers keep each other out with a lock of
  // another kind, which flock holders never see.
  File file = Open(name, O_RDWR, LOCK_SH, rules);
  if (file.IsOpen() && !file.TakeWriterLock()) file.Close();
  return file;
}

bool File::TakeWriterLock() {
  // A zero start and length cover the whole file however it grows. The lock belongs to this open
  // description and ends when its descriptor closes.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd_, F_OFD_SETLK, &lock) == 0) return true;
  // A conflicting writer lock shows as EAGAIN or EACCES, and either becomes
  // ERROR_SHARING_VIOLATION.
  return Fail(errno == EAGAIN || errno == EACCES ? ERROR_SHARING_VIOLATION : ErrorFromErrno(errno));
}

File File::Create(const char* name, bool truncate, PathRules rules) {
  // The exclusive flock makes the open fail while any other handle of this layer holds the file.
  File file = Open(name, O_WRONLY | O_CREAT, LOCK_EX, rules);
  // Emptied only once the lock shows that nobody else has the file open.
  if (file.IsOpen() && truncate && ftruncate(file.fd_, 0) != 0) {
    FailWithErrno();
    file.Close();
  }
  return file;
}

uint32_t File::Read(void* buffer, uint32_t size) {
  if (!IsOpen()) {
    Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  uint32_t done = 0;
  // read may return fewer bytes than asked, so this loops until the buffer is full, end of file
  // (0) or an error.
  while (done < size) {
    const ssize_t n = read(fd_, static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // On an error the bytes read so far are still returned. Only the last error tells this apart
    // from end of file, which CopyFile relies on.
    if (n < 0) FailWithErrno();
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

bool File::Write(const void* data, uint32_t size) {
  if (!IsOpen()) return Fail(ERROR_INVALID_HANDLE);
  // The observer is told before the fault check, so it sees an injected failing write too.
  Observe(FileOp::Write, path_, -1, size);
  if (Faults().Take(path_, FileOp::Write)) return false;
  const uint32_t code = WriteAll(fd_, data, size);
  return code == ERROR_SUCCESS || Fail(code);
}

uint32_t File::ReadAt(uint64_t offset, void* buffer, uint32_t size) {
  if (!IsOpen()) {
    Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  uint32_t done = 0;
  while (done < size) {
    // Each pread starts at offset plus the bytes already read, and the descriptor's position is
    // left alone.
    const ssize_t n = pread(fd_, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWithErrno();
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

bool File::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (!IsOpen()) return Fail(ERROR_INVALID_HANDLE);
  Observe(FileOp::Write, path_, static_cast<int64_t>(offset), size);
  if (Faults().Take(path_, FileOp::Write)) return false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = pwrite(fd_, bytes, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return FailWithErrno();
    if (written == 0) return Fail(ERROR_DISK_FULL);
    bytes += written;
    // The offset advances with each partial write, so the next pwrite continues where this one
    // stopped.
    offset += static_cast<uint64_t>(written);
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool File::Sync() {
  if (!IsOpen()) return Fail(ERROR_INVALID_HANDLE);
  Observe(FileOp::Sync, path_, -1, 0);
  if (Faults().Take(path_, FileOp::Sync)) return false;
  return fdatasync(fd_) == 0 || FailWithErrno();
}

bool File::Seek(int64_t offset, SeekOrigin origin, int64_t* newPos) {
  if (!IsOpen()) return Fail(ERROR_INVALID_HANDLE);
  int64_t base = 0;
  if (origin == SeekOrigin::Current) {
    base = lseek(fd_, 0, SEEK_CUR);
    // The current position comes from lseek, while End uses Size, which sets the last error itself
    // when it returns -1.
    if (base < 0) return FailWithErrno();
  } else if (origin == SeekOrigin::End) {
    base = Size();
    if (base < 0) return false;
  }
  int64_t target = 0;
  // An overflow of base plus offset gives ERROR_INVALID_PARAMETER. A negative target is refused
  // before lseek, so the position stays put.
  if (__builtin_add_overflow(base, offset, &target)) return Fail(ERROR_INVALID_PARAMETER);
  if (target < 0) return Fail(ERROR_NEGATIVE_SEEK);
  if (lseek(fd_, target, SEEK_SET) < 0) return FailWithErrno();
  if (newPos != nullptr) *newPos = target;
  return true;
}

int64_t File::Size() {
  if (!IsOpen()) {
    Fail(ERROR_INVALID_HANDLE);
    return -1;
  }
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    FailWithErrno();
    return -1;
  }
  return st.st_size;
}

void File::Close() {
  // Closing the descriptor releases its flock and writer lock with it.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_.clear();
}

ReplaceWriter::~ReplaceWriter() { Abandon(); }

bool ReplaceWriter::Open(const char* name, PathRules rules) {
  // A writer that already has a temporary may not open again. The namespace Fail is used so that
  // the open temporary is not abandoned.
  if (tempFd_ >= 0) return platform::Fail(ERROR_INVALID_PARAMETER);
  // This Fail abandons the writer and passes on the code that MapName or the fault table set.
  if (!MapName(name, target_, rules) || Faults().Take(target_, FileOp::Open)) return Fail(GetLastError());
  // Opened for writing so that a read-only target is refused as creating it would be.
  targetFd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  // A missing target is allowed, since the commit will create it. Other open errors are reported.
  if (targetFd_ < 0 && errno != ENOENT) return Fail(ErrorFromErrno(errno));
  mode_t mode = 0666;
  if (targetFd_ >= 0) {
    struct stat st;
    if (fstat(targetFd_, &st) != 0) return Fail(ErrorFromErrno(errno));
    if (!S_ISREG(st.st_mode) || IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
    // Held on targetFd_ until Commit or Abandon closes it, which keeps this layer's other handles
    // out meanwhile.
    if (flock(targetFd_, LOCK_EX | LOCK_NB) != 0) return Fail(ErrorFromErrno(errno));
    // Only permission, setuid, setgid and sticky bits are kept; the file-type bits are masked off.
    mode = st.st_mode & 07777;
  }
  return CreateTemporary(mode);
}

bool ReplaceWriter::CreateTemporary(mode_t mode) {
  static std::atomic<uint32_t> counter{0};
  // The temporary sits in the target's folder so the rename stays on one file system. The pid in
  // its name is what RemoveAbandonedReplaceFiles reads back.
  const std::string prefix = FolderOf(target_) + "/" + std::string(kReplacePrefix) + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = prefix + std::to_string(counter++) + std::string(kReplaceSuffix);
    // O_EXCL fails an existing name with EEXIST, which moves on to the next counter value. After
    // 100 such clashes the writer fails with ERROR_FILE_EXISTS.
    tempFd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (tempFd_ >= 0) break;
    if (errno != EEXIST) return Fail(ErrorFromErrno(errno));
  }
  if (tempFd_ < 0) return Fail(ERROR_FILE_EXISTS);
  // A replaced file keeps its permissions; a new one gets those of a created file.
  if (targetFd_ >= 0 && fchmod(tempFd_, mode) != 0) return Fail(ErrorFromErrno(errno));
  return true;
}

bool ReplaceWriter::Write(const void* data, size_t size) {
  if (tempFd_ < 0) return platform::Fail(ERROR_INVALID_HANDLE);
  Observe(FileOp::Write, temp_, -1, size);
  // The fault is keyed by the target path, while the observer is given the temporary's path.
  if (Faults().Take(target_, FileOp::Write)) return Fail(GetLastError());
  const uint32_t code = WriteAll(tempFd_, data, size);
  return code == ERROR_SUCCESS || Fail(code);
}

bool ReplaceWriter::Commit() {
  if (tempFd_ < 0) return platform::Fail(ERROR_INVALID_HANDLE);
  Observe(FileOp::Commit, target_, -1, 0);
  // A Write fault fails Commit as well. Fail removes the temporary, so the target stays as it was.
  if (Faults().Take(target_, FileOp::Write) || Faults().Take(target_, FileOp::Commit)) return Fail(GetLastError());
  // fsync comes before rename, so the target name never points at data not yet on disk.
  if (fsync(tempFd_) != 0 || rename(temp_.c_str(), target_.c_str()) != 0) {
    return Fail(ErrorFromErrno(errno));
  }
  // The descriptor is set to -1 first, so Abandon does not unlink temp_, which now names the
  // target.
  close(std::exchange(tempFd_, -1));
  SyncFolder(FolderOf(target_));
  // After a commit Abandon only closes targetFd_, releasing its flock, and clears both names.
  Abandon();
  return true;
}

void ReplaceWriter::Abandon() {
  if (tempFd_ >= 0) {
    close(std::exchange(tempFd_, -1));
    // The temporary is unlinked only while it is still open, before any commit.
    unlink(temp_.c_str());
  }
  if (targetFd_ >= 0) close(std::exchange(targetFd_, -1));
  temp_.clear();
  target_.clear();
}

bool ReplaceWriter::Fail(uint32_t code) {
  Abandon();
  return platform::Fail(code);
}

size_t RemoveAbandonedReplaceFiles(const char* folder, PathRules rules) {
  std::string path;
  if (!MapName(folder, path, rules)) return 0;
  // closedir runs on every return through the unique_ptr.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
  if (!dir) return 0;
  size_t removed = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::optional<pid_t> writer = WriterOf(entry->d_name);
    // Names that do not parse as a temporary's are skipped, and so are those whose writer still
    // runs.
    if (!writer || ProcessRuns(*writer)) continue;
    struct stat st;
    // AT_SYMLINK_NOFOLLOW checks the entry itself, so a symlink or folder with such a name is left
    // alone.
    if (fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (unlinkat(dirfd(dir.get()), entry->d_name, 0) == 0) ++removed;
  }
  return removed;
}

bool CopyFile(const char* from, const char* to, bool failIfExists, PathRules toRules) {
  File source = File::OpenRead(from, ShareMode::Shared);
  if (!source.IsOpen()) return false;
  // The source is opened before the existence check, so a missing source reports its own error
  // first.
  if (failIfExists && GetPathKind(to, toRules) != PathKind::None) return Fail(ERROR_FILE_EXISTS);
  struct stat st;
  if (fstat(source.fd_, &st) != 0) return FailWithErrno();
  ReplaceWriter writer;
  if (!writer.Open(to, toRules)) return false;
  std::vector<char> buffer(1 << 16);
  // Cleared so that, after the loop, any other code can only come from a failed Read.
  SetLastError(ERROR_SUCCESS);
  while (const uint32_t n = source.Read(buffer.data(), static_cast<uint32_t>(buffer.size()))) {
    if (!writer.Write(buffer.data(), n)) return false;
  }
  if (GetLastError() != ERROR_SUCCESS) return writer.Fail(GetLastError());
  // The source's access and last-write times go onto the temporary before the rename, so the
  // target appears with them.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (futimens(writer.tempFd_, times) != 0) return writer.Fail(ErrorFromErrno(errno));
  return writer.Commit();
}

bool DeleteFile(const char* name) {
  std::string path;
  if (!MapName(name, path)) return false;
  struct stat st;
  // lstat looks at the entry itself, so a symlink is deleted rather than followed, and only a real
  // folder is refused.
  if (lstat(path.c_str(), &st) != 0) return FailWithErrno();
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (IsHeld(path)) return Fail(ERROR_SHARING_VIOLATION);
  return unlink(path.c_str()) == 0 || FailWithErrno();
}

bool MoveFile(const char* from, const char* to) {
  std::string fromPath, toPath;
  if (!MapName(from, fromPath) || !MapName(to, toPath)) return false;
  struct stat st;
  if (lstat(fromPath.c_str(), &st) != 0) return FailWithErrno();
  // Any entry at the target, even a dangling symlink, counts as existing.
  if (lstat(toPath.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
  if (IsHeld(fromPath)) return Fail(ERROR_SHARING_VIOLATION);
  return rename(fromPath.c_str(), toPath.c_str()) == 0 || FailWithErrno();
}

PathKind GetPathKind(const char* name, PathRules rules) {
  std::string path;
  if (!MapName(name, path, rules)) return PathKind::None;
  struct stat st;
  // stat follows symlinks, so a link to a folder gives Folder. A missing path gives None with the
  // last error set.
  if (stat(path.c_str(), &st) != 0) {
    FailWithErrno();
    return PathKind::None;
  }
  return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

bool CreateDirectory(const char* name) {
  std::string path;
  if (!MapName(name, path)) return false;
  if (mkdir(path.c_str(), 0777) == 0) return true;
  if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  // For mkdir, ENOENT means a missing parent folder.
  if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
  return FailWithErrno();
}

std::string GetCurrentDirectory() {
  std::string path(256, '\0');
  // The buffer doubles on ERANGE (256, 512, 1024 bytes and so on) until getcwd fits.
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) {
      FailWithErrno();
      return {};
    }
    path.resize(path.size() * 2);
  }
  // getcwd wrote a terminated string into a larger buffer, so the size is cut back to its length.
  path.resize(std::strlen(path.c_str()));
  return ToShiftJisPath(path);
}

bool File::Version(FileVersion* out) {
  if (out == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (fstat(fd_, &st) != 0) return FailWithErrno();
  *out = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

bool GetFileTimes(const char* name, FileTimes* out, ShareMode mode) {
  if (out == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  File file = File::OpenRead(name, mode);
  if (!file.IsOpen()) return false;
  struct statx sx;
  // AT_EMPTY_PATH with an empty name makes statx read the open descriptor itself.
  if (statx(file.fd_, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return FailWithErrno();
  // stx_mask shows whether the file system filled in the birth time.
  out->creation = Nanoseconds((sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime : sx.stx_ctime);
  out->lastAccess = Nanoseconds(sx.stx_atime);
  out->lastWrite = Nanoseconds(sx.stx_mtime);
  return true;
}

void InjectFileFault(const char* name, FileOp op, uint32_t code, int count, PathRules rules) {
  std::string path;
  // A name that fails to map arms nothing.
  if (MapName(name, path, rules)) Faults().Set(path, op, code, count);
}

void ClearFileFaults() { Faults().Clear(); }

void SetFileOperationObserver(FileOperationObserver observer) {
  operationObserver.store(observer, std::memory_order_release);
}

}  // namespace platform
