/*
 * Implements the script commands that drive numbered graphic layers in the engine's scene list:
 * loading pictures, moving, copying, deleting, swapping, showing, and setting fade, scale,
 * rotation, raster and color effects. Most commands find the layer named by the first argument
 * through FirstLayer or LayerOfOnlyForm, and do nothing when the count is wrong or the layer is
 * absent. Layer state that the frame thread also reads is changed while ScreenLock is held. Timed
 * effects store a per-millisecond step computed from the current value, the target and the
 * duration. Several commands end with a redraw or a frame wait.
 */
#include <algorithm>
#include <climits>
#include <mutex>
#include <utility>
#include <vector>

#include "graphics/frame_thread.h"
#include "graphics/saturating_math.h"
#include "graphics/window.h"
#include "script/commands/commands.h"
#include "script/commands/layer_command_rules.h"

namespace {

// The layer named by the first argument; null with fewer arguments or no such layer.
classGraphicLayer* FirstLayer(const ScriptEngine& engine, const CommandArguments& arguments, uint32_t atLeast) {
  // atLeast lets commands with optional trailing arguments share this lookup; a count below it
  // gives null before any layer is searched.
  if (arguments.count < atLeast) return nullptr;
  return FindSceneLayer(engine, arguments.Int(0));
}

// As FirstLayer for a command whose one form has exactly that many arguments.
classGraphicLayer* LayerOfOnlyForm(const ScriptEngine& engine, const CommandArguments& arguments, uint32_t count) {
  // Example: Move needs exactly 3, so a 4-argument Move gets null even when the layer exists.
  return arguments.count == count ? FirstLayer(engine, arguments, count) : nullptr;
}

// The picture (with its alpha file in the 3- and 5-argument forms) and its kind.
void LoadPicture(classGraphicLayer& layer, const CommandArguments& arguments, LoadForm form) {
  const uint32_t count = arguments.count;
  // The 3- and 5-argument forms carry an alpha file as the third argument; the 2- and 4-argument
  // forms don't.
  const bool withAlpha = count == 3 || count == 5;
  const char* alphaName = arguments.Text(2);
  // The load and the kind update run together under ScreenLock, the same lock the frame thread's
  // scroll takes.
  std::lock_guard lock(ScreenLock);
  if (withAlpha) {
    layer.LoadGraphicWithAlpha(arguments.Text(1), alphaName);
  } else {
    layer.LoadGraphic(arguments.Text(1));
  }
  // LoadKindRule picks the surface kind from the variant, the argument count and the previous
  // kind. An empty alpha name in an alpha form is passed as its own flag.
  layer.Image.kind = LoadKindRule(form, count, layer.Image.kind, withAlpha && alphaName[0] == '\0').kind;
}

// The load forms 2 to 5; the 4- and 5-argument ones move the layer after loading, but
// the hiding 5-argument form before.
void LoadAndPlace(classGraphicLayer& layer, const CommandArguments& arguments, LoadForm form) {
  const uint32_t count = arguments.count;
  // Example: a 4-argument call reads x and y from arguments 2 and 3; a 5-argument call reads them
  // from 3 and 4, after the alpha name.
  const bool moves = count >= 4;
  const bool movesFirst = count == 5 && form.hide;
  const uint32_t at = count == 5 ? 3 : 2;
  // In the hiding 5-argument form the position is set before the picture loads; in the other
  // moving forms it is set after.
  if (movesFirst) layer.SetPosition(arguments.Int(at), arguments.Int(at + 1));
  LoadPicture(layer, arguments, form);
  if (moves && !movesFirst) layer.SetPosition(arguments.Int(at), arguments.Int(at + 1));
  // Invalidate comes after both the load and the move, so the redraw sees the final picture and
  // place.
  layer.Invalidate();
}

void LoadIntoLayer(const ScriptEngine& engine, const CommandArguments& arguments, LoadForm form) {
  classGraphicLayerList* list = SceneLayers(engine);
  const uint32_t count = arguments.count;
  // Without a scene list or a layer number nothing happens.
  if (list == nullptr || count < 1) return;
  const int32_t number = arguments.Int(0);
  classGraphicLayer* layer = list->FindLayer(number);
  // Loading into a number that has no layer creates one.
  if (layer == nullptr) layer = list->CreateLayer(number);
  // VisibilityAfterLoad decides from the form and count: Hidden is applied before any load, Shown
  // after it, and anything else leaves visibility alone.
  const LoadVisibility visibility = VisibilityAfterLoad(form, count);
  if (visibility == LoadVisibility::Hidden) layer->SetVisible(0);
  // Counts that LoadsPicture rejects still create the layer and apply visibility, but load
  // nothing.
  if (LoadsPicture(count)) LoadAndPlace(*layer, arguments, form);
  if (visibility == LoadVisibility::Shown) layer->SetVisible(1);
  ApplySpriteAttribute(*layer);
  RedrawAfterChange(engine);
}

void ApplyMotion(classGraphicLayer& layer, const MotionSetup& setup) {
  // None leaves the layer's motion untouched. Finish sets the motion and then also calls
  // FinishScrollMotion with the setup's directions.
  if (setup.action == MotionSetup::Action::None) return;
  SetScrollMotion(layer, setup.motion);
  if (setup.action == MotionSetup::Action::Finish) FinishScrollMotion(layer, setup.directionX, setup.directionY);
}

void SetUpLayerMotion(const ScriptEngine& engine, const CommandArguments& arguments, bool wrap) {
  classGraphicLayer* layer = FirstLayer(engine, arguments, 1);
  if (layer == nullptr) return;
  std::lock_guard lock(ScreenLock);
  // The motion is computed from the layer's current X and Y and the integers after the layer
  // number; wrap selects the looping form.
  ApplyMotion(*layer, SetUpMotion(layer->X, layer->Y, IntegersFrom(arguments, 1), wrap));
}

// Offsets dx and dy locate the copy in the destination; the source width is right - left and the
// height is bottom - top.
struct CopyArea {
  int32_t dx, dy;
  int32_t left, top, right, bottom;  // in the source picture
};

void CopyBetweenLayers(const ScriptEngine& engine, const CopyArea& area, int32_t destination, int32_t source) {
  classGraphicLayerList* list = SceneLayers(engine);
  if (list == nullptr) return;
  // Either layer may be missing; the copy needs both, but dirty marking happens regardless.
  classGraphicLayer* to = list->FindLayer(destination);
  const classGraphicLayer* from = list->FindLayer(source);
  // An empty or inverted rectangle copies nothing, but the dirty areas are still added and the
  // frame wait still happens.
  const bool copies = area.right > area.left && area.bottom > area.top;
  if (to != nullptr && from != nullptr && copies) {
    std::lock_guard lock(ScreenLock);
    classSurface::Blit(to->Image, area.dx, area.dy, from->Image, area.left, area.top, area.right, area.bottom, 0);
    to->PictureChanged();
  }
  // The sums are done in 64 bits and then saturated. Example: dx 10, left 5, right 105 gives a
  // right edge of 110.
  const int32_t right = SaturateToInt(static_cast<int64_t>(area.dx) + area.right - area.left);
  const int32_t bottom = SaturateToInt(static_cast<int64_t>(area.dy) + area.bottom - area.top);
  // The area is marked once in picture coordinates and, when the destination exists, once more
  // shifted by that layer's position.
  list->AddDirtyArea(area.dx, area.dy, right, bottom);
  if (to != nullptr) {
    // The layer position is a double and is truncated. Example: X 200.7 shifts the area by 200.
    const int32_t x = TruncToInt(to->X);
    const int32_t y = TruncToInt(to->Y);
    list->AddDirtyArea(SaturatingAdd(area.dx, x), SaturatingAdd(area.dy, y), SaturatingAdd(right, x),
                       SaturatingAdd(bottom, y));
  }
  WaitFrameUnlessQualityZero();
}

void ExchangePlaces(classGraphicLayerList& list, classGraphicLayer& a, classGraphicLayer& b) {
  // The whole list is relinked from a snapshot instead of patching neighbour pointers, which
  // handles adjacent layers and the list ends alike. Both layers must already be in the list.
  std::vector<classGraphicLayer*> order;
  for (classGraphicLayer* layer = list.First; layer != nullptr; layer = layer->Next) order.push_back(layer);
  std::iter_swap(std::ranges::find(order, &a), std::ranges::find(order, &b));
  classGraphicLayer* previous = nullptr;
  for (classGraphicLayer* layer : order) {
    layer->Prev = previous;
    (previous != nullptr ? previous->Next : list.First) = layer;
    previous = layer;
  }
  // previous is the last layer here, because the list holds at least the two swapped layers.
  previous->Next = nullptr;
  list.Last = previous;
}

// The list deletes by number, and numbers may repeat: the layer gets one of its own.
void DeleteThisLayer(classGraphicLayerList& list, classGraphicLayer& layer) {
  std::lock_guard lock(ScreenLock);
  // Example: if a layer already uses INT32_MIN, INT32_MIN + 1 is tried next, and so on upward.
  int32_t spare = INT32_MIN;
  while (list.FindLayer(spare) != nullptr && spare < INT32_MAX) ++spare;
  layer.Number = spare;
  list.DeleteLayer(spare);
}

// Every visibility change made by these commands is followed by a redraw.
void SetVisibility(const ScriptEngine& engine, classGraphicLayer& layer, uint8_t visible) {
  layer.SetVisible(visible);
  RedrawAfterChange(engine);
}

CommandResult PositionOf(const ScriptEngine& engine, const CommandArguments& arguments,
                         double classGraphicLayer::*axis) {
  // The position is only read through the 1-argument form.
  const classGraphicLayer* layer = LayerOfOnlyForm(engine, arguments, 1);
  if (layer == nullptr) return nullptr;
  // The frame thread's scroll writes the position.
  std::lock_guard lock(ScreenLock);
  // TruncToInt drops the fraction. Example: 12.9 returns 12.
  return IntegerResult(TruncToInt(layer->*axis));
}

template <typename Value>
void SetColorEffect(const ScriptEngine& engine, const CommandArguments& arguments,
                    bool (classGraphicLayer::*setter)(Value), Value value) {
  // The member pointer lets every color command share the exact 2-argument check; the setter's
  // bool result is ignored.
  if (classGraphicLayer* layer = LayerOfOnlyForm(engine, arguments, 2)) (layer->*setter)(value);
}

void RotateTowards(classGraphicLayer& layer, int32_t target, int32_t ms, int32_t mode) {
  std::lock_guard lock(ScreenLock);
  // A zero or negative duration sets the target angle at once, with no rotation mode.
  if (ms <= 0) {
    SetRotation(layer, target, kRotateNone, 0, target);
  } else {
    // The step is the angle change per millisecond. Example: from 0 to 90 over 30 ms gives 3.
    SetRotation(layer, layer.Angle, mode, (target - layer.Angle) / ms, target);
  }
}

}  // namespace

