#pragma once

// The one rule of the waits that transitions, shakes and commands sleep through: they
// sleep in slices of at most kWaitSliceMs and look at their stop rule before each, so
// that a request (quit, load, title, closing) or, where the wait says so, skipping ends
// them within a slice.

#include <cstdint>
#include <functional>

constexpr uint32_t kWaitSliceMs = 100;

// Sleeps until ms have passed since start (timeGetTime; the difference is unsigned, so
// the clock's wrap is harmless). Before each slice it asks stop, and returns false at
// once when that holds; true once the time has passed.
bool SleepUntilElapsed(uint32_t start, uint32_t ms, const std::function<bool()>& stop);

// The stop rule of most waits: a request flag of theSystemData is set.
bool RequestFlagSet();
