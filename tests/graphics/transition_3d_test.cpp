#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/compositor_3d.h"
#include "graphics/direct3d.h"
#include "graphics/render_mode.h"
#include "graphics/transition.h"
#include "graphics/transition_dissolve.h"
#include "transition_fixture.h"

namespace {

using quon_test::NewAt;
using quon_test::OldAt;

// The 3D paths of the dissolves and rule transitions.
class Transition3D : public quon_test::TransitionDeviceFixture {
 protected:
  // What the device shows by the rules of the rule modes: the old picture with vertex
  // alpha a = trunc(255 - 0.255 t) over the new scene; rule 1 shows it where m <= a,
  // rule 2 with alpha clamp((2a - m) / 255, 0, 1), no rule with a / 255.
  std::vector<uint32_t> Emulated(uint32_t ruleMode, double t) const {
    const classSurface& image = Layer()->Image;
    const int a = static_cast<int>(255 - 0.255 * std::min(t, 1000.0));
    std::vector<uint32_t> frame;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int m = static_cast<int>(AlphaAt(image, x, y));
        double alpha = a / 255.0;
        if (ruleMode == 1) alpha = m <= a ? 1.0 : 0.0;
        if (ruleMode == 2) alpha = std::clamp((2.0 * a - m) / 255.0, 0.0, 1.0);
        uint32_t pixel = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          const double o = OldAt(x, y) >> shift & 0xFF;
          const double n = NewAt(x, y) >> shift & 0xFF;
          pixel |= static_cast<uint32_t>(std::lround(o * alpha + n * (1 - alpha))) << shift;
        }
        frame.push_back(pixel);
      }
    }
    return frame;
  }
};

using quon_test::Distance;

// The dissolve's mask gives entry k's cells 15 k over the whole window whatever the
// rectangle, under the threshold rule, and its steps set 62.5 j; the layer lifts the
// freeze at once and is gone at the end.
TEST_F(Transition3D, DissolveMasksTheCellsAndStepsTheTransparency) {
  const int order[16][2] = {{0, 0}, {2, 2}, {0, 2}, {2, 0}, {1, 1}, {3, 3}, {1, 3}, {3, 1},
                            {1, 0}, {1, 2}, {3, 0}, {3, 2}, {0, 1}, {2, 3}, {2, 1}, {0, 3}};
  std::vector<double> transparencies;
  clock_.onSleep = [&](uint32_t) {
    classGraphicLayer* layer = Layer();
    ASSERT_NE(layer, nullptr);
    transparencies.push_back(layer->Transparency);
    if (transparencies.size() != 1) return;
    EXPECT_EQ(window_.transitionRunning, 0);
    EXPECT_EQ(layer->Image.ruleMode, 1u);
    EXPECT_EQ(layer->Visible, 1);
    for (int k = 0; k < 16; ++k) {
      for (const auto& [x, y] : {std::pair{order[k][0], order[k][1]}, std::pair{order[k][0] + 36, order[k][1] + 24}}) {
        EXPECT_EQ(AlphaAt(layer->Image, x, y), static_cast<uint32_t>(15 * k)) << x << "," << y;
      }
    }
  };
  const platform::Rect rect = {5, 5, 10, 10};
  EXPECT_TRUE(RunTransition(window_, 1, 50, &rect));
  ASSERT_EQ(transparencies.size(), 16u);
  for (size_t j = 0; j < 16; ++j) EXPECT_DOUBLE_EQ(transparencies[j], 62.5 * static_cast<double>(j));
  EXPECT_EQ(Layer(), nullptr);
  EXPECT_EQ(Elapsed(), 800u);
}

