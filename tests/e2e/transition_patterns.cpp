#include "transition_patterns.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace e2e {
namespace {

constexpr int32_t kW = kDemoWidth;
constexpr int32_t kH = kAboveTextWindow;
// The pictures must differ by this much in some channel for a pixel to tell them apart.
constexpr int kTellingDifference = 48;
// A line (row or column) shows the new picture when this share of its telling pixels do.
constexpr double kLineNew = 0.9;
constexpr double kLineOld = 0.1;

int Channel(uint32_t colour, int shift) { return static_cast<int>(colour >> shift & 0xFF); }

int Distance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
  return most;
}

bool Shows(uint32_t shown, uint32_t expected) { return Distance(shown, expected) <= kShownTolerance; }

bool Between(double value, double low, double high) { return value >= low && value <= high; }

struct Area {
  int32_t left, top, right, bottom;
};

// The share of the telling pixels of the area that show the new picture; nothing when
// too few tell.
std::optional<double> NewShare(const TransitionFrame& f, Area area) {
  size_t told = 0, fresh = 0;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    for (int32_t x = area.left; x < area.right; ++x) {
      const Shown shown = f.At(x, y);
      if (shown == Shown::Same) continue;
      ++told;
      fresh += shown == Shown::New ? 1 : 0;
    }
  }
  if (told * 4 < static_cast<size_t>(area.right - area.left) * (area.bottom - area.top)) return std::nullopt;
  return static_cast<double>(fresh) / static_cast<double>(told);
}

// The lines of the area across an axis, counted from one edge: how many from that edge
// show the new picture, when all after them show the old one (a line or two at the
// front may be between); nothing when the lines do not split so.
std::optional<int32_t> BandFromEdge(const TransitionFrame& f, Area area, bool columns, bool fromFar) {
  const int32_t count = columns ? area.right - area.left : area.bottom - area.top;
  std::vector<double> shares;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t line = fromFar ? count - 1 - i : i;
    const Area one = columns ? Area{area.left + line, area.top, area.left + line + 1, area.bottom}
                             : Area{area.left, area.top + line, area.right, area.top + line + 1};
    const std::optional<double> share = NewShare(f, one);
    shares.push_back(share.value_or(-1));
  }
  int32_t band = 0;
  while (band < count && (shares[band] < 0 || shares[band] >= kLineNew)) ++band;
  int32_t misfits = 0;
  for (int32_t i = band; i < count; ++i) misfits += shares[i] > kLineOld ? 1 : 0;
  if (misfits > 2) return std::nullopt;
  return band;
}

// Of the sampled pixels of the area where moving the picture by (dx, dy) changes it
// clearly, the share where the frame shows it moved; 0 when too few change.
double ShareMoved(const FramePicture& frame, const FramePicture& picture, Area area, int32_t dx, int32_t dy,
                  int32_t sampling = 2) {
  size_t sampled = 0, telling = 0, matched = 0;
  for (int32_t y = area.top; y < area.bottom; y += sampling) {
    for (int32_t x = area.left; x < area.right; x += sampling) {
      const int32_t sx = x - dx, sy = y - dy;
      if (sx < 0 || sy < 0 || sx >= kW || sy >= kDemoHeight) continue;
      ++sampled;
      if (Distance(picture.At(sx, sy), picture.At(x, y)) < kTellingDifference / 2) continue;
      ++telling;
      matched += Shows(frame.At(x, y), picture.At(sx, sy)) ? 1 : 0;
    }
  }
  return telling * 50 < sampled ? 0 : static_cast<double>(matched) / static_cast<double>(telling);
}

bool HardEdged(const TransitionFrame& f) { return f.FractionOther() <= 0.05 && Between(f.FractionNew(), 0.15, 0.85); }

int Level(const FramePicture& rule, int32_t x, int32_t y) { return Channel(rule.At(x, y), 0); }

}  // namespace

