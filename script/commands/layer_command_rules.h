#pragma once

// What the layer and sprite commands share: where their layers are, when the screen is
// brought up to date, which kind and visibility a load gives, how motions and the other
// animations are set up from their arguments, and the waits on them.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "graphics/graphic_layer_list.h"
#include "graphics/layer_animation.h"
#include "script/script_engine.h"

// The running scenario's layers: the engine's list, else the game window's.
classGraphicLayerList* SceneLayers(const ScriptEngine& engine);
// Null when there is no list or no such layer.
classGraphicLayer* FindSceneLayer(const ScriptEngine& engine, int32_t number);

// Redraw rule: the game window's screen is updated at once unless skipping with
// SkipDrawSmooth 1, when the next frame shows the change.
bool RedrawsAtOnce(const ScriptEngine& engine);
void RedrawAfterChange(const ScriptEngine& engine);

// Frame wait rule: every stored effect quality but 0 waits for the next frame (-1
// still waits).
bool WaitsForFrame(int32_t storedQuality);
void WaitFrameUnlessQualityZero();
void WaitNextFrame();

// Attribute rule: a layer listed in SpriteWithoutGraphicAttribute draws its sprites
// without its transparency; the flag is never cleared here.
void ApplySpriteAttribute(classGraphicLayer& layer);

enum class LoadVariant { Plain, Additive, Subtractive };

struct LoadForm {
  LoadVariant variant = LoadVariant::Plain;
  bool hide = false;
};

// Visibility after a load: untouched, hidden or shown.
enum class LoadVisibility { Untouched, Hidden, Shown };

struct LoadOutcome {
  SurfaceKind kind;
  LoadVisibility visibility;
  bool operator==(const LoadOutcome&) const = default;
};

// Whether a form with that many arguments (layer and file included) loads a picture.
bool LoadsPicture(uint32_t count);
// The visibility that a load of that form and argument count leaves, whatever it loads.
LoadVisibility VisibilityAfterLoad(LoadForm form, uint32_t count);
// The kind and visibility that a load of that form and argument count leaves, given the
// kind the picture loaded as and whether the alpha file name was empty.
LoadOutcome LoadKindRule(LoadForm form, uint32_t count, SurfaceKind loaded, bool alphaNameEmpty);

// Motion set-up of GraphicScroll (wrap false) and GraphicScrollLoop (wrap true) from the
// arguments after the layer number, for a layer at (x, y).
struct MotionSetup {
  enum class Action {
    None,    // the command changes nothing
    Start,   // motion is set
    Finish,  // the duration was 0 or less: the motion ends at once towards direction
  };
  Action action = Action::None;
  ScrollMotion motion;
  double directionX = 0;
  double directionY = 0;
};
MotionSetup SetUpMotion(double x, double y, std::span<const int32_t> arguments, bool wrap);

// The layers' awaited states of the two waits.
bool InOneShotMotion(const classGraphicLayer& layer);
bool Fading(const classGraphicLayer& layer);

// Polls every 100 ms while some listed layer is in the awaited state, ending early on a
// request flag and, in a frame of skip mode 2, while skipping. Then, unless in skip mode
// 2, the decide, left and right presses are marked as seen.
void WaitWhileLayers(const ScriptEngine& engine, std::span<const int32_t> numbers,
                     const std::function<bool(const classGraphicLayer&)>& awaited);

// Saturating coordinates of the copy commands' dirty rectangles.
int32_t SaturatingAdd(int32_t a, int32_t b);
