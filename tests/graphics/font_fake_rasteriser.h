#pragma once

// A rasteriser whose glyphs are known pixel for pixel, and a fixture that installs it
// with clean font slots and text settings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/font_render.h"
#include "graphics/sprite.h"
#include "shell/system_data.h"

namespace quon_test {

// Every byte is a cell |height| high and |height| / 2 wide (plus extraWidth once per
// text): '#' fills it, '.' is its top-left pixel, 'q' the 4 x 4 square there, ' ' is
// empty and any other byte fills it.
class FakeRasteriser final : public platform::FontRasteriser {
 public:
  platform::TextExtent Measure(const platform::FontRequest& font, std::string_view text) override {
    Note(font);
    const int32_t height = std::abs(font.height);
    return {static_cast<int32_t>(text.size()) * (height / 2) + (text.empty() ? 0 : extraWidth), height};
  }

  void Draw(const platform::FontRequest& font, std::string_view text, const platform::PixelPlane& plane, int32_t x,
            int32_t y, uint32_t color, std::optional<uint32_t> background) override {
    ++draws;
    const platform::TextExtent extent = Measure(font, text);
    const auto plot = [&](int32_t px, int32_t py, uint32_t value) {
      if (px >= 0 && py >= 0 && px < plane.width && py < plane.height) {
        plane.pixels[static_cast<size_t>(plane.height - 1 - py) * plane.width + px] = value;
      }
    };
    if (background) {
      for (int32_t py = y; py < y + extent.cy; ++py) {
        for (int32_t px = x; px < x + extent.cx; ++px) plot(px, py, *background);
      }
    }
    const int32_t cellWidth = extent.cy / 2;
    for (size_t i = 0; i < text.size(); ++i) {
      const int32_t left = x + static_cast<int32_t>(i) * cellWidth;
      const char c = text[i];
      const int32_t w = c == '.' ? 1 : c == 'q' ? 4 : c == ' ' ? 0 : cellWidth;
      const int32_t h = c == '.' ? 1 : c == 'q' ? 4 : c == ' ' ? 0 : extent.cy;
      for (int32_t py = 0; py < h; ++py) {
        for (int32_t px = 0; px < w; ++px) plot(left + px, y + py, color);
      }
    }
  }

  bool Repeatable() const override { return repeatable; }

  int32_t extraWidth = 0;
  // Off, so that what a test changes between renderings is always drawn.
  bool repeatable = false;
  int32_t draws = 0;
  std::vector<platform::FontRequest> requests;
  bool calledWithoutLock = false;

 private:
  void Note(const platform::FontRequest& font) {
    requests.push_back(font);
    if (!FontTableLock.HeldByThisThread()) calledWithoutLock = true;
  }
};

class FontSlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSlots();
    SetFontRasteriser(&fake);
    theSystemData.DefaultFontEffect = 2;
    theSystemData.DefaultTextShadowColor = -1;
    theSystemData.DefaultTextBorderColor = -1;
    theSystemData.FontShadowThickSize = 0;
    theSystemData.FontBorderThickSize = 0;
  }
  void TearDown() override {
    EXPECT_FALSE(fake.calledWithoutLock);
    SetFontRasteriser(nullptr);
    ResetSlots();
  }
  static void ResetSlots() {
    for (classFont& font : FontTable) font = classFont{};
  }

  // A text sprite in slot 0 rendered through the fake.
  void Render(classSprite& sprite, const char* text, int32_t effect, uint32_t color = 0xFF0000,
              uint32_t shadowColor = 0xFFFFFFFF, uint32_t borderColor = 0xFFFFFFFF) {
    sprite.Kind = SpriteText;
    sprite.Color = color;
    sprite.FontEffect = effect;
    sprite.ShadowColor = shadowColor;
    sprite.BorderColor = borderColor;
    FontTable[0].RenderText(sprite, text);
  }

  FakeRasteriser fake;
};

}  // namespace quon_test
