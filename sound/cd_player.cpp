/*
 * The player is bookkeeping only. Play, Stop and SetSilent change the requested track and the
 * shared play mode under the holder's recursive lock. That lock is what lets SetSilent call Play
 * and Stop while it already holds it. GetElapsed reads theCDStartTime, which nothing here sets.
 * FindDriveByVolumeName scans the platform's drive list and stores the matching root.
 */
#include "sound/cd_player.h"

#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "platform/core/crt.h"
#include "platform/media/optical_drives.h"

std::atomic<uint32_t> theCDPlayMode{0};
std::string theCDDriveRoot;
std::atomic<uint32_t> theCDStartTime{0};

namespace {

constexpr uint32_t kLoop = 1;

// The shown name begins with the name, over the name's length, ASCII letters folded.
bool BeginsWith(const std::string& shown, const std::string& name) {
  if (shown.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (platform::FoldAscii(shown[i]) != platform::FoldAscii(name[i])) return false;
  }
  return true;
}

}  // namespace

classCDPlayer::~classCDPlayer() { Shutdown(); }

bool classCDPlayer::Play(int32_t newTrack, uint32_t mode) {
  std::lock_guard guard(lock);
  // A repeated request returns at once, so the earlier mode stays even when another mode is
  // passed.
  if (track == newTrack) return true;
  track = newTrack;
  theCDPlayMode = mode;
  return true;
}

bool classCDPlayer::Stop() {
  std::lock_guard guard(lock);
  track = 0;
  return true;
}

bool classCDPlayer::StopAndForget() { return Stop(); }

uint32_t classCDPlayer::GetPlayMode() { return theCDPlayMode; }

void classCDPlayer::SetPlayMode(uint32_t mode) { theCDPlayMode = mode; }

uint32_t classCDPlayer::GetElapsed(uint32_t which) {
  const uint32_t start = theCDStartTime;
  // Unsigned subtraction, so one wrap of timeGetTime between start and now still gives the right
  // gap.
  if ((which != 1 && which != 2) || start == 0) return 0;
  return platform::timeGetTime() - start;
}

void classCDPlayer::SetSilent(uint8_t on) {
  std::lock_guard guard(lock);
  silent = on;
  if (on == 1) return;
  const int32_t requested = track;
  // Clearing track first keeps Play's same-track test from returning early: with track 3 looping,
  // track becomes 0 and Play(3) sets it back to 3.
  if (requested >= 1 && theCDPlayMode == kLoop) {
    track = 0;
    Play(requested, theCDPlayMode);
  } else {
    Stop();
  }
}

bool classCDPlayer::FindDriveByVolumeName(const char* name) {
  const std::string wanted = name ? name : "";
  for (const platform::DriveEntry& drive : platform::ListDrives()) {
    if (!drive.optical) continue;
    // Names are compared in Shift-JIS; when the conversion fails, the UTF-8 name is compared as it
    // is.
    const std::string shown = platform::Utf8ToShiftJis(drive.displayName).value_or(drive.displayName);
    if (!BeginsWith(shown, wanted)) continue;
    std::lock_guard guard(lock);
    theCDDriveRoot = drive.root;
    return true;
  }
  return false;
}

bool classCDPlayer::MciStop() { return false; }

void classCDPlayer::Shutdown() {
  // Unless Start has run, thread is null and nothing happens.
  if (!thread) return;
  stop = 1;
  MciStop();
  classThread::Stop(1000);
}

int32_t classCDPlayer::Track() {
  std::lock_guard guard(lock);
  return track;
}

uint8_t classCDPlayer::Silent() {
  std::lock_guard guard(lock);
  return silent;
}
