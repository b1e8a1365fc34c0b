/*
 * Tests classGraphicLayerList: layers kept in number order in a doubly linked list, lookup and
 * deletion, the per-layer sprite table with its limit and holes, the dirty rectangle, deletion
 * notices to watchers, layer defaults and back buffers, and colour effects on a loaded picture.
 * Fixtures load pictures from a temporary folder and reset archive state around each test.
 */
#include "graphics/graphic_layer_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "shell/archive.h"
#include "support/picture_writer.h"
#include "support/temp_dir.h"
#include "surface_helpers.h"

namespace {

// Walks the list forward and backward; both orders must agree, so a broken Prev or Next link fails
// the test.
std::vector<int32_t> Numbers(const classGraphicLayerList& list) {
  std::vector<int32_t> numbers;
  for (const classGraphicLayer* layer = list.First; layer != nullptr; layer = layer->Next) {
    numbers.push_back(layer->Number);
  }
  std::vector<int32_t> backwards;
  for (const classGraphicLayer* layer = list.Last; layer != nullptr; layer = layer->Prev) {
    backwards.insert(backwards.begin(), layer->Number);
  }
  EXPECT_EQ(numbers, backwards);
  return numbers;
}

std::unique_ptr<classSprite> VisibleSprite(classSurface* source, int32_t x = 0, int32_t y = 0) {
  auto sprite = std::make_unique<classSprite>();
  sprite->Source = source;
  sprite->X = x;
  sprite->Y = y;
  sprite->Width = 2;
  sprite->Height = 2;
  sprite->Visible = 1;
  return sprite;
}

TEST(LayerList, OrderFindAndDelete) {
  classGraphicLayerList list;
  classGraphicLayer* firstFive = list.CreateLayer(5);
  list.CreateLayer(3);
  // An equal number goes after those already present; FindLayer returns the first, and DeleteLayer
  // removes that first one.
  classGraphicLayer* secondFive = list.CreateLayer(5);
  list.CreateLayer(-2);
  list.CreateLayer(INT32_MIN);
  list.CreateLayer(INT32_MAX);
  EXPECT_EQ(Numbers(list), (std::vector<int32_t>{INT32_MIN, -2, 3, 5, 5, INT32_MAX}));
  EXPECT_EQ(list.FindLayer(5), firstFive);
  EXPECT_EQ(list.FindLayer(4), nullptr);
  list.DeleteLayer(5);
  EXPECT_EQ(list.FindLayer(5), secondFive);
  EXPECT_TRUE(list.DeleteLayer(4));
  EXPECT_EQ(Numbers(list), (std::vector<int32_t>{INT32_MIN, -2, 3, 5, INT32_MAX}));
}

TEST(LayerList, SpriteLimitAndHoles) {
  std::vector<platform::MessageBoxRequest> boxes;
  platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& box) {
    boxes.push_back(box);
    return platform::IDOK;
  });
  classGraphicLayerList list;
  classGraphicLayer* layer = list.CreateLayer(7);
  classSurface picture;
  for (int i = 0; i < kMaxSpritesPerLayer - 1; ++i) ASSERT_NE(layer->AddSprite(VisibleSprite(&picture)), nullptr);
  EXPECT_FALSE(layer->IsSpriteListFull());
  layer->AddSprite(VisibleSprite(&picture))->ChoiceLevel = 2;
  EXPECT_TRUE(layer->IsSpriteListFull());
  // One add past kMaxSpritesPerLayer returns nullptr and shows a single box naming the layer.
  EXPECT_EQ(layer->AddSprite(VisibleSprite(&picture)), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Sprite Out of Limit\n\nGraphicLayerNumber[7]");
  EXPECT_EQ(boxes[0].caption, "Sprite Error");
  EXPECT_EQ(boxes[0].flags, platform::MB_ICONHAND);

  layer->Sprites[3]->ChoiceLevel = 1;
  // Deletes sprites at choice level 1 and above, both the one at 3 and the last one, leaving holes
  // while SpriteCount stays unchanged.
  list.DeleteSpritesFrom(1);
  EXPECT_EQ(layer->SpriteCount, kMaxSpritesPerLayer) << "holes stay until the next add";
  EXPECT_EQ(layer->Sprites[3], nullptr);
  classSprite* added = layer->AddSprite(VisibleSprite(&picture));
  ASSERT_NE(added, nullptr);
  // The add packs the two holes away (count max-2) and appends at index max-2, so the count
  // becomes max-1.
  EXPECT_EQ(layer->SpriteCount, kMaxSpritesPerLayer - 1);
  EXPECT_EQ(layer->Sprites[kMaxSpritesPerLayer - 2], added);
  EXPECT_TRUE(layer->HasSprite(added));
  std::unique_ptr<classSprite> detached = layer->DetachSprite(added);
  EXPECT_EQ(detached.get(), added);
  EXPECT_FALSE(layer->HasSprite(added));
  // The sprite now belongs to the caller, so detaching it again finds nothing.
  EXPECT_EQ(layer->DetachSprite(added), nullptr);
}

