#pragma once

#include <cstring>

#include "graphics/font_slot_interface.h"
#include "graphics/sprite.h"

namespace quon_test {

// Text pictures without a font: 12 wide per byte, 24 high, no pixels.
class SizeOnlyRenderer final : public FontSlotRenderer {
 public:
  void RenderCharWithFont(classSprite& sprite) override {
    sprite.Width = sprite.Char[1] != 0 ? 24 : 12;
    sprite.Height = 24;
  }
  void RenderStringWithFont(classSprite& sprite) override {
    sprite.Width = static_cast<int32_t>(std::strlen(sprite.Text.get())) * 12;
    sprite.Height = 24;
  }
};

}  // namespace quon_test