CommandResult CommandGraphicLoad(ScriptEngine& engine, const CommandArguments& arguments) {
  // The six load commands differ only in their variant and in whether the layer is hidden while
  // loading.
  LoadIntoLayer(engine, arguments, {LoadVariant::Plain, false});
  return nullptr;
}

CommandResult CommandGraphicLoadADD(ScriptEngine& engine, const CommandArguments& arguments) {
  LoadIntoLayer(engine, arguments, {LoadVariant::Additive, false});
  return nullptr;
}

CommandResult CommandGraphicLoadSUB(ScriptEngine& engine, const CommandArguments& arguments) {
  LoadIntoLayer(engine, arguments, {LoadVariant::Subtractive, false});
  return nullptr;
}

CommandResult CommandGraphicLoadHide(ScriptEngine& engine, const CommandArguments& arguments) {
  LoadIntoLayer(engine, arguments, {LoadVariant::Plain, true});
  return nullptr;
}

CommandResult CommandGraphicLoadHideADD(ScriptEngine& engine, const CommandArguments& arguments) {
  LoadIntoLayer(engine, arguments, {LoadVariant::Additive, true});
  return nullptr;
}

CommandResult CommandGraphicLoadHideSUB(ScriptEngine& engine, const CommandArguments& arguments) {
  LoadIntoLayer(engine, arguments, {LoadVariant::Subtractive, true});
  return nullptr;
}

