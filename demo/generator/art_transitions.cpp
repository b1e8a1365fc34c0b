#include "demo/generator/art_transitions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A rule picture: grey levels, where the brightest pixels take the new scene first.
template <typename Level>
Canvas RulePicture(Level level) {
  Canvas c(kGameWidth, kGameHeight);
  for (int y = 0; y < kGameHeight; ++y)
    for (int x = 0; x < kGameWidth; ++x) {
      const auto grey = static_cast<uint8_t>(std::clamp(level(x + 0.5, y + 0.5), 0.0, 255.0));
      c.Set(x, y, {grey, grey, grey});
    }
  return c;
}

// A clock hand sweeping round from twelve o'clock.
Canvas ClockRule() {
  return RulePicture([](double x, double y) {
    const double turned = std::atan2(x - kGameWidth / 2.0, kGameHeight / 2.0 - y);  // 0 at twelve, clockwise
    const double fraction = (turned < 0 ? turned + 2 * kPi : turned) / (2 * kPi);
    return 255.0 * (1.0 - fraction);
  });
}

// An iris opening from the middle.
Canvas IrisRule() {
  const double farthest = std::hypot(kGameWidth / 2.0, kGameHeight / 2.0);
  return RulePicture([farthest](double x, double y) {
    return 255.0 * (1.0 - std::hypot(x - kGameWidth / 2.0, y - kGameHeight / 2.0) / farthest);
  });
}

// A snowy night: a deep blue sky with dim stars, the moon, and dark hills. Nothing in it
// is as white as a snowflake.
Canvas NightBackground() {
  Canvas c(kGameWidth, kGameHeight);
  c.VerticalGradient(0, 0, kGameWidth, kGameHeight, {12, 20, 52}, {44, 56, 96});
  for (int i = 0; i < 60; ++i) {
    const int x = (i * 173 + 31) % kGameWidth, y = (i * 97 + 13) % 260;
    c.Set(x, y, {150, 160, 205});
  }
  for (int y = 50; y < 130; ++y)  // a crescent: the moon's disc less a disc beside it
    for (int x = 80; x < 160; ++x)
      if (std::hypot(x + 0.5 - 120, y + 0.5 - 90) < 34 && std::hypot(x + 0.5 - 134, y + 0.5 - 82) >= 30)
        c.Set(x, y, {230, 226, 190});
  for (int x = 0; x < kGameWidth; ++x) {
    const int far = static_cast<int>(330 - 28 * std::cos(x / 110.0));
    const int near = static_cast<int>(392 - 18 * std::cos(x / 70.0 + 2.1));
    for (int y = far; y < kGameHeight; ++y) c.Set(x, y, y < near ? Rgba{34, 44, 78} : Rgba{22, 30, 58});
  }
  return c;
}

// Cells side by side, one cell group each; group 0 is the nearest and largest.
template <typename DrawCell>
void WriteParticleSheet(Output& out, const char* name, const char* use, const int (&sizes)[3][2], DrawCell draw) {
  int width = 0, height = 0;
  for (const auto& size : sizes) {
    width += size[0];
    height = std::max(height, size[1]);
  }
  Canvas sheet(width, height);
  std::vector<Frame> frames;
  int x = 0;
  for (int depth = 0; depth < 3; ++depth) {
    const int w = sizes[depth][0], h = sizes[depth][1];
    Canvas cell(w, h);
    draw(cell);
    sheet.Paste(cell, x, 0);
    if (depth > 0) frames.push_back(kGroupEnd);
    frames.push_back(Cell(x, 0, w, h));
    out.Group(name, depth, std::string(use) + "-depth-" + std::to_string(depth));
    x += w;
  }
  out.Write(name, EncodeQng(sheet, frames));
}

// A round flake, solid in the middle and soft at its rim.
void DrawSnowflake(Canvas& cell) {
  const double cx = cell.width / 2.0, cy = cell.height / 2.0, radius = cell.width / 2.0;
  for (int y = 0; y < cell.height; ++y)
    for (int x = 0; x < cell.width; ++x) {
      const double from = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
      if (from >= 1.0) continue;
      Rgba pixel = kSnowflakeCore;
      pixel.a = static_cast<uint8_t>(from < 0.6 ? 255 : std::lround(255 * (1.0 - from) / 0.4));
      cell.Set(x, y, pixel);
    }
}

// A petal: a leaning ellipse, deeper pink at its notched tip.
void DrawPetal(Canvas& cell) {
  const double cx = cell.width / 2.0, cy = cell.height / 2.0;
  const double lean = 0.5, rx = cell.width / 2.0, ry = cell.height / 2.0;
  for (int y = 0; y < cell.height; ++y)
    for (int x = 0; x < cell.width; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double u = (dx * std::cos(lean) + dy * std::sin(lean)) / rx;
      const double v = (-dx * std::sin(lean) + dy * std::cos(lean)) / (ry * 0.8);
      const double from = u * u + v * v;
      if (from >= 1.0) continue;
      Rgba pixel = u > 0.6 ? Rgba{236, 120, 160} : kPetalCore;
      pixel.a = static_cast<uint8_t>(from < 0.55 ? 255 : std::lround(255 * (1.0 - from) / 0.45));
      cell.Set(x, y, pixel);
    }
}

}  // namespace

void WriteTransitionArt(Output& out) {
  out.Write("rule_clock.png", EncodePng(ClockRule(), false));
  out.Write("rule_iris.png", EncodePng(IrisRule(), false));
  out.Write("bg_night.png", EncodePng(NightBackground(), false));
  constexpr int kFlakes[3][2] = {{11, 11}, {8, 8}, {5, 5}};
  WriteParticleSheet(out, "snow.qng", "snowflake", kFlakes, DrawSnowflake);
  constexpr int kPetals[3][2] = {{16, 12}, {12, 9}, {8, 6}};
  WriteParticleSheet(out, "sakura.qng", "petal", kPetals, DrawPetal);
}
