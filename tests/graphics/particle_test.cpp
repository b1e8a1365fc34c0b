/*
 * Tests the particle effect through its global state. It covers spawn counts from
 * ParticleCountdown and ParticleInterval, spawning into the layers EffectLayerTable names by
 * depth, where snow and blossoms start and how fast they move, and the wind. It also covers moves
 * and the rectangles they dirty, removal past the area's bottom, movement at lower effect quality,
 * a new scene and the save record. The Particles fixture sets that state and installs ScriptedDraw
 * as the generator, so a test decides each draw by filling scriptedDraws. Its destructor resets
 * the state and the table and restores the saved quality, because these globals outlive each test.
 */
#include "graphics/particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphic_layer_list.h"
#include "graphics/window.h"
#include "particle_picture.h"
#include "platform/core/crt.h"
#include "platform/ui/message_box.h"
#include "shell/system_data.h"
#include "support/temp_dir.h"

namespace quon_test {
namespace {

std::vector<int32_t> Sides(const platform::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The generator's values in turn, then 0 for ever.
std::deque<int> scriptedDraws;
int ScriptedDraw() {
  // Once the script runs out every draw is 0, so tests that script nothing get fixed positions.
  if (scriptedDraws.empty()) return 0;
  const int value = scriptedDraws.front();
  scriptedDraws.pop_front();
  return value;
}

// A list of its own ticked as the frame thread does it, the three-group picture as the
// particle picture, snow over a 64 x 48 area spawning every 100 ms at effect quality 2,
// and the scripted generator.
class Particles : public testing::Test {
 protected:
  Particles() {
    const std::string qng = ParticleQng();
    EXPECT_TRUE(ParticleImage.Decode(reinterpret_cast<const uint8_t*>(qng.data()), qng.size()));
    theSystemData.TransitionMode = 2;
    ParticleMode = kParticlesSnow;
    ParticleArea = {0, 0, 64, 48};
    ParticleInterval = 100;
    ParticleCountdown = 0;
    ParticleWind = 0;
    SetParticleDrawForTest(ScriptedDraw);
  }
  ~Particles() override {
    ResetParticleState();
    std::ranges::fill(EffectLayerTable, -1);
    SetParticleDrawForTest(nullptr);
    scriptedDraws.clear();
    theSystemData.TransitionMode = savedQuality_;
  }

  // A layer whose number stands in entry depth.
  classGraphicLayer* ParticleLayer(int32_t number, int32_t depth) {
    classGraphicLayer* layer = list_.CreateLayer(number);
    EffectLayerTable[depth] = number;
    return layer;
  }
  // A falling particle of cell group 2 placed by hand.
  classSprite* AddParticle(classGraphicLayer& layer, int32_t x, double posY, double velocityY) {
    auto sprite = std::make_unique<classSprite>();
    // Group 2 of the particle picture is a 4 x 4 cell.
    EXPECT_TRUE(sprite->SetCell(&ParticleImage, 2, x, static_cast<int32_t>(posY), 0, 1));
    sprite->PosX = x;
    sprite->PosY = posY;
    sprite->VelocityY = velocityY;
    return layer.AddSprite(std::move(sprite));
  }
  std::vector<classSprite*> SpritesOf(const classGraphicLayer& layer) const {
    // Only the first SpriteCount entries hold live sprites.
    return {layer.Sprites.begin(), layer.Sprites.begin() + layer.SpriteCount};
  }

  const int32_t savedQuality_ = theSystemData.TransitionMode;
  classGraphicLayerList list_;
};

TEST_F(Particles, EachParticleLayerGetsTheWholeSpawnCountOfATick) {
  classGraphicLayer* nearLayer = ParticleLayer(5, 0);
  classGraphicLayer* farLayer = ParticleLayer(6, 1);
  // A script's layer -1 is not the unused entries' -1.
  classGraphicLayer* minusOne = list_.CreateLayer(-1);
  classGraphicLayer* plain = list_.CreateLayer(7);
  minusOne->SetVisible(1);
  // A bottom this far down keeps every flake inside the area, so none is removed between ticks.
  ParticleArea.bottom = 100000;
  // The counts fit a countdown that each tick lowers by the elapsed time and raises by the
  // interval once per spawn until it is above 0. From 0, 250 ms gives -250, -150, -50 and 50, so
  // three spawns. Then 50 - 250 = -200 gives three more and ends at 100. Then 100 - 250 = -150
  // gives two and ends at the 50 checked below.
  for (const int32_t expected : {3, 6, 8}) {
    list_.TickLayers(250);
    EXPECT_EQ(nearLayer->SpriteCount, expected);
    EXPECT_EQ(farLayer->SpriteCount, expected);
  }
  EXPECT_EQ(minusOne->SpriteCount, 0);
  EXPECT_EQ(plain->SpriteCount, 0);
  // Spawning shows the particle layer.
  EXPECT_EQ(nearLayer->Visible, 1);
  EXPECT_EQ(ParticleCountdown, 50);
}

// Bad intervals and long gaps end: an interval below 1 counts as 1, and a tick spawns at
// most 1000.
TEST_F(Particles, SpawnCountsEndWhateverTheIntervalOrGap) {
  // After 2^32 - 1 ms at 100 ms the countdown is 5, as if every spawn had happened: the time is 95
  // past a multiple of 100, so 100 - 95 remain, though only kMaxSpawnsPerTick are spawned. An
  // interval of 0 or -5 spawns every millisecond, 251 in 250 ms with 1 left.
  struct Case {
    int32_t mode;
    int32_t interval;
    uint32_t elapsed;
    int32_t spawns;
    int32_t countdownAfter;
  } cases[] = {
      {kParticlesSnow, 100, 250, 3, 50},
      {kParticlesSnow, 0, 250, 251, 1},
      {kParticlesCherry, -5, 250, 251, 1},
      {kParticlesSnow, std::numeric_limits<int32_t>::max(), 250, 1, std::numeric_limits<int32_t>::max() - 250},
      {kParticlesSnow, 100, std::numeric_limits<uint32_t>::max(), kMaxSpawnsPerTick, 5},
      {kParticlesSnow, 100, 0, 0, 0},
      {kParticlesOff, 100, 250, 0, 0},
  };
  for (const Case& c : cases) {
    ParticleMode = c.mode;
    ParticleInterval = c.interval;
    ParticleCountdown = 0;
    EXPECT_EQ(ParticleSpawnCount(c.elapsed), c.spawns) << c.interval << " " << c.elapsed;
    EXPECT_EQ(ParticleCountdown, c.countdownAfter) << c.interval << " " << c.elapsed;
  }
}

TEST_F(Particles, AFullLayerStopsSpawningWithoutABox) {
  const platform::MessageBoxRecorder boxes;
  classGraphicLayer* layer = ParticleLayer(5, 0);
  ParticleArea.bottom = 100000;
  // A 1 ms interval asks for thousands of spawns a tick. The layer must stop at
  // kMaxSpritesPerLayer, and the second tick must add none and show no message box.
  ParticleInterval = 1;
  list_.TickLayers(5000);
  EXPECT_EQ(layer->SpriteCount, kMaxSpritesPerLayer);
  list_.TickLayers(5000);
  EXPECT_EQ(layer->SpriteCount, kMaxSpritesPerLayer);
  EXPECT_TRUE(boxes.Boxes().empty());
}

// One flake of depth 0 falls at 0.05 px/ms, so 20 ms ticks move it a pixel each; at
// lower quality it moves every second or third tick by the time of the ticks it sat out.
TEST_F(Particles, LowerQualityMovesLessOftenByTheTimeSkipped) {
  // Qualities 2 and 7 move every tick, 1 every second tick, and 0 and -1 every third. A move
  // covers all the skipped time, so quality 0 jumps from -1 to 2 on the fourth tick: 60 ms at 0.05
  // px/ms is 3 px. The flake spawns at -2, the height of cell group 0, and the first tick moves it
  // to -1.
  struct Case {
    int32_t quality;
    std::vector<int32_t> y;
  } cases[] = {
      {2, {-1, 0, 1, 2, 3, 4, 5}},    {7, {-1, 0, 1, 2, 3, 4, 5}},    {1, {-1, -1, 1, 1, 3, 3, 5}},
      {0, {-1, -1, -1, 2, 2, 2, 5}},  {-1, {-1, -1, -1, 2, 2, 2, 5}},
  };
  // The largest interval lets the first tick spawn exactly one flake and no later tick spawn
  // another.
  ParticleInterval = std::numeric_limits<int32_t>::max();
  for (const Case& c : cases) {
    classGraphicLayerList list;
    classGraphicLayer* layer = list.CreateLayer(5);
    EffectLayerTable[0] = 5;
    ParticleCountdown = 0;
    theSystemData.TransitionMode = c.quality;
    std::vector<int32_t> ys;
    for (size_t tick = 0; tick < c.y.size(); ++tick) {
      list.TickLayers(20);
      ASSERT_EQ(layer->SpriteCount, 1);
      ys.push_back(layer->Sprites[0]->Y);
    }
    EXPECT_EQ(ys, c.y) << "quality " << c.quality;
  }
}

// Snow takes two draws a flake: the start x, then the drift.
TEST_F(Particles, SnowflakesStartAboveTheAreaAndDriftByDepth) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    platform::Rect area;
    int32_t depth;
    std::vector<int> draws;
    int32_t x;
    double velocityX;
    double velocityY;
  } cases[] = {
      {{10, 0, 110, 48}, 0, {250, 7}, 60, 0.05 * 0.5 / 2, 0.05},
      {{10, 0, 110, 48}, 1, {99, 13}, 109, 0.025 * 0.5 / -2, 0.025},
      {{10, 0, 110, 48}, 2, {3, 25}, 13, 0, 0.05 / 3},
      {{40, 0, 40, 48}, 1, {1}, 40, 0.025 * 0.5 / -4, 0.025},
      {{100, 0, 50, 48}, 0, {9}, 100, 0.05 * 0.5 / 4, 0.05},
      {{kMin, 0, kMax, kMax}, 0, {32767, 6}, kMin + 32767, 0.05 * 0.5 / 1, 0.05},
  };
  // The first draw is placed over the area's width: 250 over the area from 10 to 110 gives 60, 99
  // gives 109, and 3 gives 13. An area of zero or negative width takes no draw for x and starts at
  // its left. The expected drift is the fall speed times 0.5 over a divisor picked by the second
  // draw. The area spanning all of int32 has a width int32 cannot hold, yet it still gives left +
  // 32767.
  for (const Case& c : cases) {
    classGraphicLayerList list;
    classGraphicLayer* layer = list.CreateLayer(5);
    std::ranges::fill(EffectLayerTable, -1);
    EffectLayerTable[c.depth] = 5;
    ParticleArea = c.area;
    scriptedDraws.assign(c.draws.begin(), c.draws.end());
    SpawnParticles(*layer, 1);
    ASSERT_EQ(layer->SpriteCount, 1);
    const classSprite& flake = *layer->Sprites[0];
    // Every scripted draw must be used, so a flake takes exactly as many draws as the case lists.
    EXPECT_TRUE(scriptedDraws.empty()) << c.x;
    EXPECT_EQ(flake.X, c.x);
    // The flake starts a cell height above the area's top, which is 0 in every case.
    EXPECT_EQ(flake.Y, -kParticleCellHeight[c.depth]) << c.x;
    EXPECT_DOUBLE_EQ(flake.VelocityX, c.velocityX) << c.x;
    EXPECT_DOUBLE_EQ(flake.VelocityY, c.velocityY) << c.x;
    EXPECT_EQ(flake.PosX, flake.X);
    EXPECT_EQ(flake.PosY, flake.Y);
    EXPECT_EQ(flake.Visible, 1);
  }
}

TEST_F(Particles, BlossomsStartAboveAWindowThreeWideAndFall) {
  // The real generator, seeded with 7, gives spread-out positions instead of scripted ones.
  SetParticleDrawForTest(nullptr);
  platform::srand(7);
  ParticleMode = kParticlesCherry;
  bool anyDrift = false;
  for (int32_t depth = 0; depth < 3; ++depth) {
    classGraphicLayerList list;
    classGraphicLayer* layer = list.CreateLayer(5);
    std::ranges::fill(EffectLayerTable, -1);
    EffectLayerTable[depth] = 5;
    int32_t leftmost = 0;
    int32_t rightmost = 0;
    for (int spawn = 0; spawn < 300; ++spawn) {
      SpawnParticles(*layer, 1);
      EXPECT_GE(ParticleWind, -5);
      EXPECT_LE(ParticleWind, 5);
      ASSERT_EQ(layer->SpriteCount, spawn + 1);
      const classSprite& blossom = *layer->Sprites[spawn];
      leftmost = std::min(leftmost, blossom.X);
      rightmost = std::max(rightmost, blossom.X);
      // With the fixture's 64-wide area, x stays within one width to either side of it, the window
      // three wide of the name.
      EXPECT_GE(blossom.X, -64);
      EXPECT_LE(blossom.X, 128);
      EXPECT_LE(blossom.Y, -kParticleCellHeight[depth]);
      // Y lies between one cell height and the area's height of 48 plus that cell height above the
      // top.
      EXPECT_GE(blossom.Y, -48 - kParticleCellHeight[depth]);
      EXPECT_GE(blossom.VelocityX, -0.05);
      EXPECT_LE(blossom.VelocityX, 0.1);
      // For example, depth 0 falls at 0.8 / 3 px/ms.
      EXPECT_DOUBLE_EQ(blossom.VelocityY, 0.8 / (depth + 3));
      anyDrift |= blossom.VelocityX != 0;
    }
    // Over 300 spawns, x must reach past -32 and past 96, well into the outer thirds of the
    // window.
    EXPECT_LT(leftmost, -32);
    EXPECT_GT(rightmost, 96);
  }
  EXPECT_TRUE(anyDrift);
}

// Each RandomRange takes two draws (high, low) for its remainder. The layer's depth has
// no cell group, so only the wind draws.
TEST_F(Particles, TheWindWalksAndRestartsWithinFive) {
  struct Case {
    int32_t wind;
    std::vector<int> draws;
    int32_t after;
  } cases[] = {
      {3, {0, 100, 0, 7}, 3},               // no gust, no restart
      {3, {0, 10, 0, 3, 0, 9}, 5},          // a gust of +2 within the bounds
      {5, {0, 0, 0, 3, 0, 1}, 1},           // a gust to 7 restarts at +1
      {-5, {0, 10, 0, 0, 0, 0}, -1},        // a gust to -6 restarts at -1
      {3, {0, 100, 0, 0, 0, 1}, 1},         // the one-in-501 restart
  };
  ParticleMode = kParticlesCherry;
  // EffectLayerTable[5] names layer 5, yet the spawns add nothing, so SpriteCount is still 0 at
  // the end.
  classGraphicLayer* layer = ParticleLayer(5, 5);
  for (const Case& c : cases) {
    ParticleWind = c.wind;
    scriptedDraws.assign(c.draws.begin(), c.draws.end());
    SpawnParticles(*layer, 1);
    EXPECT_EQ(ParticleWind, c.after) << c.wind;
    // All draws must be used, so each case fixes how many draws a wind step takes.
    EXPECT_TRUE(scriptedDraws.empty()) << c.wind;
  }
  EXPECT_EQ(layer->SpriteCount, 0);
}

// Blossoms turn with the wind as they fall: a wind of 5 adds 0.001 px/ms each move.
TEST_F(Particles, BlossomsTakeTheWindIntoTheirDrift) {
  ParticleMode = kParticlesCherry;
  ParticleWind = 5;
  classGraphicLayer* layer = list_.CreateLayer(5);
  layer->SetVisible(1);
  classSprite* blossom = AddParticle(*layer, 0, 0, 0.1);
  // The position moves before the wind changes the velocity: PosX gets 0 × 10 + 0.001 × 10 + 0.002
  // × 10 = 0.03 while VelocityX reaches 0.003.
  for (int tick = 0; tick < 3; ++tick) MoveParticle(*blossom, 10);
  EXPECT_DOUBLE_EQ(blossom->VelocityX, 0.003);
  EXPECT_DOUBLE_EQ(blossom->PosX, 0.03);
}

TEST_F(Particles, NeighboursCrossingTheBottomInOneTickBothGo) {
  ParticleMode = kParticlesOff;
  // With the mode off nothing spawns, so only the hand-placed particles move.
  ParticleArea.bottom = 10;
  classGraphicLayer* layer = list_.CreateLayer(5);
  layer->SetVisible(1);
  // This particle and the next are neighbours in the sprite list and already past the bottom of
  // 10; both must go in the same tick.
  AddParticle(*layer, 0, 10.5, 0.05);
  AddParticle(*layer, 4, 10.5, 0.05);
  classSprite* staying = AddParticle(*layer, 8, 0, 0.05);
  AddParticle(*layer, 12, 10.5, 0.05);
  EXPECT_TRUE(list_.TickLayers(20));
  EXPECT_EQ(SpritesOf(*layer), std::vector<classSprite*>{staying});
  // 0.05 px/ms for 20 ms is one pixel.
  EXPECT_EQ(staying->Y, 1);
  // Still falling after the effect stopped, until it too is past the bottom.
  for (int tick = 0; tick < 10; ++tick) list_.TickLayers(20);
  EXPECT_EQ(layer->SpriteCount, 0);
}

// The old and the new rectangle of the 4 x 4 cell are dirty, offset by the layer;
// particles keep the raw time whatever the time scale.
TEST_F(Particles, AMoveDirtiesBothRectanglesAtAnyTimeScale) {
  ParticleMode = kParticlesOff;
  ParticleArea.bottom = 1000;
  classGraphicLayer* layer = list_.CreateLayer(5);
  layer->X = 3;
  layer->Y = 2;
  layer->SetVisible(1);
  // The old rectangle, 20 to 24 by 30 to 34, and the new one, 20 to 24 by 35 to 39, are joined and
  // moved by the layer's (3, 2), giving 23, 32, 27 and 41. The same result at time scale 4 shows
  // particles ignore TimeScale.
  for (const double scale : {1.0, 4.0}) {
    list_.TimeScale = scale;
    classSprite* particle = AddParticle(*layer, 20, 30, 0.25);
    list_.ClearDirty();
    EXPECT_TRUE(list_.TickLayers(20)) << scale;
    // 0.25 px/ms for 20 ms is 5 px, so the particle goes from 30 to 35.
    EXPECT_EQ(particle->Y, 35) << scale;
    EXPECT_EQ(Sides(list_.Dirty()), (std::vector<int32_t>{23, 32, 27, 41})) << scale;
    list_.ClearDirty();
    // 1 ms moves the particle 0.25 px, so Y stays 35.
    EXPECT_FALSE(list_.TickLayers(1)) << "a fraction of a pixel makes nothing dirty";
    EXPECT_EQ(Sides(list_.Dirty()), (std::vector<int32_t>{0, 0, 0, 0}));
    layer->DeleteAllSprites();
  }
}

// A picture without that cell group, or no picture at all, adds nothing.
TEST_F(Particles, NoCellNoParticle) {
  struct Case {
    bool picture;
    int32_t depth;
    int32_t count;
  } cases[] = {{true, 0, 3}, {true, 2, 3}, {true, 3, 0}, {false, 0, 0}};
  // 250 ms at a 100 ms interval gives 3, and depth 3 has no group in the three-group picture. The
  // case without a picture comes last because the release is not undone in the loop.
  for (const Case& c : cases) {
    if (!c.picture) ParticleImage.Release();
    classGraphicLayerList list;
    classGraphicLayer* layer = list.CreateLayer(5);
    std::ranges::fill(EffectLayerTable, -1);
    EffectLayerTable[c.depth] = 5;
    ParticleCountdown = 0;
    list.TickLayers(250);
    EXPECT_EQ(layer->SpriteCount, c.count) << c.depth << " " << c.picture;
  }
}

TEST_F(Particles, ShowingTheLayerDirtiesTheScreenOnceNotAtEverySpawn) {
  classGraphicLayer* layer = ParticleLayer(5, 0);
  ParticleArea = {0, 0, 8, 1000};
  list_.ClearDirty();
  // The first tick spawns two flakes and shows the layer, which dirties out to the whole screen's
  // right edge.
  list_.TickLayers(100);
  EXPECT_EQ(list_.Dirty().right, kWholeScreen.right) << "shown";
  list_.ClearDirty();
  // The next spawn takes x 2 from the first draw and its drift from 5.
  scriptedDraws.assign({2, 5});
  list_.TickLayers(100);
  ASSERT_EQ(layer->SpriteCount, 3);
  // The new flake at (2, -2) and the first ones' moves: nothing more.
  const platform::Rect dirty = list_.Dirty();
  EXPECT_LT(dirty.right - dirty.left, 20);
  EXPECT_LT(dirty.bottom - dirty.top, 20);
}

// Each run of the scenario starts without particles: the effect off, its picture gone,
// the particle layers deleted.
TEST_F(Particles, ANewSceneStartsWithoutParticles) {
  classWindow window;
  EffectLayerTable[0] = 20;
  ASSERT_EQ(ParticleMode, kParticlesSnow);
  ASSERT_NE(ParticleImage.imagePixels, nullptr);
  // StartSceneOn on a fresh window must turn the effect off, release the picture and clear the
  // table.
  StartSceneOn(window);
  EXPECT_EQ(ParticleMode, kParticlesOff);
  EXPECT_EQ(ParticleImage.imagePixels, nullptr);
  EXPECT_EQ(ParticleImage.cellTable.groupCount, 0);
  EXPECT_EQ(EffectLayerTable[0], -1);
}

class ParticleSave : public Particles {
 protected:
  TempDir folder_;
};

TEST_F(ParticleSave, TheRecordComesBackIntoAChangedEngine) {
  folder_.Write("snow.qng", ParticleQng());
  // The picture's file name is kept so the save record can name it.
  ReplaceParticleImage("snow.qng");
  ParticleArea = {1, 2, 300, 400};
  ParticleMode = kParticlesSnow;
  ParticleInterval = 70;
  ParticleCountdown = 33;
  std::ranges::fill(EffectLayerTable, -1);
  EffectLayerTable[0] = 20;
  EffectLayerTable[1] = 21;
  const ParticleSaveRecord saved = ParticleStateForSave();
  EXPECT_EQ(saved.imageName, "snow.qng");

  // Every field is changed before the restore, so each check below shows restored state, not
  // leftover state.
  ResetParticleState();
  ParticleArea = {0, 0, 1, 1};
  ParticleInterval = 5;
  ParticleCountdown = 0;
  std::ranges::fill(EffectLayerTable, 3);
  RestoreParticleState(saved);

  const ParticleSaveRecord restored = ParticleStateForSave();
  EXPECT_EQ(restored.imageName, "snow.qng");
  EXPECT_EQ(Sides(restored.area), (std::vector<int32_t>{1, 2, 300, 400}));
  EXPECT_EQ(restored.mode, kParticlesSnow);
  EXPECT_EQ(restored.interval, 70);
  EXPECT_EQ(restored.countdown, 33);
  EXPECT_TRUE(std::ranges::equal(restored.layers, saved.layers));
  // Restoring the name loads the picture again, with its three cell groups.
  EXPECT_EQ(ParticleImage.cellTable.groupCount, 3);
  EXPECT_NE(ParticleImage.imagePixels, nullptr);
}

TEST_F(ParticleSave, DamagedRecordsAreTamed) {
  struct Case {
    int32_t mode;
    int32_t interval;
    int32_t modeAfter;
    int32_t intervalAfter;
  } cases[] = {{3, 0, kParticlesOff, 1}, {-1, -5, kParticlesOff, 1}, {kParticlesCherry, 10, kParticlesCherry, 10}};
  // A mode outside the known ones becomes off and an interval below 1 becomes 1, while a valid
  // cherry record is kept as it is.
  for (const Case& c : cases) {
    ParticleSaveRecord record;
    record.mode = c.mode;
    record.interval = c.interval;
    RestoreParticleState(record);
    EXPECT_EQ(ParticleMode, c.modeAfter) << c.mode;
    EXPECT_EQ(ParticleInterval, c.intervalAfter) << c.mode;
  }
}

TEST_F(ParticleSave, AMissingPictureLogsItsLineAndGivesNoParticles) {
  ParticleSaveRecord record;
  record.imageName = "gone.qng";
  record.mode = kParticlesSnow;
  record.interval = 10;
  record.area = {0, 0, 64, 48};
  record.layers[0] = 5;
  classGraphicLayer* layer = list_.CreateLayer(5);
  // The missing file writes one line to error.log in the folder. After that the effect adds
  // nothing to layer 5, and the saved name is empty.
  RestoreParticleState(record);
  EXPECT_EQ(folder_.Read("error.log"), "Graphic Access Error[gone.qng]\n");
  list_.TickLayers(100);
  EXPECT_EQ(layer->SpriteCount, 0);
  EXPECT_EQ(ParticleStateForSave().imageName, "");
}

}  // namespace
}  // namespace quon_test
