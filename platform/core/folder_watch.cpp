/*
 * Watches one folder for changes with inotify, plus an eventfd that another thread can signal to
 * end a Wait early. The constructor maps the Shift-JIS folder name to a disk path and arms the
 * watch. Wait re-arms the watch when the folder had gone, blocks until either descriptor is
 * readable, empties the wake counter, then turns every pending inotify event into a FolderChange.
 * Wake and Wait share only the eventfd.
 */
#include "platform/core/folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/core/path.h"

namespace platform {
namespace {

// IN_ONLYDIR makes adding the watch fail when the path is not a folder.
constexpr uint32_t kWatchedEvents =
    IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;

std::string DiskFolderOf(const char* sjisFolder) {
  // A null or empty name watches the current folder. A name that fails to map gives an empty path,
  // which Arm never watches.
  if (!sjisFolder || !*sjisFolder) return ".";
  std::string path;
  return MapGamePath(sjisFolder, path) == 0 ? path : std::string();
}

// Tested in this order, so an event carrying several bits reports the first. Anything else, such
// as a write or attribute change, is Modified.
FolderChangeKind KindOf(uint32_t mask) {
  if (mask & IN_CREATE) return FolderChangeKind::Created;
  if (mask & IN_DELETE) return FolderChangeKind::Deleted;
  if (mask & IN_MOVED_TO) return FolderChangeKind::MovedIn;
  if (mask & IN_MOVED_FROM) return FolderChangeKind::MovedOut;
  return FolderChangeKind::Modified;
}

}  // namespace

FolderWatch::FolderWatch(const char* sjisFolder)
    : folder_(DiskFolderOf(sjisFolder)),
      inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  Arm();
}

FolderWatch::~FolderWatch() {
  if (inotify_ >= 0) close(inotify_);
  if (wake_ >= 0) close(wake_);
}

void FolderWatch::Arm() {
  if (watch_ >= 0 || inotify_ < 0 || folder_.empty()) return;
  watch_ = inotify_add_watch(inotify_, folder_.c_str(), kWatchedEvents);
}

std::vector<FolderChange> FolderWatch::Wait() {
  Arm();
  std::vector<FolderChange> changes;
  pollfd fds[2] = {{wake_, POLLIN, 0}, {inotify_, POLLIN, 0}};
  const nfds_t count = inotify_ >= 0 ? 2 : 1;
  // No timeout: only an event or a Wake ends the wait, and EINTR restarts the poll.
  while (poll(fds, count, -1) < 0 && errno == EINTR) {
  }
  uint64_t wakes = 0;
  // One read empties the eventfd counter, so several Wake calls end just one Wait.
  if (wake_ >= 0 && read(wake_, &wakes, sizeof wakes) < 0) wakes = 0;
  ReadChanges(changes);
  return changes;
}

void FolderWatch::ReadChanges(std::vector<FolderChange>& changes) {
  alignas(inotify_event) char buffer[4096 + NAME_MAX + 1];
  for (;;) {
    const ssize_t got = inotify_ >= 0 ? read(inotify_, buffer, sizeof buffer) : -1;
    if (got <= 0) return;
    // Each record is the fixed header followed by event.len name bytes, so at advances by both.
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof(inotify_event);
      const size_t room = static_cast<size_t>(got - at) - sizeof(inotify_event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      // When the queue overflowed, events were lost; this is reported as one Modified with an
      // empty name.
      if (event.mask & IN_Q_OVERFLOW) {
        changes.push_back({FolderChangeKind::Modified, ""});
      } else if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
        // The folder itself went: the next wait watches it again once it is back.
        if (event.mask & IN_IGNORED) watch_ = -1;
      } else if (event.wd == watch_) {
        // The name is zero-padded within event.len, and strnlen is also bounded by the bytes
        // actually read.
        changes.push_back({KindOf(event.mask), std::string(name, strnlen(name, std::min<size_t>(event.len, room)))});
      }
    }
  }
}

// Adds one to the counter so the poll in Wait returns; a failed write is ignored.
void FolderWatch::Wake() {
  const uint64_t one = 1;
  if (wake_ >= 0 && write(wake_, &one, sizeof one) < 0) return;
}

}  // namespace platform
