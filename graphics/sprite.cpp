/*
 * Drives a sprite's picture. SetCell or SetFrames loads frame records, either a group copied from
 * the source's cell table or records passed in, and Restart applies the first frame and catches
 * up. A record is a jump (kind 1), a group switch (kind 2) or a shown frame (kind 0) that sets the
 * source rectangle and TimeLeft, and ApplyFrame follows jumps and switches until it reaches a
 * shown frame. The layer tick takes time off with Elapse, then Tick steps through CatchUp once
 * TimeLeft is used up. CopyFrom and FreeOwnedSource keep the rule that kinds 3 and 6 own their
 * Source.
 */
#include "graphics/sprite.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "graphics/font_slot_interface.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/saturating_math.h"
#include "graphics/surface_copy.h"
#include "platform/core/crt.h"

namespace {

// A chain of jump and group-switch records longer than this never reaches a frame.
constexpr int32_t kFrameChainLimit = 1024;
// Steps of one catch-up before the frame is left due at the next tick; far more than
// any cycle of a picture's cells needs to be found.
constexpr int32_t kCatchUpStepLimit = 1 << 16;

// Null until SetFontSlotRenderer; CurrentFontSlotRenderer then falls back to the font table
// renderer.
FontSlotRenderer* fontSlotRenderer = nullptr;

enum class Stepping { None, Forward, Backward, ForwardOnce, BackwardOnce };

Stepping SteppingOf(int32_t mode) {
  // Modes 102..107 step as modes 2..7; mode 106 steps like 6, forward for ever.
  const int32_t base = mode >= 102 && mode <= 107 ? mode - 100 : mode;
  switch (base) {
    case 2:
    case 6:
      return Stepping::Forward;
    case 3:
    case 7:
      return Stepping::Backward;
    case 4:
      return Stepping::ForwardOnce;
    case 5:
      return Stepping::BackwardOnce;
    // Modes 0, 1 and any other value don't step.
    default:
      return Stepping::None;
  }
}

// The carrying modes add a frame's duration to TimeLeft and so keep the overshoot of a late tick;
// other modes set TimeLeft anew.
bool CarriesOvershoot(int32_t mode) { return mode >= 102 && mode <= 107; }

// Where the frames stand: the same place gives the same steps after it, since a
// group's records come from the source's cell table.
struct FramePlace {
  int32_t group;
  int32_t frame;
  int32_t mode;
  bool operator==(const FramePlace&) const = default;
};

FramePlace PlaceOf(const classSprite& sprite) { return {sprite.CellGroup, sprite.Frame, sprite.AnimMode}; }

std::unique_ptr<char[]> CopyTextBytes(const char* text) {
  // Includes the terminating zero, so the copy is a complete C string.
  const size_t size = std::strlen(text) + 1;
  auto copy = std::make_unique<char[]>(size);
  std::memcpy(copy.get(), text, size);
  return copy;
}

}  // namespace

void SetFontSlotRenderer(FontSlotRenderer* renderer) { fontSlotRenderer = renderer; }
FontSlotRenderer* CurrentFontSlotRenderer() {
  return fontSlotRenderer != nullptr ? fontSlotRenderer : &FontTableSlotRenderer();
}

bool classSprite::CopyGroup(int32_t group) {
  // Cleared first, so any refusal below leaves the sprite without frames.
  Frames.clear();
  if (Source == nullptr) return false;
  const CellTable& table = Source->cellTable;
  if (group < 0 || group >= table.groupCount || static_cast<size_t>(group) >= table.groupFirstRecord.size() ||
      static_cast<size_t>(group) >= table.groupRecordCount.size()) {
    return false;
  }
  const int64_t first = table.groupFirstRecord[group];
  const int64_t count = table.groupRecordCount[group];
  // A group whose records run past the table, as first 10 and count 5 in 12 records, is refused.
  if (first < 0 || count < 0 || first + count > static_cast<int64_t>(table.records.size())) return false;
  Frames.assign(table.records.begin() + first, table.records.begin() + first + count);
  return true;
}

bool classSprite::SetCell(classSurface* source, int32_t group, int32_t x, int32_t y, int32_t mode,
                          uint8_t visible) {
  if (source == nullptr || group < 0 || group >= source->cellTable.groupCount) return false;
  Source = source;
  CellGroup = group;
  X = x;
  Y = y;
  Frame = 0;
  TimeLeft = 0;
  // Even when the copy fails, the sprite keeps the new source and group, with no frames.
  CopyGroup(group);
  // Set before Restart, which reads the mode to pick the starting frame.
  AnimMode = mode;
  Restart();
  Visible = visible;
  return true;
}

