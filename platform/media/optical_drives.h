#pragma once

// The machine's drives as the CD player looks for its disc: each with its root, whether
// it is an optical drive, and the name the desktop shows for it. The system's list holds
// the optical drives that udev knows (/sys/class/block/sr*), named "LABEL (device)"
// after the label of the disc in them (/dev/disk/by-label), or "(device)" without one;
// the root is the device path. Any thread.

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct DriveEntry {
  std::string root;
  bool optical = false;
  std::string displayName;
};

std::vector<DriveEntry> ListDrives();

// Tests: the list ListDrives gives in place of the system's (empty: the system's again).
using DriveLister = std::function<std::vector<DriveEntry>()>;
void SetDriveListerForTest(DriveLister lister);

}  // namespace platform
