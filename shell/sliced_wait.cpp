/*
 * Sleeps toward a deadline in slices of at most kWaitSliceMs and checks the stop rule before each
 * slice; the usual stop rule is a pending request of theSystemData.
 */
#include "shell/sliced_wait.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "shell/system_data.h"

bool SleepUntilElapsed(uint32_t start, uint32_t ms, const std::function<bool()>& stop) {
  for (;;) {
    const uint32_t elapsed = platform::timeGetTime() - start;
    if (elapsed >= ms) return true;
    if (stop()) return false;
    platform::Sleep(std::min(ms - elapsed, kWaitSliceMs));
  }
}

bool RequestFlagSet() { return theSystemData.RequestPending(); }