CommandResult CommandGraphicScroll(ScriptEngine& engine, const CommandArguments& arguments) {
  // A lone layer number changes only a wrapping scroll to a one-shot one; other modes are left as
  // they are.
  if (arguments.count == 1) {
    if (classGraphicLayer* layer = FindSceneLayer(engine, arguments.Int(0))) {
      std::lock_guard lock(ScreenLock);
      if (layer->ScrollMode == kScrollWrap) layer->ScrollMode = kScrollOnce;
    }
    return nullptr;
  }
  SetUpLayerMotion(engine, arguments, false);
  return nullptr;
}

CommandResult CommandGraphicScrollLoop(ScriptEngine& engine, const CommandArguments& arguments) {
  SetUpLayerMotion(engine, arguments, true);
  return nullptr;
}

CommandResult CommandGraphicScrollWait(ScriptEngine& engine, const CommandArguments& arguments) {
  // The script waits on the listed layers, with InOneShotMotion as the test.
  WaitWhileLayers(engine, IntegersFrom(arguments, 0), InOneShotMotion);
  return nullptr;
}

CommandResult CommandGraphicCopy(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 8) return nullptr;
  // The argument order is destination, dx, dy, source, then the source's left, top, right and
  // bottom.
  const CopyArea area = {arguments.Int(1), arguments.Int(2), arguments.Int(4),
                         arguments.Int(5), arguments.Int(6), arguments.Int(7)};
  CopyBetweenLayers(engine, area, arguments.Int(0), arguments.Int(3));
  return nullptr;
}

