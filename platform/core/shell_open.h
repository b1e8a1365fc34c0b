#pragma once

// Opening a document or an address with the program the desktop chooses for it.

#include <string>

namespace platform {

// Runs "xdg-open" found on PATH with target as its one argument (never through a shell,
// so nothing in it is read as a command or an option unless the opener itself reads
// it so) in the folder workingFolder (UTF-8 paths). True when the opener started and
// did not fail within two seconds on the time source: it exits then with code 0, or is
// still running, and is reaped whenever it ends. False, with the last error set, when
// it could not be started; false when it exited otherwise.
bool ShellOpen(const std::string& target, const std::string& workingFolder);

}  // namespace platform