GameRun ScenePlay::PlayScene(const std::string& scene, size_t waits) const {
  StartAtScene(scene);
  EXPECT_TRUE(WriteSystemDatWithGraphicMode(game(), GetParam()));
  std::string steps;
  for (size_t i = 0; i < waits; ++i) steps += "click 320 200\n";
  // 3D on a software rasteriser, with a picture written every 40 ms, is slow on a busy machine.
  const GameRun run = Play(1, steps, {"QUONGAME_TEST_FROZEN_FRAMES=" + frozen().string()}, kRunLimit);
  EXPECT_FALSE(std::filesystem::exists(game() / "error.log")) << ReadFile(game() / "error.log");
  return run;
}

TransitionFrame::TransitionFrame(const FramePicture& frame, const FramePicture& from, const FramePicture& to)
    : frame(frame), from(from), to(to), shown_(static_cast<size_t>(kW) * kH, Shown::Same) {
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const uint32_t a = from.At(x, y), b = to.At(x, y), shown = frame.At(x, y);
      if (Distance(a, b) < kTellingDifference) continue;
      Shown& here = shown_[static_cast<size_t>(y) * kW + x];
      here = Shows(shown, b) ? Shown::New : Shows(shown, a) ? Shown::Old : Shown::Other;
      ++told_;
      fresh_ += here == Shown::New ? 1 : 0;
      other_ += here == Shown::Other ? 1 : 0;
    }
  }
}

double TransitionFrame::FractionNew() const { return told_ == 0 ? 0 : static_cast<double>(fresh_) / told_; }
double TransitionFrame::FractionOther() const { return told_ == 0 ? 0 : static_cast<double>(other_) / told_; }

double TransitionFrame::NewWeightAt(int32_t x, int32_t y) const {
  const uint32_t a = from.At(x, y), b = to.At(x, y), shown = frame.At(x, y);
  double along = 0, length = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double span = Channel(b, shift) - Channel(a, shift);
    along += (Channel(shown, shift) - Channel(a, shift)) * span;
    length += span * span;
  }
  return length == 0 ? 0 : along / length;
}

bool ShowsCrossfade(const TransitionFrame& f, double agreeing) {
  if (f.FractionOther() < 0.9) return false;
  std::vector<double> weights;
  for (int32_t y = 0; y < kH; y += 2) {
    for (int32_t x = 0; x < kW; x += 2) {
      if (f.At(x, y) != Shown::Same) weights.push_back(f.NewWeightAt(x, y));
    }
  }
  if (weights.empty()) return false;
  std::nth_element(weights.begin(), weights.begin() + weights.size() / 2, weights.end());
  const double middle = weights[weights.size() / 2];
  const auto near = std::count_if(weights.begin(), weights.end(), [&](double w) { return std::fabs(w - middle) < 0.08; });
  return Between(middle, 0.2, 0.8) && static_cast<double>(near) >= static_cast<double>(weights.size()) * agreeing;
}

bool ShowsDither(const TransitionFrame& f) {
  if (!HardEdged(f)) return false;
  // The same pixel of every 4 x 4 cell changes together, and most cells hold both.
  size_t compared = 0, agreed = 0, cells = 0, mixedCells = 0;
  for (int32_t y = 0; y + 4 < kH; ++y) {
    for (int32_t x = 0; x + 4 < kW; ++x) {
      const Shown here = f.At(x, y);
      if (here == Shown::Same) continue;
      for (const Shown there : {f.At(x + 4, y), f.At(x, y + 4)}) {
        if (there == Shown::Same) continue;
        ++compared;
        agreed += there == here ? 1 : 0;
      }
    }
  }
  for (int32_t y = 0; y + 4 <= kH; y += 4) {
    for (int32_t x = 0; x + 4 <= kW; x += 4) {
      bool old = false, fresh = false;
      for (int32_t j = 0; j < 4; ++j) {
        for (int32_t i = 0; i < 4; ++i) {
          old = old || f.At(x + i, y + j) == Shown::Old;
          fresh = fresh || f.At(x + i, y + j) == Shown::New;
        }
      }
      if (!old && !fresh) continue;
      ++cells;
      mixedCells += old && fresh ? 1 : 0;
    }
  }
  return compared > 0 && agreed >= compared * 97 / 100 && mixedCells >= cells * 8 / 10;
}

