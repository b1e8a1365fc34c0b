#include "graphics/global_surfaces.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "graphics/frame_thread.h"

namespace {

// Key-wait icons draw from the system picture on the frame thread, which holds
// ScreenLock for each frame: the picture goes only between two frames.
TEST(SystemSurface, IsReleasedOnlyBetweenFrames) {
  ASSERT_TRUE(theSystemSurface.Create(4, 4, 32));
  std::future<void> released;
  {
    const std::lock_guard drawing(ScreenLock);
    released = std::async(std::launch::async, SystemSurfaceRelease);
    EXPECT_EQ(released.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_NE(theSystemSurface.imagePixels, nullptr);
  }
  released.get();
  EXPECT_EQ(theSystemSurface.imagePixels, nullptr);
}

}  // namespace