TEST(LayerList, DirtyRectangle) {
  struct Case {
    std::vector<platform::Rect> added;
    platform::Rect dirty;
  };
  // The result is the union of added rectangles; ones with zero width or right before left are
  // ignored, and a single empty one leaves all zeros.
  const std::vector<Case> cases = {
      {{{1, 2, 3, 4}}, {1, 2, 3, 4}},
      {{{1, 2, 3, 4}, {5, 0, 6, 1}}, {1, 0, 6, 4}},
      {{{1, 2, 3, 4}, {9, 9, 9, 20}, {9, 9, 5, 20}}, {1, 2, 3, 4}},
      {{{3, 3, 3, 3}}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    classGraphicLayerList list;
    for (const platform::Rect& r : c.added) list.AddDirtyRect(r);
    const platform::Rect d = list.Dirty();
    EXPECT_EQ((std::vector<int32_t>{d.left, d.top, d.right, d.bottom}),
              (std::vector<int32_t>{c.dirty.left, c.dirty.top, c.dirty.right, c.dirty.bottom}));
  }
  classGraphicLayerList list;
  classGraphicLayer* layer = list.CreateLayer(0);
  layer->X = -0.5;
  layer->Y = 1.9;
  classSurface picture;
  layer->AddSprite(VisibleSprite(&picture, 2, 2));
  const platform::Rect d = list.Dirty();
  // The layer position is truncated toward zero, to (0, 1), so the 2×2 sprite at (2, 2) covers
  // 2..4 and 3..5.
  EXPECT_EQ((std::vector<int32_t>{d.left, d.top, d.right, d.bottom}), (std::vector<int32_t>{2, 3, 4, 5}));
}

// Records the notices of the list it watches.
class RecordingWatcher : public SceneWatcher {
 public:
  void LayerDeleted(classGraphicLayer& layer) override { layers.push_back(layer.Number); }
  void SpriteDeleted(classSprite& sprite) override { sprites.push_back(&sprite); }
  void ListDeleted(classGraphicLayerList&) override { listGone = true; }

  std::vector<int32_t> layers;
  std::vector<classSprite*> sprites;
  bool listGone = false;
};

// Deleting layer 20 clears the Source of every sprite that showed its picture, whatever the
// sprite's kind, and reports the layer and its one sprite.
TEST(LayerDeletion, SourcesClearedAndWatchersTold) {
  RecordingWatcher watcher;
  classSprite* onDeleted = nullptr;
  {
    classGraphicLayerList list;
    list.AddWatcher(&watcher);
    classGraphicLayer* shown = list.CreateLayer(20);
    quon_test::Paint(shown->Image, 4, 4, std::vector<uint32_t>(16, 1));
    classGraphicLayer* viewer = list.CreateLayer(30);
    classSprite* view = viewer->AddSprite(VisibleSprite(&shown->Image));
    view->Kind = SpriteLayerView;
    classSprite* cell = viewer->AddSprite(VisibleSprite(&shown->Image));
    classSprite* other = viewer->AddSprite(VisibleSprite(&viewer->Image));
    onDeleted = shown->AddSprite(VisibleSprite(&viewer->Image));
    list.DeleteLayer(20);
    EXPECT_EQ(view->Source, nullptr);
    EXPECT_EQ(cell->Source, nullptr) << "a cell sprite of any kind loses the deleted picture";
    EXPECT_EQ(other->Source, &viewer->Image);
    EXPECT_EQ(watcher.layers, std::vector<int32_t>{20});
    EXPECT_EQ(watcher.sprites, std::vector<classSprite*>{onDeleted});
    viewer->DeleteSprite(cell);
    EXPECT_EQ(watcher.sprites.back(), cell);
    EXPECT_FALSE(watcher.listGone);
  }
  // Destroying the list reports layer 30, its remaining sprites and the list itself, four sprites
  // in all.
  EXPECT_EQ(watcher.layers, (std::vector<int32_t>{20, 30}));
  EXPECT_EQ(watcher.sprites.size(), 4u);
  EXPECT_TRUE(watcher.listGone);
}

TEST(GraphicLayer, Defaults) {
  classGraphicLayerList list;
  const classGraphicLayer* layer = list.CreateLayer(1);
  EXPECT_EQ(layer->Owner, &list);
  EXPECT_EQ(layer->CharColor, 0xFFFFFFu);
  EXPECT_EQ(layer->ShadowColor, 0xFFFFFFFFu);
  EXPECT_EQ(layer->BorderColor, 0xFFFFFFFFu);
  EXPECT_EQ(layer->AddColor, 0xFFFFFFFFu);
  EXPECT_EQ(layer->SubColor, 0xFFFFFFFFu);
  EXPECT_EQ(layer->ScaleX, 1.0);
  EXPECT_EQ(layer->Visible, 0);
  EXPECT_EQ(list.TimeScale, 1.0);
}

TEST(GraphicLayer, BackBuffers) {
  classGraphicLayerList list;
  classGraphicLayer* layer = list.CreateLayer(1);
  EXPECT_FALSE(list.AnyBackBuffer());
  layer->DrawThroughBackBuffer = 1;
  layer->EnsureBackBuffer(4, 4);
  // Making the buffer clears the request flag; FreeBackBuffers then releases every layer's buffer.
  EXPECT_EQ(layer->DrawThroughBackBuffer, 0);
  EXPECT_TRUE(list.AnyBackBuffer());
  list.FreeBackBuffers();
  EXPECT_FALSE(list.AnyBackBuffer());
}

class ColorEffect : public testing::Test {
 protected:
  ColorEffect() {
    ResetArchivesForTest();
    folder_.Write("pic.bmp", quon_test::Bmp24(2, 1, {0x102030, 0x405060}));
    layer_ = list_.CreateLayer(0);
  }
  ~ColorEffect() override { ResetArchivesForTest(); }

  quon_test::TempDir folder_;
  classGraphicLayerList list_;
  classGraphicLayer* layer_ = nullptr;
};

TEST_F(ColorEffect, AddAndSubtractPerChannel) {
  struct Case {
    uint32_t add;
    uint32_t sub;
    uint32_t first;
  };
  // Traced on the first pixel, 0x102030: add 0x010203 gives 0x132231 and subtract 0x200000 gives
  // 0x102010. Adding 0x0000FF saturates 0x10 to 0xFF, and subtracting 0x0000FF after that brings
  // it to 0x00, so the add comes before the subtract. The other two cases leave the pixel
  // unchanged.
  const std::vector<Case> cases = {
      {0x0000FF, 0xFFFFFFFF, 0xFF2030}, {0, 0xFFFFFFFF, 0x102030},      {0xFFFFFFFF, 0, 0x102030},
      {0x010203, 0xFFFFFFFF, 0x132231}, {0xFFFFFFFF, 0x200000, 0x102010}, {0x0000FF, 0x0000FF, 0x002030},
  };
  ASSERT_TRUE(layer_->LoadGraphic("pic.bmp"));
  for (const Case& c : cases) {
    layer_->SubColor = c.sub;
    layer_->SetAddColor(c.add);
    // Set twice with the same result, so for a picture from a file the effect starts again from
    // the file's pixels and does not stack.
    layer_->SetAddColor(c.add);
    EXPECT_EQ(quon_test::At(layer_->Image, 0, 0), c.first) << std::hex << c.add << " " << c.sub;
  }
}

TEST_F(ColorEffect, KindAndMaskKept) {
  ASSERT_TRUE(layer_->LoadGraphic("pic.bmp"));
  layer_->Image.kind = SurfaceColorKey;
  layer_->SetSepia(1);
  // The effect keeps the surface's kind.
  EXPECT_EQ(layer_->Image.kind, SurfaceColorKey);

  classGraphicLayer* drawn = list_.CreateLayer(1);
  quon_test::Paint(drawn->Image, 1, 1, {0x000010});
  quon_test::PaintMask(drawn->Image, {0x808080}, SurfaceAdditive);
  drawn->SetAddColor(0x000001);
  drawn->SetAddColor(0x000001);
  // Without a file the second call adds again to the already changed pixels: 0x00 becomes 0x02,
  // while the kind and the mask are kept.
  EXPECT_EQ(quon_test::At(drawn->Image, 0, 0), 0x020010u) << "a picture without a file takes the effect again";
  EXPECT_EQ(drawn->Image.kind, SurfaceAdditive);
  EXPECT_EQ(quon_test::MaskAt(drawn->Image, 0, 0), 0x808080u);
}

}  // namespace
