#include "graphics/render_mode.h"

#include <atomic>

namespace {
std::atomic<bool> direct3DMode{false};
}

bool Direct3DMode() { return direct3DMode.load(); }

void SetDirect3DModeForTest(bool on) { direct3DMode.store(on); }
