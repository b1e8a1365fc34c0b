/*
 * Keeps the single callback that TellLiveEffect forwards each begin or end of a live effect to.
 */
#include "graphics/live_effects.h"

#include <utility>

namespace {

std::function<void(bool)> liveEffectSeam;

}  // namespace

void SetLiveEffectSeam(std::function<void(bool running)> seam) { liveEffectSeam = std::move(seam); }

void TellLiveEffect(bool running) {
  if (liveEffectSeam) liveEffectSeam(running);
}
