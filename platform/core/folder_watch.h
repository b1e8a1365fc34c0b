#pragma once

// Watches one folder (not its subfolders) for names created, deleted, written or moved
// in or out, and lets a thread wait for the next change; another thread can wake the
// waiter at once, so that a watcher thread stops without waiting for a change.

#include <string>
#include <vector>

namespace platform {

enum class FolderChangeKind { Created, Deleted, Modified, MovedIn, MovedOut };

struct FolderChange {
  FolderChangeKind kind;
  std::string name;  // as on the disk (UTF-8), without the folder
};

class FolderWatch {
 public:
  // The folder is a Shift-JIS game name (MapGamePath's rules; empty: the current
  // folder). While the folder is missing or cannot be watched, only Wake ends a wait;
  // each wait first tries to watch it again, so a folder made later is watched from
  // the next wait on. A folder that goes while watched ends its watch the same way.
  explicit FolderWatch(const char* sjisFolder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool Watching() const { return watch_ >= 0; }

  // Blocks until the folder changes or Wake is called, whichever comes first; a Wake
  // before the call ends the next wait at once. Returns the changes seen since the
  // last call (empty after a Wake alone). A change lost to the system's queue limit
  // comes back as one Modified change without a name.
  std::vector<FolderChange> Wait();

  // Any thread.
  void Wake();

 private:
  void Arm();
  void ReadChanges(std::vector<FolderChange>& changes);

  std::string folder_;  // the disk path; empty when the name was refused
  int inotify_ = -1;
  int watch_ = -1;
  int wake_ = -1;  // an eventfd
};

}  // namespace platform