bool classSprite::SetFrames(classSurface* source, int32_t x, int32_t y, int32_t mode, uint8_t visible,
                            const FrameRecord* records, int32_t count) {
  Source = source;
  CellGroup = -1;
  X = x;
  Y = y;
  Frame = 0;
  TimeLeft = 0;
  Frames.clear();
  // The records are copied, so the caller's array need not outlive the call.
  if (source != nullptr && records != nullptr && count > 0) Frames.assign(records, records + count);
  AnimMode = mode;
  Restart();
  Visible = visible;
  return true;
}

bool classSprite::Restart() {
  const Stepping stepping = SteppingOf(AnimMode);
  // The once modes start at their first end: frame 0 forward, the last frame backward; looping
  // modes keep Frame, which the setters left at 0.
  if (stepping == Stepping::ForwardOnce) Frame = 0;
  if (stepping == Stepping::BackwardOnce) Frame = FrameCount() > 0 ? FrameCount() - 1 : 0;
  // Zeroed so that a carrying mode's first frame gets only its own duration.
  TimeLeft = 0;
  ApplyFrame();
  CatchUp();
  return true;
}

// The steps come back to a place they left (found by Brent's doubling). When every
// frame of that cycle added its duration to TimeLeft, whole cycles that end before
// TimeLeft could reach 1 are skipped at once. A cycle that gains nothing would step for
// ever, and the frame is left due at the next tick instead.
void classSprite::CatchUp() {
  FramePlace anchor{};
  int64_t anchorTime = 0;
  int64_t highest = INT64_MIN;  // the most TimeLeft rose above anchorTime since the anchor
  bool carried = true;         // every frame since the anchor added its duration
  int32_t sinceAnchor = 0;
  auto anchorHere = [&] {
    anchor = PlaceOf(*this);
    anchorTime = TimeLeft;
    highest = INT64_MIN;
    carried = true;
    sinceAnchor = 0;
  };
  anchorHere();
  bool skipped = false;
  // The anchor moves after round steps and round doubles, so a cycle of 3 frames is met once round
  // reaches 4.
  int32_t round = 1;
  for (int32_t steps = 0; TimeLeft < 1; ++steps) {
    if (steps >= kCatchUpStepLimit) {
      // Left due at the next tick: 1 is the smallest time still ahead.
      TimeLeft = 1;
      return;
    }
    // A refused step ends the catch-up; the once modes have set kSpriteStays there.
    if (!StepFrame()) return;
    ApplyFrame();
    // The usual end: the frame just applied lasts past now.
    if (TimeLeft >= 1) return;
    ++sinceAnchor;
    highest = std::max(highest, TimeLeft - anchorTime);
    // One non-carrying mode since the anchor, also one set by a frame record, rules out the skip.
    carried = carried && CarriesOvershoot(AnimMode);
    if (!skipped && PlaceOf(*this) == anchor) {
      const int64_t gain = TimeLeft - anchorTime;
      // Nothing gained per cycle, so stepping on could never bring TimeLeft to 1.
      if (gain <= 0) {
        TimeLeft = 1;
        return;
      }
      if (carried) {
        // Each cycle skipped stays below 1 all through: its start + highest <= 0.
        const int64_t room = -int64_t{TimeLeft} - highest;
        // Example: back at an anchor of -100 with TimeLeft -70 gives gain 30; with highest 30,
        // room is 40 and 40 / 30 + 1 = 2 cycles are added, giving -10, and the next cycle peaks at
        // 20. A room below 0 skips nothing.
        if (room >= 0) TimeLeft = SaturateToInt(TimeLeft + (room / gain + 1) * gain);
        // Only one skip per catch-up; the last partial cycle is then stepped frame by frame.
        skipped = true;
        continue;
      }
      // A frame that set TimeLeft anew lies in the cycle, so from here on every round
      // ends as this one did: the next one gains nothing or reaches 1.
      anchorHere();
      continue;
    }
    if (sinceAnchor == round) {
      anchorHere();
      round *= 2;
    }
  }
}

