/*
 * Builds the list of drives. A test lister, when one is set, answers in place of the system.
 * Otherwise the optical drives under /sys/class/block are named after the disc labels found under
 * /dev/disk/by-label. The lister is read and written under one lock, and it is called while that
 * lock is held.
 */
#include "platform/media/optical_drives.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace platform {
namespace {

std::mutex listerLock;
DriveLister testLister;

// udev writes the bytes of a label that are unsafe in a file name as "\xNN".
std::string DecodeLabel(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // Only a backslash followed by 'x' and two hex digits is decoded: "My\x20Disc" becomes "My
    // Disc", while a lone backslash or "\xZ1" is copied as it stands.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
      out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

// Device path to the label of the disc in it.
std::map<std::string, std::string> Labels() {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> labels;
  std::error_code error;
  // A missing or unreadable directory ends the walk with no labels rather than failing.
  for (fs::directory_iterator it("/dev/disk/by-label", error), end; !error && it != end; it.increment(error)) {
    // Each entry is a link, and its label is keyed by the resolved device path, e.g. /dev/sr0, so
    // that it matches drive.root below. An entry that does not resolve is skipped, and its error
    // is cleared so the walk goes on.
    const fs::path target = fs::canonical(it->path(), error);
    if (!error) labels[target.string()] = DecodeLabel(it->path().filename().string());
    error.clear();
  }
  return labels;
}

std::vector<DriveEntry> SystemDrives() {
  namespace fs = std::filesystem;
  std::vector<DriveEntry> drives;
  const std::map<std::string, std::string> labels = Labels();
  std::error_code error;
  for (fs::directory_iterator it("/sys/class/block", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("sr", 0) != 0) continue;
    DriveEntry drive;
    drive.root = "/dev/" + name;
    drive.optical = true;
    const auto label = labels.find(drive.root);
    drive.displayName = (label != labels.end() ? label->second + " " : std::string()) + "(" + drive.root + ")";
    drives.push_back(std::move(drive));
  }
  return drives;
}

}  // namespace

std::vector<DriveEntry> ListDrives() {
  {
    std::lock_guard lock(listerLock);
    if (testLister) return testLister();
  }
  return SystemDrives();
}

void SetDriveListerForTest(DriveLister lister) {
  std::lock_guard lock(listerLock);
  testLister = std::move(lister);
}

}  // namespace platform