CommandResult CommandGraphicCopy2(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 8) return nullptr;
  // Copy2 takes a width and height instead of right and bottom. Example: sx 10 with width 50
  // becomes right 60, and the sum saturates instead of wrapping.
  const int32_t sx = arguments.Int(4);
  const int32_t sy = arguments.Int(5);
  const CopyArea area = {arguments.Int(1),
                         arguments.Int(2),
                         sx,
                         sy,
                         SaturatingAdd(sx, arguments.Int(6)),
                         SaturatingAdd(sy, arguments.Int(7))};
  CopyBetweenLayers(engine, area, arguments.Int(0), arguments.Int(3));
  return nullptr;
}

CommandResult CommandGraphicMove(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayer* layer = LayerOfOnlyForm(engine, arguments, 3);
  if (layer == nullptr) return nullptr;
  layer->SetPosition(arguments.Int(1), arguments.Int(2));
  WaitFrameUnlessQualityZero();
  return nullptr;
}

CommandResult CommandGraphicFilter(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayerList* list = SceneLayers(engine);
  if (list == nullptr || arguments.count != 2) return nullptr;
  const int32_t number = arguments.Int(0);
  // Any layer with this number is removed first. If one still exists afterwards, the command stops
  // without creating the filter layer.
  list->DeleteLayer(number);
  if (list->FindLayer(number) != nullptr) return nullptr;
  classGraphicLayer* layer = list->CreateLayer(number);
  const int32_t type = arguments.Int(1);
  {
    std::lock_guard lock(ScreenLock);
    // Types 1 to 4 map to surface kinds 10001 to 10004; any other type gives an empty surface.
    layer->Image.kind = type >= 1 && type <= 4 ? static_cast<SurfaceKind>(10000 + type) : SurfaceEmpty;
  }
  layer->SetVisible(1);
  // Waits one frame so the new filter layer is in place before the script goes on.
  WaitNextFrame();
  return nullptr;
}

