#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/graphic_layer_list.h"
#include "surface_helpers.h"

namespace quon_test {

// The scene of the frame-thread scenarios: an 8 x 8 background, a sprite flipping
// between a white cell for 10 ms and a grey one for 20 ms, and a sepia filter over both.
class FrameScenarioScene {
 public:
  static constexpr int kSide = 8;
  static constexpr uint32_t kWhite = 0xFFFFFF;
  static constexpr uint32_t kMidGrey = 0x808080;
  static constexpr int32_t kSpriteLayer = 1;
  static constexpr int32_t kSepiaLayer = 2;
  // The sprite's 4 x 4 cell stands at (3, 1).
  static constexpr platform::Rect kSpriteRect = {3, 1, 7, 5};

  static uint32_t BackgroundAt(int x, int y) { return Grey(4 * static_cast<uint32_t>(y * kSide + x)); }

  // What the layers compose to, before the filter, with the sprite's cell filled with
  // cellColour.
  static std::vector<uint32_t> Unfiltered(uint32_t cellColour) {
    std::vector<uint32_t> scene;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const bool onSprite =
            x >= kSpriteRect.left && x < kSpriteRect.right && y >= kSpriteRect.top && y < kSpriteRect.bottom;
        scene.push_back(onSprite ? cellColour : BackgroundAt(x, y));
      }
    }
    return scene;
  }

  // The layers, drawing their sprite from sheet; the list must go before the sheet.
  std::unique_ptr<classGraphicLayerList> Build() {
    auto list = std::make_unique<classGraphicLayerList>();
    std::vector<uint32_t> background;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) background.push_back(BackgroundAt(x, y));
    }
    classGraphicLayer* back = list->CreateLayer(0);
    Paint(back->Image, kSide, kSide, background);
    back->Visible = 1;

    std::vector<uint32_t> cells;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) cells.push_back(x < 4 ? kWhite : kMidGrey);
    }
    Paint(sheet, 8, 4, cells);
    CellTable& table = sheet.cellTable;
    table.records = {{0, 0, 4, 4, 10, 0, 0, 0}, {4, 0, 4, 4, 20, 0, 0, 0}};
    table.groupFirstRecord = {0};
    table.groupRecordCount = {2};
    table.groupCount = 1;
    classGraphicLayer* animated = list->CreateLayer(kSpriteLayer);
    animated->Visible = 1;
    auto sprite = std::make_unique<classSprite>();
    EXPECT_TRUE(sprite->SetCell(&sheet, 0, kSpriteRect.left, kSpriteRect.top, 2, 1));
    animated->AddSprite(std::move(sprite));

    classGraphicLayer* sepia = list->CreateLayer(kSepiaLayer);
    Paint(sepia->Image, 1, 1, {0});
    sepia->Image.kind = SurfaceFilterSepia;
    sepia->Visible = 1;

    list->InvalidateAll();
    return list;
  }

  classSurface sheet;
};

}  // namespace quon_test
