#pragma once

// What a frame caught during a transition shows of the old and the new picture, and
// whether that is the pattern of one family half-way. Only the band above the text
// window counts (the window is in both pictures), and only where the two pictures
// differ clearly.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_play.h"
#include "game_run.h"

namespace e2e {

// A play of one demo scene in the graphic mode of its parameter (0 software, 1 3D),
// with the frames of its transitions written beside those of its waits.
class ScenePlay : public DemoPlayTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  std::filesystem::path frozen() const { return folder_.path() / "frozen"; }
  // A picture of the game's copy.
  FramePicture Picture(const char* name) const { return FramePicture(game() / name, kDemoWidth, kDemoHeight); }
  // Play 1 of the scene from its start, a click for each wait; it leaves no error.log.
  GameRun PlayScene(const std::string& scene, size_t waits) const;
};

// Rows 0 to this (exclusive) lie above the demo's text window.
constexpr int32_t kAboveTextWindow = 330;

// How far a channel may stray from a picture and still count as showing it: the 3D
// device's texture filtering and blending are not the software blitter's.
constexpr int kShownTolerance = 8;

enum class Shown : uint8_t {
  Same,   // the two pictures are alike here, so it tells nothing
  Old,
  New,
  Other,  // a mix of both, or neither
};

// The pictures a transition goes between and one frame caught during it.
class TransitionFrame {
 public:
  TransitionFrame(const FramePicture& frame, const FramePicture& from, const FramePicture& to);

  Shown At(int32_t x, int32_t y) const { return shown_[static_cast<size_t>(y) * kDemoWidth + x]; }
  // Of the pixels where the pictures differ.
  double FractionNew() const;
  double FractionOther() const;
  double FractionOld() const { return 1.0 - FractionNew() - FractionOther(); }
  // The weight of the new picture in the frame's pixel, least squares over the channels.
  double NewWeightAt(int32_t x, int32_t y) const;

  const FramePicture& frame;
  const FramePicture& from;
  const FramePicture& to;

 private:
  std::vector<Shown> shown_;
  size_t told_ = 0;
  size_t fresh_ = 0;
  size_t other_ = 0;
};

// Each is true when the frame shows that family's pattern with both pictures well in it.
// agreeing: the share of the pixels that must show the one weight (less where flakes fall).
bool ShowsCrossfade(const TransitionFrame& f, double agreeing = 0.9);
bool ShowsDither(const TransitionFrame& f);
// rule: the rule picture's grey levels, bright first.
bool ShowsHardRule(const TransitionFrame& f, const FramePicture& rule);
bool ShowsSoftRule(const TransitionFrame& f, const FramePicture& rule);
bool ShowsWipeLeftToRight(const TransitionFrame& f);
bool ShowsVerticalBlinds(const TransitionFrame& f);
bool ShowsRandomTiles(const TransitionFrame& f);
bool ShowsQuadrantSlide(const TransitionFrame& f);
bool ShowsScrollOutLeft(const TransitionFrame& f);
bool ShowsSplitWipe(const TransitionFrame& f);
// The whole picture moved by a few pixels, black along an edge it left.
bool ShowsShake(const FramePicture& frame, const FramePicture& still);

}  // namespace e2e
