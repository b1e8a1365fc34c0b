/*
 * Decides whether this copy may run by taking an exclusive, non-blocking flock on a file whose
 * name is a hash of the single-instance name built from the current folder. LockFolder chooses the
 * folder, which must pass IsPrivateFolder. InstanceLock keeps the open descriptor for as long as
 * the lock is held, and closing that descriptor releases the lock.
 */
#include "game/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/crt.h"
#include "platform/core/file.h"

namespace {

constexpr std::string_view kMutexPrefix = "Global\\QuonSystemRunning-";

// Nobody but this user can put a file into it.
bool IsPrivateFolder(const std::string& path) {
  struct stat info;
  // lstat judges a symbolic link itself, so a link never passes as a directory.
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::string> RuntimeFolder() {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  // An unset or relative path, or a folder that is not private, falls back to the folder under
  // /tmp.
  if (folder == nullptr || folder[0] != '/' || !IsPrivateFolder(folder)) return std::nullopt;
  return std::string(folder);
}

std::optional<std::string> OwnTemporaryFolder() {
  const std::string folder = "/tmp/quongame-" + std::to_string(geteuid());
  // An existing entry is accepted here and judged by IsPrivateFolder next, so a folder someone
  // else made, or one left writable by others, is refused.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!IsPrivateFolder(folder)) return std::nullopt;
  return folder;
}

void ReportUnguarded(const char* reason) {
  std::fprintf(stderr, "quongame: %s; running without the single-instance lock\n", reason);
}

}  // namespace

std::string BuildMutexName(std::string_view sjisFolder) {
  std::string folder(sjisFolder);
  for (size_t i = 0; i < folder.size(); ++i) {
    // A byte is skipped only when it is a lead byte with a byte after it; a lead byte at the very
    // end is treated as a single byte.
    if (platform::IsDBCSLeadByte(static_cast<uint8_t>(folder[i])) && i + 1 < folder.size()) {
      ++i;  // a trail byte 0x5C is part of its character
    } else if (folder[i] == '\\') {
      folder[i] = '_';
    }
  }
  // The prefix is 25 bytes, leaving 235 for the folder: a 300-byte folder loses its first 65
  // bytes, and the name comes to exactly 260.
  const size_t room = kMutexNameBytes - kMutexPrefix.size();
  if (folder.size() > room) folder.erase(0, folder.size() - room);
  return std::string(kMutexPrefix) + folder;
}

std::string CurrentMutexName() { return BuildMutexName(platform::GetCurrentDirectory()); }

std::optional<std::string> LockFolder() {
  if (std::optional<std::string> folder = RuntimeFolder()) return folder;
  return OwnTemporaryFolder();
}

// FNV-1a: the same name gives the same file in every copy and every build.
std::string LockFileName(std::string_view mutexName) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (char byte : mutexName) {
    hash ^= static_cast<uint8_t>(byte);
    hash *= 0x100000001b3ULL;
  }
  // "quongame-", 16 hex digits and ".lock" make 30 bytes, which fits in 40 with the terminator.
  char name[40];
  std::snprintf(name, sizeof name, "quongame-%016" PRIx64 ".lock", hash);
  return name;
}

InstanceLock::Result InstanceLock::Acquire(std::string_view mutexName) {
  // Any lock this object already holds is dropped first, so a second Acquire never leaks a
  // descriptor.
  Release();
  const std::optional<std::string> folder = LockFolder();
  if (!folder) {
    ReportUnguarded("no private folder for the lock file");
    return Result::Unguarded;
  }
  // O_NOFOLLOW below refuses a symbolic link placed at this path.
  const std::string path = *folder + "/" + LockFileName(mutexName);
  // Close-on-exec, so that a program the game opens never holds the lock.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    ReportUnguarded(std::strerror(errno));
    return Result::Unguarded;
  }
  int result;
  // A flock interrupted by a signal is retried. Only EWOULDBLOCK means another holder; any other
  // error leaves the copy running unguarded.
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return Result::HeldElsewhere;
    ReportUnguarded(std::strerror(error));
    return Result::Unguarded;
  }
  fd_ = fd;
  return Result::Taken;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}