bool classSprite::StepFrame() {
  const int32_t count = FrameCount();
  // Fewer than two frames leave nothing to step to.
  if (count < 2) return false;
  const int32_t last = count - 1;
  switch (SteppingOf(AnimMode)) {
    case Stepping::Forward:
      // An out-of-range Frame wraps to 0 going forward, or to last going backward.
      Frame = Frame >= 0 && Frame < last ? Frame + 1 : 0;
      return true;
    case Stepping::Backward:
      Frame = Frame > 0 && Frame <= last ? Frame - 1 : last;
      return true;
    case Stepping::ForwardOnce:
      if (Frame >= last) {
        // At its end a once mode stops on the frame for ever.
        TimeLeft = kSpriteStays;
        return false;
      }
      Frame = Frame < 0 ? 0 : Frame + 1;
      return true;
    case Stepping::BackwardOnce:
      if (Frame <= 0) {
        TimeLeft = kSpriteStays;
        Frame = 0;
        return false;
      }
      Frame = Frame > last ? last : Frame - 1;
      return true;
    case Stepping::None:
      return false;
  }
  return false;
}

bool classSprite::ApplyFrame() {
  // Bounded, so a loop of jumps or group switches ends after kFrameChainLimit links.
  for (int32_t link = 0; link < kFrameChainLimit; ++link) {
    // A switch to a refused group has emptied Frames, which gives false.
    if (Frames.empty()) return false;
    if (Frame < 0 || Frame >= FrameCount()) return true;
    const FrameRecord r = Frames[Frame];
    switch (r.kind) {
      case 1:
        // A jump out of range keeps the rectangle and time of the last shown frame.
        if (r.x < 0 || r.x >= FrameCount()) return true;
        Frame = r.x;
        continue;
      case 2:
        // For kind 2, r.x is the group; CopyGroup empties Frames when it refuses it, which ends
        // the loop at the next link.
        CellGroup = r.x;
        Frame = 0;
        CopyGroup(r.x);
        continue;
      case 0:
        // Mode 0 in a record keeps the current mode; any other value changes the stepping from
        // here on.
        if (r.mode != 0) AnimMode = r.mode;
        Width = r.w;
        Height = r.h;
        // Saturated, so x near INT32_MAX plus a width gives a right edge of INT32_MAX and does not
        // wrap.
        SourceRect = {r.x, r.y, SaturateToInt(int64_t{r.x} + r.w), SaturateToInt(int64_t{r.y} + r.h)};
        // Carrying example: TimeLeft -5 after a late tick and a 40 ms frame give 35, so the
        // lateness is kept; other modes take 40.
        TimeLeft = CarriesOvershoot(AnimMode) ? SaturateToInt(int64_t{TimeLeft} + r.duration) : r.duration;
        // A single frame never steps, so it stays.
        if (FrameCount() == 1) TimeLeft = kSpriteStays;
        return true;
      default:
        return true;
    }
  }
  return true;
}

bool classSprite::Tick() {
  // Modes 0 and 1 and sprites with fewer than two frames don't animate: false.
  if (AnimMode == 0 || AnimMode == 1 || FrameCount() < 2) return false;
  if (TimeLeft > 0) return true;
  CatchUp();
  return true;
}

bool classSprite::Elapse(uint32_t elapsedMs) {
  // A staying sprite keeps kSpriteStays, which the subtraction would lower.
  if (TimeLeft == kSpriteStays) return false;
  // In 64 bits: TimeLeft 30 with 30 ms elapsed is due, and the result saturates at INT32_MIN and
  // does not wrap.
  const bool due = int64_t{TimeLeft} <= int64_t{elapsedMs};
  TimeLeft = SaturateToInt(int64_t{TimeLeft} - elapsedMs);
  return due;
}

void classSprite::CopyFrom(const classSprite& other) {
  // Returns at once on itself, since FreeResources would free what is to be copied.
  if (this == &other) return;
  FreeResources();
  Visible = other.Visible;
  X = other.X;
  Y = other.Y;
  Width = other.Width;
  Height = other.Height;
  SourceRect = other.SourceRect;
  TimeLeft = other.TimeLeft;
  AnimMode = other.AnimMode;
  Kind = other.Kind;
  // An owned picture is duplicated so each sprite frees its own; a picture it does not own is
  // shared.
  Source = other.OwnsSource() && other.Source != nullptr ? CopySurface(*other.Source).release() : other.Source;
  Owner = other.Owner;
  ScriptId = other.ScriptId;
  IsScriptSprite = other.IsScriptSprite;
  ChoiceLevel = other.ChoiceLevel;
  AnimationHold = other.AnimationHold;
  Char[0] = other.Char[0];
  Char[1] = other.Char[1];
  Text = other.Text ? CopyTextBytes(other.Text.get()) : nullptr;
  FontSlot = other.FontSlot;
  Color = other.Color;
  FontEffect = other.FontEffect;
  ShadowColor = other.ShadowColor;
  BorderColor = other.BorderColor;
  VelocityX = other.VelocityX;
  VelocityY = other.VelocityY;
  PosX = other.PosX;
  PosY = other.PosY;
  CellGroup = other.CellGroup;
  Frame = other.Frame;
  Frames = other.Frames;
}