bool ShowsHardRule(const TransitionFrame& f, const FramePicture& rule) {
  if (!HardEdged(f)) return false;
  // New exactly where the rule is at least as bright as some level.
  std::array<size_t, 256> fresh{}, old{};
  size_t told = 0;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const Shown shown = f.At(x, y);
      if (shown == Shown::Same) continue;
      ++told;
      (shown == Shown::New ? fresh : old)[static_cast<size_t>(Level(rule, x, y))] += 1;
    }
  }
  size_t fewest = told;
  for (size_t threshold = 0; threshold <= 256; ++threshold) {
    size_t misfits = 0;
    for (size_t level = 0; level < 256; ++level) misfits += level < threshold ? fresh[level] : old[level];
    fewest = std::min(fewest, misfits);
  }
  return fewest <= told * 3 / 100;
}

bool ShowsSoftRule(const TransitionFrame& f, const FramePicture& rule) {
  if (f.FractionOther() < 0.2) return false;
  // The new picture's weight follows the rule's level along one ramp 256 levels long.
  std::array<double, 256> sum{};
  std::array<size_t, 256> count{};
  for (int32_t y = 0; y < kH; y += 2) {
    for (int32_t x = 0; x < kW; x += 2) {
      if (f.At(x, y) == Shown::Same) continue;
      const auto level = static_cast<size_t>(Level(rule, x, y));
      sum[level] += std::clamp(f.NewWeightAt(x, y), 0.0, 1.0);
      ++count[level];
    }
  }
  double best = 1.0;
  int bestShift = 0;
  for (int shift = -255; shift <= 255; ++shift) {
    double error = 0;
    size_t n = 0;
    for (size_t level = 0; level < 256; ++level) {
      if (count[level] == 0) continue;
      const double ramp = std::clamp((static_cast<double>(level) + shift) / 256.0, 0.0, 1.0);
      error += std::fabs(sum[level] / count[level] - ramp) * count[level];
      n += count[level];
    }
    if (n > 0 && error / n < best) {
      best = error / n;
      bestShift = shift;
    }
  }
  return best < 0.06 && Between(bestShift, -200, 200);
}

bool ShowsWipeLeftToRight(const TransitionFrame& f) {
  if (!HardEdged(f)) return false;
  const std::optional<int32_t> front = BandFromEdge(f, {0, 0, kW, kH}, true, false);
  return front && Between(*front, kW * 0.15, kW * 0.85);
}

bool ShowsVerticalBlinds(const TransitionFrame& f) {
  if (!HardEdged(f)) return false;
  // Each column's place in its 16-pixel band decides, and the new places run from 0.
  std::array<size_t, 16> fresh{}, told{};
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const Shown shown = f.At(x, y);
      if (shown == Shown::Same) continue;
      ++told[static_cast<size_t>(x % 16)];
      fresh[static_cast<size_t>(x % 16)] += shown == Shown::New ? 1 : 0;
    }
  }
  size_t newPlaces = 0, misfits = 0, all = 0;
  bool oldSeen = false;
  for (size_t place = 0; place < 16; ++place) {
    const bool isNew = fresh[place] * 2 > told[place];
    if (isNew && oldSeen) return false;
    oldSeen = oldSeen || !isNew;
    newPlaces += isNew ? 1 : 0;
    misfits += isNew ? told[place] - fresh[place] : fresh[place];
    all += told[place];
  }
  return Between(static_cast<double>(newPlaces), 2, 14) && misfits <= all * 3 / 100;
}

