#pragma once

// One running copy per game folder. The guard is a lock file named after the
// single-instance name and kept in a folder only this user can write, so that nobody
// else can make it in advance; one non-blocking exclusive flock decides at once which
// of two starts runs.

#include <optional>
#include <string>
#include <string_view>

// The longest single-instance name, in bytes.
constexpr size_t kMutexNameBytes = 260;

// "Global\QuonSystemRunning-" and the folder (Shift-JIS, "\" separators) with every
// single-byte "\" made "_"; a folder too long for the name keeps only its tail.
std::string BuildMutexName(std::string_view sjisFolder);
// The name for the current folder.
std::string CurrentMutexName();

// The folder of the lock files: $XDG_RUNTIME_DIR when it is ours alone, else
// "/tmp/quongame-<uid>", made with mode 0700 when missing. None when neither is ours
// alone (a folder others can write into, or someone else's).
std::optional<std::string> LockFolder();
// A stable name for the lock file of a single-instance name, which may hold any byte.
std::string LockFileName(std::string_view mutexName);

class InstanceLock {
 public:
  enum class Result {
    Taken,          // this copy holds the lock
    HeldElsewhere,  // another copy from the same folder runs
    Unguarded,      // no lock could be made; the copy runs without one
  };

  constexpr InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Unguarded says why on standard error.
  Result Acquire(std::string_view mutexName);
  // The file stays: removing it would let a third copy lock a new file beside one that
  // a second copy has already opened.
  void Release();
  bool Held() const { return fd_ >= 0; }
  int DescriptorForTest() const { return fd_; }

 private:
  int fd_ = -1;
};