void classSprite::SetText(const char* text, int32_t x, int32_t y, int32_t fontSlot, uint32_t color, int32_t effect,
                          uint32_t shadowColor, uint32_t borderColor) {
  // Freed while Kind still names the old kind: FreeOwnedSource reads Kind to decide where the
  // picture goes.
  FreeOwnedSource();
  Source = nullptr;
  X = x;
  Y = y;
  FontSlot = fontSlot;
  Color = color;
  FontEffect = effect;
  ShadowColor = shadowColor;
  BorderColor = borderColor;
  Kind = SpriteText;
  // text must not be null, as its first byte is read at once; an empty string gives Char 0, 0.
  const auto first = static_cast<uint8_t>(text[0]);
  // A DBCS lead byte takes the next byte as its pair, unless the string ends there.
  const bool pair = platform::IsDBCSLeadByte(first) && text[1] != '\0';
  Char[0] = first;
  Char[1] = pair ? static_cast<uint8_t>(text[1]) : 0;
}

bool classSprite::SetTextChar(const char* text, int32_t x, int32_t y, int32_t fontSlot, uint32_t color,
                              int32_t effect, uint32_t shadowColor, uint32_t borderColor) {
  if (text == nullptr) return false;
  SetText(text, x, y, fontSlot, color, effect, shadowColor, borderColor);
  // No Text marks a one-character sprite, which RenderText draws from Char.
  Text.reset();
  RenderText();
  return true;
}

bool classSprite::SetTextString(const char* text, int32_t x, int32_t y, int32_t fontSlot, uint32_t color,
                                int32_t effect, uint32_t shadowColor, uint32_t borderColor) {
  // A null string shows as one space.
  const char* shown = text != nullptr ? text : " ";
  SetText(shown, x, y, fontSlot, color, effect, shadowColor, borderColor);
  Text = CopyTextBytes(shown);
  RenderText();
  return true;
}

void classSprite::RenderText() {
  if (Kind != SpriteText) return;
  // The previous rendered picture is given up before the new one is made.
  FreeOwnedSource();
  FontSlotRenderer& fonts = *CurrentFontSlotRenderer();
  if (Text) {
    fonts.RenderStringWithFont(*this);
  } else {
    fonts.RenderCharWithFont(*this);
  }
}

bool classSprite::SetGraphicFontCell(int32_t glyph, int32_t x, int32_t y) {
  // Mode 0, so the glyph doesn't animate, and shown at once.
  SetCell(&theGraphicFontSurface, glyph, x, y, 0, 1);
  FontSlot = glyph;
  Kind = SpriteGraphicFontGlyph;
  return true;
}

bool classSprite::SetOriginalFontCell(int32_t glyph, int32_t x, int32_t y, uint32_t color, int32_t effect,
                                      uint32_t shadowColor, uint32_t borderColor) {
  SetCell(&theOriginalFontSurface, glyph, x, y, 0, 1);
  Color = color;
  FontSlot = glyph;
  FontEffect = effect;
  ShadowColor = shadowColor;
  BorderColor = borderColor;
  Kind = SpriteOriginalFontGlyph;
  return true;
}

platform::Rect classSprite::RectAt(double layerX, double layerY) const {
  // The layer position is truncated with saturation and added in 64 bits: X 10 on a layer at 2.9
  // gives left 12.
  const int64_t left = int64_t{X} + TruncToInt(layerX);
  const int64_t top = int64_t{Y} + TruncToInt(layerY);
  // Each edge saturates on its own, so near INT32_MAX the rectangle can come out empty but never
  // wraps.
  return {SaturateToInt(left), SaturateToInt(top), SaturateToInt(left + Width), SaturateToInt(top + Height)};
}

void classSprite::Invalidate() {
  // Nothing to mark for a sprite that is on no layer, or on a layer that is in no list.
  if (Owner == nullptr || Owner->Owner == nullptr) return;
  Owner->Owner->AddDirtyRect(RectAt(Owner->X, Owner->Y));
}

void classSprite::FreeResources() {
  FreeOwnedSource();
  Text.reset();
  Frames.clear();
}

void classSprite::FreeOwnedSource() {
  if (!OwnsSource()) return;
  // Source is nulled before the release, so the sprite never points at a freed picture; a kind 6
  // picture is deleted when owned goes out of scope.
  std::unique_ptr<classSurface> owned(std::exchange(Source, nullptr));
  if (Kind == SpriteText) ReleaseTextPicture(std::move(owned));
}
