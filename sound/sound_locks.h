#pragma once

// The two locks of the sound subsystem, both re-entrant. SoundLock guards the voice
// lists, the groups and the master volume, the voices' device buffers and the streaming
// state; OggLock every call into vorbisfile. Lock order: SoundLock, then OggLock;
// nothing takes SoundLock while it holds OggLock. The audio output's callback takes
// neither.

#include "platform/core/sync.h"

extern platform::RecursiveLock SoundLock;
extern platform::RecursiveLock OggLock;