bool ShowsRandomTiles(const TransitionFrame& f) {
  if (!HardEdged(f)) return false;
  // Whole 64 x 64 squares, new ones scattered: some column of squares holds both.
  constexpr int32_t kTile = 64;
  constexpr int32_t kRows = kH / kTile, kColumns = kW / kTile;
  std::array<std::array<int, kColumns>, kRows> isNew{};
  int fresh = 0;
  for (int32_t row = 0; row < kRows; ++row) {
    for (int32_t column = 0; column < kColumns; ++column) {
      const std::optional<double> share =
          NewShare(f, {column * kTile, row * kTile, (column + 1) * kTile, (row + 1) * kTile});
      if (!share) continue;  // the pictures are too alike there
      if (Between(*share, 0.03, 0.97)) return false;
      isNew[row][column] = *share > 0.5 ? 1 : 0;
      fresh += isNew[row][column];
    }
  }
  bool scattered = false;
  for (int32_t column = 0; column < kColumns; ++column) {
    int inColumn = 0;
    for (int32_t row = 0; row < kRows; ++row) inColumn += isNew[row][column];
    scattered = scattered || (inColumn > 0 && inColumn < kRows);
  }
  return scattered && fresh >= 5 && fresh <= kRows * kColumns - 5;
}

bool ShowsQuadrantSlide(const TransitionFrame& f) {
  // The top-left quarter gives way upwards, uncovering the new picture along its
  // bottom; the top-right one to the right, uncovering it along its left edge.
  const std::optional<int32_t> upper = BandFromEdge(f, {0, 0, kW / 2, 240}, false, true);
  const std::optional<int32_t> right = BandFromEdge(f, {kW / 2, 0, kW, 240}, true, false);
  return upper && right && Between(*upper, 12, 228) && Between(*right, 12, kW / 2 - 12);
}

bool ShowsScrollOutLeft(const TransitionFrame& f) {
  // The new picture along the right edge, the old one moved left by as much beside it.
  const std::optional<int32_t> band = BandFromEdge(f, {0, 0, kW, kH}, true, true);
  if (!band || !Between(*band, kW * 0.15, kW * 0.85)) return false;
  const Area rest{0, 0, kW - *band, kH};
  return ShareMoved(f.frame, f.from, rest, -*band, 0) >= 0.9;
}

bool ShowsSplitWipe(const TransitionFrame& f) {
  if (!HardEdged(f)) return false;
  // The upper half from the left, the lower half from the right, side by side.
  const std::optional<int32_t> upper = BandFromEdge(f, {0, 0, kW, 240}, true, false);
  const std::optional<int32_t> lower = BandFromEdge(f, {0, 240, kW, kH}, true, true);
  return upper && lower && Between(*upper, kW * 0.15, kW * 0.85) && std::abs(*upper - *lower) <= 24;
}

bool ShowsShake(const FramePicture& frame, const FramePicture& still) {
  // Black along an edge, where the picture left it.
  const auto black = [&](int32_t x, int32_t y) { return Distance(frame.At(x, y), 0) <= kShownTolerance; };
  bool left = true, right = true, top = true, bottom = true;
  for (int32_t y = 0; y < kDemoHeight; y += 4) {
    left = left && black(0, y);
    right = right && black(kW - 1, y);
  }
  for (int32_t x = 0; x < kW; x += 4) {
    top = top && black(x, 0);
    bottom = bottom && black(x, kDemoHeight - 1);
  }
  if (!left && !right && !top && !bottom) return false;
  // The rest is the still picture moved.
  constexpr int32_t kFarthest = 13;
  for (int32_t dy = -kFarthest; dy <= kFarthest; ++dy) {
    for (int32_t dx = -kFarthest; dx <= kFarthest; ++dx) {
      if (dx == 0 && dy == 0) continue;
      const Area moved{std::max(dx, 0), std::max(dy, 0), kW + std::min(dx, 0), kH + std::min(dy, 0)};
      if (ShareMoved(frame, still, moved, dx, dy, 4) >= 0.9) return true;
    }
  }
  return false;
}

}  // namespace e2e