CommandResult CommandGraphicTransmittance(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayer* layer = FirstLayer(engine, arguments, 2);
  if (layer == nullptr) return nullptr;
  SetTransparency(*layer, arguments.Int(1));
  WaitNextFrame();
  return nullptr;
}

CommandResult CommandGraphicTransmittanceScroll(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayer* layer = FirstLayer(engine, arguments, 3);
  if (layer == nullptr) return nullptr;
  // The target is held as a double so the step can be fractional. Example: from 0 to 255 over 1000
  // ms gives 0.255 per ms.
  const double target = arguments.Int(1);
  const int32_t ms = arguments.Int(2);
  std::lock_guard lock(ScreenLock);
  // A zero or negative duration stops any fade and sets the transparency at once.
  if (ms <= 0) {
    SetFade(*layer, target, 0);
    SetTransparency(*layer, target);
  } else {
    SetFade(*layer, target, (target - layer->Transparency) / ms);
  }
  return nullptr;
}

CommandResult CommandGraphicTransmittanceScrollWait(ScriptEngine& engine, const CommandArguments& arguments) {
  // The script waits on the listed layers, with Fading as the test.
  WaitWhileLayers(engine, IntegersFrom(arguments, 0), Fading);
  return nullptr;
}

CommandResult CommandGraphicDelete(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayer* layer = FirstLayer(engine, arguments, 1);
  if (layer == nullptr) return nullptr;
  // The layer is hidden and the scene redrawn before the list deletes it by number.
  SetVisibility(engine, *layer, 0);
  SceneLayers(engine)->DeleteLayer(arguments.Int(0));
  return nullptr;
}

CommandResult CommandGraphicShow(ScriptEngine& engine, const CommandArguments& arguments) {
  if (classGraphicLayer* layer = LayerOfOnlyForm(engine, arguments, 1)) SetVisibility(engine, *layer, 1);
  return nullptr;
}

CommandResult CommandGraphicHide(ScriptEngine& engine, const CommandArguments& arguments) {
  if (classGraphicLayer* layer = LayerOfOnlyForm(engine, arguments, 1)) SetVisibility(engine, *layer, 0);
  return nullptr;
}

CommandResult CommandGraphicVisible(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count > 2) return nullptr;
  classGraphicLayer* layer = FirstLayer(engine, arguments, 1);
  // -1 marks a missing layer; otherwise the result is 1 only when Visible is exactly 1.
  if (layer == nullptr) return IntegerResult(-1);
  // A second argument sets visibility first, so the result reports the new state.
  if (arguments.count == 2) SetVisibility(engine, *layer, arguments.Int(1) != 0 ? 1 : 0);
  return IntegerResult(layer->Visible == 1 ? 1 : 0);
}

CommandResult CommandGraphicRefresh(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayerList* list = SceneLayers(engine);
  if (list == nullptr || arguments.count != 0) return nullptr;
  // Only the no-argument form refreshes the text sprites and then redraws.
  list->RefreshTextSprites();
  RedrawAfterChange(engine);
  return nullptr;
}

CommandResult CommandGraphicSwap(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayerList* list = SceneLayers(engine);
  if (list == nullptr || arguments.count < 2) return nullptr;
  const int32_t a = arguments.Int(0);
  const int32_t b = arguments.Int(1);
  // Swapping a number with itself does nothing.
  if (a == b) return nullptr;
  {
    std::lock_guard lock(ScreenLock);
    classGraphicLayer* first = list->FindLayer(a);
    classGraphicLayer* second = list->FindLayer(b);
    // If neither layer exists nothing happens. If only one exists, a temporary layer is created
    // with the other number, so the swap still moves the real layer to that number and place.
    if (first == nullptr && second == nullptr) return nullptr;
    classGraphicLayer* made = nullptr;
    if (first == nullptr) first = made = list->CreateLayer(a);
    if (second == nullptr) second = made = list->CreateLayer(b);
    ExchangePlaces(*list, *first, *second);
    // After the list order is exchanged the numbers are exchanged too. Each list position keeps
    // its number, and the layers trade places.
    std::swap(first->Number, second->Number);
    first->Invalidate();
    second->Invalidate();
    // Removing the temporary layer leaves only the real layer, now at its new number and place.
    if (made != nullptr) DeleteThisLayer(*list, *made);
  }
  RedrawAfterChange(engine);
  return nullptr;
}