// A transition layer left with a mask and a rule is reused by the crossfade opaque and
// without a rule; its steps end at 1000 N / (N + 1).
TEST_F(Transition3D, CrossFadeReusesTheLayerOpaqueWithoutARule) {
  {
    classGraphicLayer* stale = list_->CreateLayer(TransitionLayerNumber);
    stale->Image.Create(kWidth, kHeight, 32);
    stale->Image.ruleMode = 2;
  }
  std::vector<double> transparencies;
  clock_.onSleep = [&](uint32_t) {
    classGraphicLayer* layer = Layer();
    ASSERT_NE(layer, nullptr);
    transparencies.push_back(layer->Transparency);
    EXPECT_EQ(layer->Image.ruleMode, 0u);
    EXPECT_EQ(AlphaAt(layer->Image, 3, 3), 255u);
  };
  EXPECT_TRUE(RunTransition(window_, 2, -1, nullptr));
  ASSERT_EQ(transparencies.size(), 32u);
  EXPECT_DOUBLE_EQ(transparencies.front(), 1000.0 / 33);
  EXPECT_DOUBLE_EQ(transparencies.back(), 32 * 1000.0 / 33);
  EXPECT_EQ(Layer(), nullptr);
}

// The rule mask is the blue channel of the picture read from its top-left corner: a
// larger picture gives its top rows, a smaller one level 0 where it does not reach.
TEST_F(Transition3D, RuleMaskIsTheRulePictureTopDownClipped) {
  struct Case {
    int width;
    int height;
  };
  for (const Case c : {Case{kWidth + 10, kHeight + 20}, Case{8, 4}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    classSurface rule;
    std::vector<uint32_t> pixels;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) pixels.push_back(0x00AA0000u | static_cast<uint32_t>((x + 3 * y) & 0xFF));
    }
    quon_test::Paint(rule, c.width, c.height, pixels);
    bool checked = false;
    clock_.onSleep = [&](uint32_t) {
      if (checked) return;
      checked = true;
      classGraphicLayer* layer = Layer();
      ASSERT_NE(layer, nullptr);
      EXPECT_EQ(layer->Image.ruleMode, 2u);
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const uint32_t expected = x < c.width && y < c.height ? static_cast<uint32_t>((x + 3 * y) & 0xFF) : 0;
          ASSERT_EQ(AlphaAt(layer->Image, x, y), expected) << x << "," << y;
        }
      }
    };
    EXPECT_TRUE(RunUserTransition(window_, 2, &rule, 1000, nullptr));
    EXPECT_TRUE(checked);
    EXPECT_EQ(Layer(), nullptr);
  }
}

// A frame during a transition draws the scene and the transition layer over the whole
// screen with the rule shader; its mask tiles go to the device once.
TEST_F(Transition3D, FrameDrawsTheSceneAndOneFullScreenLayerUploadingTheMaskOnce) {
  classSurface rule;
  quon_test::Paint(rule, kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight, 0x80));
  int frames = 0;
  int uploadsAfterFirst = 0;
  size_t quadsPerFrame = 0;
  clock_.onSleep = [&](uint32_t) {
    if (frames == 2) return;
    device_->quads.clear();
    const int uploads = device_->uploads;
    ASSERT_TRUE(D3DBeginFrame(0, 0, 0));
    ASSERT_TRUE(ComposeD3DFrame(*list_));
    if (frames == 0) quadsPerFrame = device_->quads.size();
    if (frames == 1) uploadsAfterFirst = device_->uploads - uploads;
    const size_t ruled = static_cast<size_t>(std::count_if(device_->quads.begin(), device_->quads.end(),
                                                           [](const auto& quad) { return quad.shader == ShaderRuleThreshold; }));
    EXPECT_EQ(ruled, 2u) << "a 40 x 30 layer is two tiles";
    ++frames;
  };
  EXPECT_TRUE(RunUserTransition(window_, 1, &rule, 1000, nullptr));
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(quadsPerFrame, 2u + 2u) << "the scene's layer and the transition layer";
  EXPECT_EQ(uploadsAfterFirst, 0);
}

