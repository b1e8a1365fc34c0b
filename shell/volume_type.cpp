/*
 * Each choice lives in its own relaxed atomic, so any thread may set or read it without a lock; a
 * store orders no other memory.
 */
#include "shell/volume_type.h"

#include <atomic>

namespace {

std::atomic<bool> voiceLogarithmic{false};
std::atomic<bool> movieLogarithmic{false};

}  // namespace

void SetVoiceVolumeLogarithmic(bool on) { voiceLogarithmic.store(on, std::memory_order_relaxed); }
bool VoiceVolumeLogarithmic() { return voiceLogarithmic.load(std::memory_order_relaxed); }

void SetMovieVolumeLogarithmic(bool on) { movieLogarithmic.store(on, std::memory_order_relaxed); }
bool MovieVolumeLogarithmic() { return movieLogarithmic.load(std::memory_order_relaxed); }
