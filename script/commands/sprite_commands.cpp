#include <algorithm>
#include <memory>
#include <mutex>

#include "graphics/frame_thread.h"
#include "platform/core/clock.h"
#include "script/commands/commands.h"
#include "script/commands/layer_command_rules.h"
#include "shell/system_data.h"

namespace {

constexpr uint32_t kMotionPollMs = 10;

// The first script sprite with that id in array order; text and font sprites never match.
classSprite* FindScriptSprite(classGraphicLayer& layer, int32_t id) {
  const int32_t used = std::clamp(layer.SpriteCount, 0, kMaxSpritesPerLayer);
  for (int32_t i = 0; i < used; ++i) {
    classSprite* sprite = layer.Sprites[i];
    if (sprite != nullptr && sprite->IsScriptSprite == 1 && sprite->ScriptId == id) return sprite;
  }
  return nullptr;
}

// The layer and sprite that the first two arguments name, looked up under ScreenLock,
// which the caller holds; null when either is missing.
classSprite* NamedSprite(const ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayer* layer = FindSceneLayer(engine, arguments.Int(0));
  return layer != nullptr ? FindScriptSprite(*layer, arguments.Int(1)) : nullptr;
}

void DeleteScriptSprite(classGraphicLayer& layer, classSprite& sprite) {
  sprite.Visible = 0;
  layer.DeleteSprite(&sprite);
  layer.Invalidate();
}

void CreateScriptSprite(const ScriptEngine& engine, const CommandArguments& arguments, bool shown) {
  if (arguments.count != 6) return;
  const int32_t id = arguments.Int(1);
  std::lock_guard lock(ScreenLock);
  classGraphicLayer* layer = FindSceneLayer(engine, arguments.Int(0));
  if (layer == nullptr) return;
  if (classSprite* old = FindScriptSprite(*layer, id)) DeleteScriptSprite(*layer, *old);
  classGraphicLayer* source = FindSceneLayer(engine, arguments.Int(4));
  if (source == nullptr) return;
  auto sprite = std::make_unique<classSprite>();
  const int32_t mode = shown ? 2 : 0;
  if (!sprite->SetCell(&source->Image, arguments.Int(5), arguments.Int(2), arguments.Int(3), mode, shown ? 1 : 0)) {
    return;
  }
  sprite->Kind = SpriteLayerView;
  sprite->ScriptId = id;
  sprite->IsScriptSprite = 1;
  classSprite* added = layer->AddSprite(std::move(sprite));
  layer->Invalidate();
  if (added != nullptr && shown) added->Visible = 1;
}

// Applies the change to the named sprite and invalidates its layer.
template <typename Change>
void ChangeScriptSprite(const ScriptEngine& engine, const CommandArguments& arguments, uint32_t count, Change change) {
  if (arguments.count != count) return;
  std::lock_guard lock(ScreenLock);
  if (classSprite* sprite = NamedSprite(engine, arguments)) {
    change(*sprite);
    sprite->Owner->Invalidate();
  }
}

bool PlaysOnceForwards(int32_t mode) { return mode == 4 || mode == 104; }
bool PlaysOnceBackwards(int32_t mode) { return mode == 5 || mode == 105; }
// Modes 2, 3, 6, 7 and those plus 100 loop until a frame record switches them.
bool Loops(int32_t mode) {
  const int32_t base = mode >= 102 && mode <= 107 ? mode - 100 : mode;
  return base == 2 || base == 3 || base == 6 || base == 7;
}

bool PlaysOnce(int32_t mode) { return PlaysOnceForwards(mode) || PlaysOnceBackwards(mode); }

// A loop ends only through a frame record that switches it to play-once, or one that
// switches to another group, which may hold such a record.
bool MaySwitchToPlayOnce(const classSprite& sprite) {
  return std::ranges::any_of(sprite.Frames,
                             [](const FrameRecord& r) { return r.kind == 2 || (r.kind == 0 && PlaysOnce(r.mode)); });
}

// The tick steps the frames of shown, unheld sprites on shown layers only; a hidden one
// stands still until a command shows it, and commands wait for this one.
bool FramesAdvance(const classSprite& sprite) {
  return sprite.Visible != 0 && sprite.AnimationHold == 0 && sprite.Owner != nullptr && sprite.Owner->Visible == 1;
}

// Whether the wait on the sprite is over: it is gone or has no source, it has no frame
// to go to or its frames stand still, its play-once animation has ended, or its mode
// will never end one.
bool MotionOver(const classSprite* sprite) {
  if (sprite == nullptr || sprite->Source == nullptr || sprite->FrameCount() < 2) return true;
  if (!FramesAdvance(*sprite)) return true;
  const int32_t mode = sprite->AnimMode;
  if (PlaysOnceForwards(mode)) return sprite->Frame >= sprite->FrameCount() - 1;
  if (PlaysOnceBackwards(mode)) return sprite->Frame <= 0;
  return !(Loops(mode) && MaySwitchToPlayOnce(*sprite));
}

}  // namespace

CommandResult CommandSpriteCreate(ScriptEngine& engine, const CommandArguments& arguments) {
  CreateScriptSprite(engine, arguments, true);
  return nullptr;
}

CommandResult CommandSpriteCreateHide(ScriptEngine& engine, const CommandArguments& arguments) {
  CreateScriptSprite(engine, arguments, false);
  return nullptr;
}

CommandResult CommandSpriteShow(ScriptEngine& engine, const CommandArguments& arguments) {
  ChangeScriptSprite(engine, arguments, 2, [](classSprite& sprite) { sprite.Visible = 1; });
  return nullptr;
}

CommandResult CommandSpriteHide(ScriptEngine& engine, const CommandArguments& arguments) {
  ChangeScriptSprite(engine, arguments, 2, [](classSprite& sprite) { sprite.Visible = 0; });
  return nullptr;
}

CommandResult CommandSpriteMove(ScriptEngine& engine, const CommandArguments& arguments) {
  ChangeScriptSprite(engine, arguments, 4, [&](classSprite& sprite) {
    sprite.X = arguments.Int(2);
    sprite.Y = arguments.Int(3);
  });
  return nullptr;
}

CommandResult CommandSpriteDelete(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 2) return nullptr;
  std::lock_guard lock(ScreenLock);
  if (classSprite* sprite = NamedSprite(engine, arguments)) DeleteScriptSprite(*sprite->Owner, *sprite);
  return nullptr;
}

// The sprite is looked up again at every poll, since another command or the frame
// thread may free it meanwhile.
CommandResult CommandSpriteMotionWait(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 2) return nullptr;
  const auto over = [&] {
    std::lock_guard lock(ScreenLock);
    return MotionOver(NamedSprite(engine, arguments));
  };
  while (!over() && !theSystemData.RequestPending()) platform::Sleep(kMotionPollMs);
  return nullptr;
}
