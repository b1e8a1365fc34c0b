// The 3D paths of the wipes, blinds, soft-edge wipes, scroll-outs and the types that draw
// their steps on the transition layer's picture, on a device that records what it is
// asked: the mask in the transition layer's tile alpha, the layer's transparency or
// position at each step, and no layer left at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <memory>
#include <vector>

#include "graphics/compositor_3d.h"
#include "graphics/direct3d.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "graphics/transition.h"
#include "graphics/transition_ramps.h"
#include "graphics/transition_steps.h"
#include "graphics/transition_wipes.h"
#include "platform/core/crt.h"
#include "transition_fixture.h"

namespace {

using quon_test::OldAt;

using TransitionWipe3D = quon_test::TransitionDeviceFixture;

// Types 3 to 14 with their defaults in quality priority: the mask by window column or
// row under the threshold rule, the transparency of each step, and the step count of
// the software path (strips of 4 on a 40 x 30 window).
TEST_F(TransitionWipe3D, MasksAndTransparenciesOfEachStep) {
  for (int32_t type = 3; type <= 14; ++type) {
    const bool vertical = type == 5 || type == 6 || type == 9 || type == 10 || type == 13 || type == 14;
    const bool reverse = type == 4 || type == 6 || type == 8 || type == 10 || type == 12 || type == 14;
    const int size = vertical ? kHeight : kWidth;
    std::vector<double> seen;
    clock_.onSleep = [&](uint32_t) {
      classGraphicLayer* layer = Layer();
      ASSERT_NE(layer, nullptr);
      seen.push_back(layer->Transparency);
      if (seen.size() != 1) return;
      EXPECT_EQ(layer->Image.ruleMode, 1u);
      EXPECT_EQ(window_.transitionRunning, 0);
      for (const int p : {0, 1, 15, size - 1}) {
        uint8_t m = 0;
        if (type <= 6) m = StripWipeMaskValue(p, size, reverse);
        if (type >= 7 && type <= 10) m = BlindsMaskValue(p, reverse);
        if (type >= 11) m = SoftWipeMaskValue(p, size, reverse);
        EXPECT_EQ(AlphaAt(layer->Image, vertical ? 3 : p, vertical ? p : 3), m) << "type " << type << " at " << p;
      }
    };
    clock_.sleeps.clear();
    const platform::Rect rect = {0, 0, kWidth, kHeight};
    ASSERT_TRUE(RunTransition(window_, type, -1, &rect)) << type;
    std::vector<double> expected;
    if (type <= 6) {
      // n = W / s divisions over ceil(W / s) steps: the last one counts as 1000.
      for (int i = 0; i < (size + 3) / 4; ++i) expected.push_back(std::min(1000.0, 1000.0 / (size / 4) * i));
    } else if (type <= 10) {
      for (int j = 0; j < 16; ++j) expected.push_back(62.5 * j);
    } else {
      for (int c = 0; c < size + 256; c += 16) expected.push_back(1000.0 * c / (size + 256));
    }
    EXPECT_EQ(seen, expected) << "type " << type;
    EXPECT_EQ(Layer(), nullptr) << type;
  }
}

// The whole captured frame moves a pixel a step, whatever the rectangle; step i is due
// at i x d / A.
TEST_F(TransitionWipe3D, ScrollOutsMoveTheLayerAPixelAStep) {
  struct Case {
    int32_t type;
    int dx;
    int dy;
  };
  for (const Case& c : {Case{29, -1, 0}, Case{30, 1, 0}, Case{31, 0, -1}, Case{32, 0, 1}}) {
    std::vector<std::pair<double, double>> positions;
    clock_.onSleep = [&](uint32_t) {
      classGraphicLayer* layer = Layer();
      ASSERT_NE(layer, nullptr);
      EXPECT_EQ(layer->Image.ruleMode, 0u);
      positions.emplace_back(layer->X, layer->Y);
    };
    const uint64_t start = Elapsed();
    const platform::Rect rect = {5, 5, 10, 10};
    ASSERT_TRUE(RunTransition(window_, c.type, 400, &rect)) << c.type;
    // A rectangle 5 wide or high: the steps come from it, the layer moves whole.
    EXPECT_EQ(Elapsed() - start, 4u * 400 / 5) << c.type;
    ASSERT_EQ(positions.size(), 4u) << c.type;
    for (size_t i = 0; i < positions.size(); ++i) {
      EXPECT_EQ(positions[i].first, c.dx * static_cast<double>(i + 1)) << c.type;
      EXPECT_EQ(positions[i].second, c.dy * static_cast<double>(i + 1)) << c.type;
    }
    EXPECT_EQ(Layer(), nullptr) << c.type;
  }
}

// Types 15 to 28 draw on the transition layer's picture: the captured frame, masked, no
// rule; where a step has put the new scene the mask is clear, elsewhere the frame is
// opaque, as the software path shows new and old at the same step (frame-based, each
// step sleeps).
TEST_F(TransitionWipe3D, PictureStepsClearTheMaskWhereSoftwareShowsNew) {
  for (int32_t type = 15; type <= 28; ++type) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    std::vector<std::vector<uint32_t>> layerTexels;
    clock_.onSleep = [&](uint32_t) {
      classGraphicLayer* layer = Layer();
      ASSERT_NE(layer, nullptr);
      EXPECT_EQ(layer->Image.kind, SurfaceMasked);
      EXPECT_EQ(layer->Image.ruleMode, 0u);
      EXPECT_EQ(window_.transitionRunning, 0);
      std::vector<uint32_t> texels;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) texels.push_back(TexelAt(layer->Image, x, y));
      }
      layerTexels.push_back(texels);
    };
    platform::srand(3);
    ASSERT_TRUE(RunTransition(window_, type, -1, nullptr));
    EXPECT_EQ(Layer(), nullptr);
    std::vector<std::vector<uint32_t>> screens;
    clock_.onSleep = [&](uint32_t) { screens.push_back(Screen()); };
    ShowOld();
    ParkDevice(true);
    platform::srand(3);
    ASSERT_TRUE(RunTransition(window_, type, -1, nullptr));
    ParkDevice(false);
    clock_.onSleep = nullptr;
    ASSERT_EQ(layerTexels.size(), screens.size());
    ASSERT_FALSE(layerTexels.empty());
    const std::vector<uint32_t> newPicture = Picture(quon_test::NewAt);
    // A texel of alpha a shows its colour by a / 255 over the new picture: the software
    // blend of weight 255 - a, of which only the ramps have any between 0 and 255 (their
    // weight 255 shows as clear).
    for (size_t step = 0; step < layerTexels.size(); ++step) {
      for (size_t i = 0; i < newPicture.size(); ++i) {
        const uint32_t a = layerTexels[step][i] >> 24;
        const uint32_t colour = layerTexels[step][i] & 0xFFFFFF;
        const uint32_t shown = screens[step][i];
        if (type > 18) {
          ASSERT_EQ(shown, a == 0 ? newPicture[i] : a == 255 ? colour : ~0u) << "step " << step << " at " << i;
        } else if (a != 0 || shown != newPicture[i]) {
          ASSERT_EQ(shown, BlendLevel(colour, newPicture[i], 255 - static_cast<int32_t>(a)))
              << "step " << step << " at " << i;
        }
      }
    }
    ShowOld();
  }
}

