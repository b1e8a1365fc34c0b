/*
 * Keeps the 3D mode as two atomic flags, a live device or a test override, either of which turns
 * it on.
 */
#include "graphics/render_mode.h"

#include <atomic>

namespace {
std::atomic<bool> deviceExists{false};
std::atomic<bool> forcedForTest{false};
}  // namespace

bool Direct3DMode() { return deviceExists.load() || forcedForTest.load(); }

void SetDirect3DDeviceExists(bool exists) { deviceExists.store(exists); }

void SetDirect3DModeForTest(bool on) { forcedForTest.store(on); }
