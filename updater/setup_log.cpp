/*
 * Records each file the updater creates in the installer's log inside the install folder, and
 * checks whether such paths are existing files.
 */
#include "updater/setup_log.h"

#include "platform/core/file.h"
#include "platform/core/path.h"

namespace updater {

bool AppendSetupLog(const std::string& createdPath, const std::string& installFolder) {
  const std::string log = platform::JoinShiftJisPath(installFolder, kSetupLogName);
  // A missing log is not created; the caller gets false.
  if (!FileExists(log)) return false;
  platform::File file = platform::File::Create(log.c_str(), false, platform::PathRules::Player);
  // Seeking to the end appends the line after what the installer wrote.
  if (!file.IsOpen() || !file.Seek(0, platform::SeekOrigin::End)) return false;
  const std::string line = "F\t" + createdPath + "\n";
  // Durable before the file it names is.
  return file.Write(line.data(), static_cast<uint32_t>(line.size())) && file.Sync();
}

bool FileExists(const std::string& path) {
  return platform::GetPathKind(path.c_str(), platform::PathRules::Player) == platform::PathKind::File;
}

}  // namespace updater