// Every step reaches the frames that draw only what changed: a transparency or a
// position marks the whole screen, a step on the picture the rows it changed.
TEST_F(TransitionWipe3D, EachStepMarksWhatItChangedForTheNextFrame) {
  struct Case {
    int32_t type;
    bool whole;
  };
  for (const Case c : {Case{2, true}, Case{3, true}, Case{29, true}, Case{15, false}, Case{23, false}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    list_->ClearDirty();
    int steps = 0;
    clock_.onSleep = [&](uint32_t) {
      const platform::Rect dirty = list_->Dirty();
      list_->ClearDirty();
      ++steps;
      const platform::Rect seen = ClipRect(dirty, kWidth, kHeight);
      EXPECT_FALSE(IsRectEmpty(seen)) << "step " << steps;
      if (c.whole) {
        EXPECT_TRUE(seen.left == 0 && seen.top == 0 && seen.right == kWidth && seen.bottom == kHeight)
            << "step " << steps;
      }
    };
    ASSERT_TRUE(RunTransition(window_, c.type, -1, nullptr));
    EXPECT_GT(steps, 2);
  }
}

// After the picture's first upload a frame sends the device only the tiles the step
// changed: of the 10 x 8 tiles of a 320 x 240 window, a split wipe's strip of 4 pixels
// lies in one column of tiles, 4 rows high above the middle and 5 below it (row 120
// splits a row of tiles, which the two strips share where they cross).
TEST_F(TransitionWipe3D, AStepReuploadsOnlyTheTilesItChanged) {
  classWindow wide;
  wide.width = 320;
  wide.height = 240;
  ASSERT_TRUE(wide.currentScreen.Create(320, 240) && wide.newScreen.Create(320, 240));
  classGraphicLayerList layers;
  TransitionPacing pacing(TransitionPacingKind::TimeBased, 1000);
  TransitionRun run{wide, layers, {0, 0, 320, 240}, pacing, nullptr};
  std::vector<int> uploads;
  clock_.onSleep = [&](uint32_t) {
    const int before = device_->uploads;
    ASSERT_TRUE(D3DBeginFrame(0, 0, 0));
    ASSERT_TRUE(ComposeD3DFrame(layers));
    uploads.push_back(device_->uploads - before);
  };
  ASSERT_TRUE(TransitionSplitWipeHorizontal(run));
  ASSERT_GT(uploads.size(), 10u);
  EXPECT_EQ(uploads.front(), 80);
  for (size_t i = 1; i < uploads.size(); ++i) {
    EXPECT_GE(uploads[i], 1) << "step " << i;
    EXPECT_LE(uploads[i], 9) << "step " << i;
  }
  EXPECT_EQ(layers.FindLayer(TransitionLayerNumber), nullptr);
}

// A device slower than the steps (each sleep lasts lag ms longer, as while a frame is
// drawn) costs the frame-based renderings on the layer's picture about one lag in all,
// not one a step: a late step is merged into the next. Falling behind past the limit
// once stops the drawing; the rest passes unseen and ends when it is due, or at once
// when that time is past, before the cut to the new scene.
TEST_F(TransitionWipe3D, ALateRenderingMergesItsStepsAndKeepsItsTime) {
  constexpr uint32_t kBehindMs = TransitionCanvas::kUnseenAfterLateMs + 50;
  for (const int32_t type : {15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27, 28}) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    struct Run {
      uint64_t elapsed = 0;
      uint64_t behindAt = 0;
      int drawnAfter = 0;
    };
    const auto run = [&](uint32_t lag, uint32_t behindMs) {
      Run seen;
      int sleeps = 0;
      const uint64_t before = clock_.Raw();
      clock_.onSleep = [&](uint32_t) {
        const platform::Rect dirty = list_->Dirty();
        list_->ClearDirty();
        if (++sleeps == 2) {
          seen.behindAt = clock_.Raw() - before;
          clock_.Advance(behindMs);
        }
        if (sleeps > 2 && !IsRectEmpty(ClipRect(dirty, kWidth, kHeight))) ++seen.drawnAfter;
      };
      clock_.lag = lag;
      EXPECT_TRUE(RunTransition(window_, type, -1, nullptr));
      clock_.lag = 0;
      seen.elapsed = clock_.Raw() - before;
      EXPECT_EQ(Layer(), nullptr);
      ShowOld();
      return seen;
    };
    const uint64_t nominal = run(0, 0).elapsed;
    ASSERT_GT(nominal, 20u);
    EXPECT_LE(run(40, 0).elapsed, nominal + 40);
    const Run behind = run(0, kBehindMs);
    EXPECT_LE(behind.elapsed, std::max(nominal, behind.behindAt + kBehindMs) + 16);
    EXPECT_EQ(behind.drawnAfter, 0);
  }
}

