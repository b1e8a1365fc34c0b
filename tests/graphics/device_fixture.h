#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "frame_thread_fixture.h"
#include "graphics/direct3d.h"
#include "graphics/frame_thread.h"
#include "shell/system_data.h"

namespace quon_test {

// theFrameThread on the virtual clock, started by GraphicDeviceInit; the test thread
// plays the game thread.
class DeviceFixture : public FrameThreadFixture {
 protected:
  explicit DeviceFixture(int side) : FrameThreadFixture(side) {}

  void SetUp() override {
    FrameThreadFixture::SetUp();
    ResetDirect3DForTest();
  }
  void TearDown() override {
    GraphicSystemShutdown();
    started_ = false;
    theSystemData.QuitRequested = 0;
    SetGraphicsContextMakerForTest(nullptr);
    ResetDirect3DForTest();
    FrameThreadFixture::TearDown();
  }

  void Start(int32_t graphicMode) {
    ASSERT_TRUE(GraphicDeviceInit(graphicMode));
    started_ = true;
    ASSERT_TRUE(clock_.AwaitWaiters(1));
  }
  // As the game thread does once its window exists.
  bool CreateDevice(int width, int height, bool keepResolution = false) {
    const bool result = D3DCreateDevice(window_.hwnd, width, height, false, true, keepResolution);
    EXPECT_TRUE(clock_.AwaitWaiters(1));
    return result;
  }
};

}  // namespace quon_test