CommandResult CommandGraphicCache(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayerList* list = SceneLayers(engine);
  if (list != nullptr && arguments.count == 1) {
    // The cache is built at the game window's current width and height.
    list->BuildCache(arguments.Int(0), theGameWindow.width, theGameWindow.height);
  }
  return nullptr;
}

CommandResult CommandGraphicCacheDelete(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayerList* list = SceneLayers(engine);
  if (list != nullptr && arguments.count == 0) list->DeleteCache();
  return nullptr;
}

CommandResult CommandGraphicTextRect(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayer* layer = LayerOfOnlyForm(engine, arguments, 5);
  if (layer == nullptr) return nullptr;
  std::lock_guard lock(ScreenLock);
  // Arguments 1 to 4 are stored in order, and the text cursor is reset for the new rectangle.
  layer->TextRect = {arguments.Int(1), arguments.Int(2), arguments.Int(3), arguments.Int(4)};
  layer->ResetTextCursor();
  return nullptr;
}

CommandResult CommandGraphicTextNoWait(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count > 2) return nullptr;
  classGraphicLayer* layer = FirstLayer(engine, arguments, 1);
  if (layer == nullptr) return nullptr;
  // One argument turns no-wait on; with two, any non-zero value turns it on.
  layer->TextNoWait = arguments.count == 1 || arguments.Int(1) != 0 ? 1 : 0;
  return nullptr;
}

CommandResult CommandGraphicPositionX(ScriptEngine& engine, const CommandArguments& arguments) {
  return PositionOf(engine, arguments, &classGraphicLayer::X);
}

CommandResult CommandGraphicPositionY(ScriptEngine& engine, const CommandArguments& arguments) {
  return PositionOf(engine, arguments, &classGraphicLayer::Y);
}

CommandResult CommandGraphicAddColor(ScriptEngine& engine, const CommandArguments& arguments) {
  // The color is passed as the raw bits of the integer argument.
  SetColorEffect(engine, arguments, &classGraphicLayer::SetAddColor, static_cast<uint32_t>(arguments.Int(1)));
  return nullptr;
}

CommandResult CommandGraphicSubColor(ScriptEngine& engine, const CommandArguments& arguments) {
  SetColorEffect(engine, arguments, &classGraphicLayer::SetSubColor, static_cast<uint32_t>(arguments.Int(1)));
  return nullptr;
}

CommandResult CommandGraphicSepia(ScriptEngine& engine, const CommandArguments& arguments) {
  // Sepia, monochrome and negative-positive each treat any non-zero value as on.
  SetColorEffect(engine, arguments, &classGraphicLayer::SetSepia, static_cast<uint8_t>(arguments.Int(1) != 0));
  return nullptr;
}

CommandResult CommandGraphicMonochrome(ScriptEngine& engine, const CommandArguments& arguments) {
  SetColorEffect(engine, arguments, &classGraphicLayer::SetMonochrome, static_cast<uint8_t>(arguments.Int(1) != 0));
  return nullptr;
}

CommandResult CommandGraphicNegaposi(ScriptEngine& engine, const CommandArguments& arguments) {
  SetColorEffect(engine, arguments, &classGraphicLayer::SetNegaposi, static_cast<uint8_t>(arguments.Int(1) != 0));
  return nullptr;
}

CommandResult CommandGraphicScale(ScriptEngine& engine, const CommandArguments& arguments) {
  if (classGraphicLayer* layer = FirstLayer(engine, arguments, 3)) {
    // Scale arguments are in thousandths. Example: 1500 means 1.5.
    SetScaleFactors(*layer, arguments.Int(1) / 1000.0, arguments.Int(2) / 1000.0);
  }
  return nullptr;
}

