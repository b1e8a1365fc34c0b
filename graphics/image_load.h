#pragma once

// The process-wide state of picture loading (classSurface::LoadFile and LoadAlphaFile):
// one retry flag for pictures and one for alpha pictures. A load that fails to decode
// tries once more in silence while its flag is clear; with the flag set it asks Abort,
// Retry or Ignore. The flag is cleared only by a later attempt that succeeds, so after
// an Ignore the next broken picture asks at once.

#include <cstdint>
#include <functional>

enum class LoadAttempt {
  Missing,  // not in the archives nor on the disk; logged already
  Failed,   // read, but it does not decode
  Loaded,
};

// The course of one load around attempt, which runs once per try: one box per failed
// attempt once the flag is set, never nested. Ignore gives false with the flag set,
// Retry tries again, Abort ends the process. An attempt that runs out of memory counts
// as one that does not decode.
bool RunPictureLoad(bool& retryFlag, const char* name, uint32_t errorCode, const std::function<LoadAttempt()>& attempt);

// Game thread only.
bool PictureRetryFlag();
bool AlphaRetryFlag();
void ResetPictureRetryFlagsForTest();