// Software and 3D at the same times: the timed crossfade and both rules on a picture of
// grey bands, the 3D frame computed by the rules of the rule modes.
TEST_F(Transition3D, BothPathsAgreeAtTheSameTimes) {
  classSurface rule;
  std::vector<uint32_t> bands;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) bands.push_back(quon_test::Grey(32u + 64u * static_cast<uint32_t>(x * 4 / kWidth)));
  }
  quon_test::Paint(rule, kWidth, kHeight, bands);
  struct Case {
    int32_t type;  // 2: crossfade; -1, -2: rule types 1, 2
    uint32_t ruleMode;
  };
  theSystemData.TransitionWaitType = 2;
  for (const Case c : {Case{2, 0}, Case{-1, 1}, Case{-2, 2}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    const auto run = [&] {
      if (c.type > 0) return RunTransition(window_, c.type, 1000, nullptr);
      return RunUserTransition(window_, -c.type, &rule, 1000, nullptr);
    };
    for (const uint64_t at : {250u, 500u, 750u}) {
      // Each path as it stands when the clock passes `at`.
      std::vector<uint32_t> software;
      std::vector<uint32_t> emulated;
      const auto sample = [&](std::vector<uint32_t>& into, const std::function<std::vector<uint32_t>()>& take) {
        clock_.onSleep = [&, take, start = clock_.Raw()](uint32_t ms) {
          const uint64_t now = clock_.Raw() - start;
          if (into.empty() && now <= at && now + ms > at) into = take();
        };
      };
      ParkDevice(true);
      ShowOld();
      sample(software, [&] { return Screen(); });
      EXPECT_TRUE(run());
      ParkDevice(false);
      ShowOld();
      sample(emulated, [&] { return Emulated(c.ruleMode, Layer()->Transparency); });
      EXPECT_TRUE(run());
      clock_.onSleep = nullptr;
      ASSERT_FALSE(software.empty());
      ASSERT_FALSE(emulated.empty());
      EXPECT_LE(Distance(software, emulated), 3) << "at " << at;
    }
  }
}

// The layer's picture, its planes and its tiles' textures outlive a transition, so
// the next one makes none of them again; it starts from the frame captured for it, not
// from what the last one left.
TEST_F(Transition3D, TheNextTransitionReusesTheLayersPictureAndTextures) {
  std::vector<int> created;
  std::vector<uint32_t> firstTexels;
  bool first = true;
  clock_.onSleep = [&](uint32_t) {
    if (first) firstTexels.push_back(TexelAt(Layer()->Image, 7, 5) & 0xFFFFFF);
    first = false;
    ASSERT_TRUE(D3DBeginFrame(0, 0, 0));
    ASSERT_TRUE(ComposeD3DFrame(*list_));
  };
  for (const int32_t type : {2, 15, 2}) {
    const auto textures = [&] {
      return static_cast<int>(std::count(device_->calls.begin(), device_->calls.end(), "CreateTexture"));
    };
    const int before = textures();
    first = true;
    EXPECT_TRUE(RunTransition(window_, type, 1000, nullptr));
    created.push_back(textures() - before);
    EXPECT_EQ(Layer(), nullptr);
    ShowOld();
  }
  EXPECT_GE(created[0], 2) << "the layer's two tiles";
  EXPECT_EQ(created, (std::vector<int>{created[0], 0, 0}));
  EXPECT_EQ(firstTexels, std::vector<uint32_t>(3, OldAt(7, 5)));
}

TEST_F(Transition3D, ClickOrQuitEndsItWithNoLayerLeft) {
  for (const bool quit : {false, true}) {
    int sleeps = 0;
    clock_.onSleep = [&](uint32_t) {
      if (++sleeps != 4) return;
      if (quit) {
        theSystemData.QuitRequested = 1;
      } else {
        window_.skippable = 1;
        ++window_.leftButton.presses;
      }
    };
    EXPECT_TRUE(RunTransition(window_, 2, 3000, nullptr));
    EXPECT_LT(Elapsed(), 3000u);
    EXPECT_EQ(Layer(), nullptr);
    theSystemData.QuitRequested = 0;
    window_.leftButton.Take();
    window_.skippable = 0;
  }
}

}  // namespace
