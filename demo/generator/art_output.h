#pragma once

// What every picture file of the demo is written with: the PNG and container encoders
// and the output folder with its list of the cell groups the scripts use.

#include <cstdint>
#include <string>
#include <vector>

#include "demo/generator/canvas.h"

constexpr int kGameWidth = 640;
constexpr int kGameHeight = 480;

std::vector<uint8_t> EncodePng(const Canvas& canvas, bool withAlpha);

// One record of a cell table: kind 0 shows the cell, kind 1 jumps to frame x.
struct Frame {
  int32_t x, y, w, h, duration, mode, reserved, kind;
};
constexpr Frame kGroupEnd{0, 0, 0, 0, 0, 0, 0, 0};

inline Frame Cell(int x, int y, int w, int h, int duration = 0) { return {x, y, w, h, duration, 0, 0, 0}; }
inline Frame JumpTo(int frame) { return {frame, 0, 0, 0, 0, 0, 0, 1}; }

// The container: a 64-byte header, the picture as an RGBA PNG (its alpha becomes the
// mask) and the cell table.
std::vector<uint8_t> EncodeQng(const Canvas& canvas, const std::vector<Frame>& frames);

struct Output {
  std::string folder;
  std::string groupTable;
  bool ok = true;

  void Write(const std::string& name, const std::vector<uint8_t>& bytes);
  void Group(const std::string& picture, int group, const std::string& use) {
    groupTable += picture + " " + std::to_string(group) + " " + use + "\n";
  }
};