// While the frame thread cycles, a step's changes go into the layer only once it has
// presented the frame with the changes before them; a step that finds it still drawing
// is merged into the next. The first change wakes it at once.
TEST_F(TransitionWipe3D, ChangesReachTheLayerOncePerPresentedFrame) {
  theFrameThread.cycling = true;
  for (const int32_t type : {15, 21, 23}) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    theFrameThread.wake.Reset();
    std::vector<bool> handedOver;
    // The layer's mask is opaque (0) until the first hand-over.
    std::vector<uint32_t> mask(kWidth * kHeight, 0);
    bool wokenAtFirst = false;
    bool presentedSince = true;
    clock_.onSleep = [&](uint32_t) {
      const classSurface& image = Layer()->Image;
      std::vector<uint32_t> now(image.maskPixels, image.maskPixels + kWidth * kHeight);
      const bool handed = now != mask;
      mask = std::move(now);
      if (handed) {
        if (std::count(handedOver.begin(), handedOver.end(), true) == 0) wokenAtFirst = theFrameThread.wake.IsSet();
        EXPECT_TRUE(presentedSince) << "sleep " << handedOver.size();
        presentedSince = false;
      }
      handedOver.push_back(handed);
      // The frame thread presents after every other step.
      if (handedOver.size() % 2 == 0) {
        ASSERT_TRUE(D3DBeginFrame(0, 0, 0));
        ASSERT_TRUE(ComposeD3DFrame(*list_));
        ASSERT_TRUE(D3DPresentFrame());
        presentedSince = true;
      }
    };
    ASSERT_TRUE(RunTransition(window_, type, -1, nullptr));
    EXPECT_TRUE(wokenAtFirst);
    EXPECT_GE(handedOver.size(), 4u);
    EXPECT_GE(std::count(handedOver.begin(), handedOver.end(), true), 2);
    ShowOld();
  }
  theFrameThread.cycling = false;
}

// A quit or a click ends a 3D wipe at once with no layer left, also one that draws on
// the layer's picture.
TEST_F(TransitionWipe3D, QuitEndsItWithNoLayerLeft) {
  for (const int32_t type : {3, 7, 11, 15, 21, 23, 29}) {
    clock_.onSleep = [&](uint32_t) { theSystemData.QuitRequested = 1; };
    clock_.sleeps.clear();
    ASSERT_TRUE(RunTransition(window_, type, 1000, nullptr)) << type;
    EXPECT_LE(clock_.sleeps.size(), 1u) << type;
    EXPECT_EQ(Layer(), nullptr) << type;
    theSystemData.QuitRequested = 0;
  }
}

}  // namespace