CommandResult CommandGraphicScaleCenter(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayer* layer = FirstLayer(engine, arguments, 3);
  if (layer == nullptr) return nullptr;
  std::lock_guard lock(ScreenLock);
  layer->ScaleCenterX = arguments.Int(1);
  layer->ScaleCenterY = arguments.Int(2);
  // Only a layer that is already scaled needs a redraw for a new centre.
  if (layer->Scaled == 1) layer->Invalidate();
  return nullptr;
}

CommandResult CommandGraphicScaleScroll(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayer* layer = FirstLayer(engine, arguments, 4);
  if (layer == nullptr) return nullptr;
  const double targetX = arguments.Int(1) / 1000.0;
  const double targetY = arguments.Int(2) / 1000.0;
  const int32_t ms = arguments.Int(3);
  std::lock_guard lock(ScreenLock);
  if (ms <= 0) {
    // A zero or negative duration stops the animation and applies the target scale at once.
    layer->ScaleAnimating = 0;
    SetScaleFactors(*layer, targetX, targetY);
    return nullptr;
  }
  // An unscaled layer animates from 1.0 rather than from its stored ScaleX and ScaleY. Example:
  // from 1.0 to 2000 over 500 ms gives a step of 0.002 per ms.
  const double fromX = layer->Scaled == 1 ? layer->ScaleX : 1.0;
  const double fromY = layer->Scaled == 1 ? layer->ScaleY : 1.0;
  SetScaleAnimation(*layer, targetX, targetY, (targetX - fromX) / ms, (targetY - fromY) / ms);
  return nullptr;
}

CommandResult CommandGraphicRotate(ScriptEngine& engine, const CommandArguments& arguments) {
  if (classGraphicLayer* layer = FirstLayer(engine, arguments, 2)) {
    // Sets the angle directly, with no rotation mode and zero speed.
    SetRotation(*layer, arguments.Int(1), kRotateNone, 0, 0);
  }
  return nullptr;
}

CommandResult CommandGraphicRotateCenter(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayer* layer = FirstLayer(engine, arguments, 3);
  if (layer == nullptr) return nullptr;
  std::lock_guard lock(ScreenLock);
  layer->RotateCenterX = arguments.Int(1);
  layer->RotateCenterY = arguments.Int(2);
  layer->Invalidate();
  return nullptr;
}

CommandResult CommandGraphicRotateScroll(ScriptEngine& engine, const CommandArguments& arguments) {
  if (classGraphicLayer* layer = FirstLayer(engine, arguments, 3)) {
    // The same rotation as the loop command, but in kRotateToTarget mode.
    RotateTowards(*layer, arguments.Int(1), arguments.Int(2), kRotateToTarget);
  }
  return nullptr;
}

CommandResult CommandGraphicRotateScrollLoop(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayer* layer = FirstLayer(engine, arguments, 1);
  if (layer == nullptr) return nullptr;
  if (arguments.count == 1) {
    std::lock_guard lock(ScreenLock);
    // One argument halts rotation at the current angle; exactly two arguments do nothing.
    SetRotation(*layer, layer->Angle, kRotateNone, 0, 0);
  } else if (arguments.count >= 3) {
    RotateTowards(*layer, arguments.Int(1), arguments.Int(2), kRotateEndless);
  }
  return nullptr;
}

CommandResult CommandGraphicRasterScroll(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayer* layer = FirstLayer(engine, arguments, 1);
  if (layer == nullptr) return nullptr;
  if (arguments.count == 1) {
    StopRasterWave(*layer);
  } else if (arguments.count >= 4) {
    // The fifth argument is optional, and without it the duration is 0 ms.
    const int32_t ms = arguments.count >= 5 ? arguments.Int(4) : 0;
    StartRasterWave(*layer, arguments.Int(1), arguments.Int(2), arguments.Int(3), ms);
  }
  return nullptr;
}
