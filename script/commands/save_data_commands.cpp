// Save slots for a script's own save and load screens: test, delete, copy, load, change
// the thumbnail and comment, draw a slot's information onto a layer, the display
// settings of that drawing, and the game window's save, load and font menus.

#include <algorithm>
#include <memory>
#include <mutex>

#include "graphics/frame_thread.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/private_messages.h"
#include "graphics/render_mode.h"
#include "graphics/sprite.h"
#include "graphics/stretch_blit.h"
#include "graphics/surface.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "platform/core/crt.h"
#include "platform/ui/message_queue.h"
#include "script/commands/commands.h"
#include "script/game_thread_parking.h"
#include "script/modes.h"
#include "script/save_data.h"
#include "script/save_slots.h"
#include "script/text_output.h"
#include "shell/system_data.h"

namespace {

// The pop-up menus open right-aligned at the window's width when no point is given.
constexpr platform::WPARAM kMenuRightAligned = 8;
// How long SaveDataLoad waits for the frame thread's capture, and in what steps.
constexpr uint32_t kCaptureWaitMs = 200;
constexpr uint32_t kCaptureStepMs = 10;
// "…"
constexpr char kEllipsis[] = "\x81\x63";

int32_t SlotArgument(const CommandArguments& arguments) { return arguments.count >= 1 ? arguments.Int(0) : 0; }

bool OneSlotForm(const CommandArguments& arguments) { return arguments.count <= 1; }

// The frame thread takes the screen for the load's fade; it may never come (a stopped
// frame thread, a window gone), so the wait is bounded and the request taken back.
void WaitForLoadCapture(ScriptEngine& engine) {
  classGraphicLayerList* layers = engine.layerList;
  if (!Direct3DMode() || layers == nullptr || theGameWindow.transitionRunning != 0) return;
  layers->CaptureRequest = 1;
  const uint32_t start = platform::timeGetTime();
  while (layers->CaptureRequest != 0 && theGameWindow.transitionRunning == 0) {
    if (theSystemData.RequestPending() || theGameWindow.destroyed != 0 || theGameWindow.hwnd == nullptr ||
        platform::timeGetTime() - start >= kCaptureWaitMs) {
      layers->CaptureRequest = 0;
      return;
    }
    platform::Sleep(kCaptureStepMs);
  }
}

// As the game window ends its running waits: every hook sees WM_DESTROY.
void EndRunningWaits() {
  for (auto& slot : theGameWindow.hooks) {
    if (classWindowMessageHook* hook = slot.load()) hook->OnMessage(theGameWindow.hwnd, platform::WM_DESTROY, 0, 0);
  }
}

// The send returns once the menu is closed and its pick made; the game thread is parked
// meanwhile, so that a menu save may read the engine.
CommandResult PopMenu(const CommandArguments& arguments, platform::UINT message) {
  if (arguments.count != 0 && arguments.count != 2) return nullptr;
  platform::WPARAM flags = 0;
  platform::LPARAM point = 0;
  if (arguments.count == 2) {
    point = static_cast<platform::LPARAM>((static_cast<uint32_t>(arguments.Int(1)) & 0xFFFF) << 16 |
                                          (static_cast<uint32_t>(arguments.Int(0)) & 0xFFFF));
  } else {
    flags = kMenuRightAligned;
    point = static_cast<platform::LPARAM>(static_cast<uint32_t>(theGameWindow.width) & 0xFFFF);
  }
  const GameThreadParkPlace parked;
  platform::SendMessage(theGameWindow.hwnd, message, flags, point);
  return nullptr;
}

// Font values that are given; -1 in a comment line's font keeps the info font's.
void SetFontFrom(const CommandArguments& arguments, SaveSlotFont& font) {
  if (!CountBetween(arguments, 1, 3)) return;
  font.slot = arguments.Int(0);
  if (arguments.count >= 2) font.effect = arguments.Int(1);
  if (arguments.count >= 3) font.color = arguments.Int(2);
}

SaveSlotFont Resolved(const SaveSlotFont& font) {
  const SaveSlotFont& info = theSaveSlotDisplay.infoFont;
  return {font.slot != -1 ? font.slot : info.slot, font.effect != -1 ? font.effect : info.effect,
          font.color != -1 ? font.color : info.color};
}

// No argument: the part is not drawn; x, y and more: drawn there. false for one
// argument, which is no form of these commands.
bool SetPartAt(const CommandArguments& arguments, uint32_t part, platform::Point& at) {
  if (arguments.count == 1) return false;
  if (arguments.count == 0) {
    theSaveSlotDisplay.flags &= ~part;
    return false;
  }
  theSaveSlotDisplay.flags |= part;
  at = {arguments.Int(0), arguments.Int(1)};
  return true;
}

// The default font effect is the info font's for the whole drawing.
class InfoFontEffect {
 public:
  InfoFontEffect() : saved_(theSystemData.DefaultFontEffect) {
    theSystemData.DefaultFontEffect = theSaveSlotDisplay.infoFont.effect;
  }
  ~InfoFontEffect() { theSystemData.DefaultFontEffect = saved_; }
  InfoFontEffect(const InfoFontEffect&) = delete;
  InfoFontEffect& operator=(const InfoFontEffect&) = delete;

 private:
  int32_t saved_;
};

// The thumbnail at the thumbnail size: the saved picture, scaled when its size differs.
std::unique_ptr<classSurface> ThumbnailSurface(const std::vector<uint8_t>& bmp) {
  auto picture = std::make_unique<classSurface>();
  if (!picture->DecodeBmp(bmp.data(), bmp.size()) || picture->imagePixels == nullptr) return nullptr;
  const int32_t width = theSaveSlotDisplay.thumbnailWidth;
  const int32_t height = theSaveSlotDisplay.thumbnailHeight;
  if (picture->width == width && picture->height == height) return picture;
  auto scaled = std::make_unique<classSurface>();
  if (!scaled->Create(width, height, 32)) return nullptr;
  scaled->kind = SurfaceOpaque;
  StretchPlane({scaled->imagePixels, width, height}, 0, 0, width, height,
               {picture->imagePixels, picture->width, picture->height}, 0, 0, picture->width, picture->height);
  return scaled;
}

void AddThumbnail(classGraphicLayer& layer, const std::vector<uint8_t>& bmp) {
  std::unique_ptr<classSurface> surface = ThumbnailSurface(bmp);
  if (surface == nullptr) return;
  auto sprite = std::make_unique<classSprite>();
  sprite->Kind = SpriteOwnPicture;
  sprite->Width = surface->width;
  sprite->Height = surface->height;
  sprite->SourceRect = {0, 0, surface->width, surface->height};
  sprite->X = theSaveSlotDisplay.thumbnailAt.x;
  sprite->Y = theSaveSlotDisplay.thumbnailAt.y;
  sprite->Visible = 1;
  sprite->Source = surface.release();
  if (classSprite* added = layer.AddSprite(std::move(sprite))) added->Invalidate();
}

void AddText(classGraphicLayer& layer, const char* text, platform::Point at, const SaveSlotFont& font) {
  if (text[0] == '\0') return;
  const SaveSlotFont resolved = Resolved(font);
  classSprite* sprite = layer.AddTextSprite(text, resolved.slot, static_cast<uint32_t>(resolved.color), at.x, at.y,
                                            resolved.effect, 0xFFFFFFFF, 0xFFFFFFFF);
  if (sprite == nullptr) return;
  sprite->Visible = 1;
  sprite->Invalidate();
}

// Character by character inside the clipping rectangle with the line-head rule; when
// the rectangle is full, "…" follows the last character that fitted.
void AddClippedText(classGraphicLayer& layer, const char* text, const SaveSlotFont& font) {
  const SaveSlotFont resolved = Resolved(font);
  const auto color = static_cast<uint32_t>(resolved.color);
  const platform::Rect savedRect = layer.TextRect;
  const platform::Point savedCursor{layer.CursorX, layer.CursorY};
  layer.TextRect = theSaveSlotDisplay.comment2Clip;
  layer.CursorX = layer.LastPutX = layer.TextRect.left;
  layer.CursorY = layer.LastPutY = layer.TextRect.top;
  layer.PageFull = 0;
  for (const char* p = text; *p != '\0'; p = platform::NextChar(p)) {
    HangLineHead(layer, p);
    if (layer.PageFull != 0) {
      layer.CursorX = layer.LastPutX;
      layer.CursorY = layer.LastPutY;
      layer.PutCharacter(kEllipsis, resolved.slot, color, resolved.effect, layer.ShadowColor, layer.BorderColor);
      break;
    }
    const std::string character(p, platform::NextChar(p));
    layer.PutCharacter(character.c_str(), resolved.slot, color, resolved.effect, layer.ShadowColor,
                       layer.BorderColor);
  }
  layer.TextRect = savedRect;
  layer.CursorX = savedCursor.x;
  layer.CursorY = savedCursor.y;
  layer.PageFull = 0;
}

bool IsEmptyRect(const platform::Rect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// The rest of the text from the start setting on, which is held to the text.
const char* Comment1Of(const std::string& text) {
  const auto start = static_cast<size_t>(
      std::clamp<int64_t>(theSystemData.SaveDataIndexCommentStartLength, 0, static_cast<int64_t>(text.size())));
  return text.c_str() + start;
}

void DrawSlotInfo(classGraphicLayer& layer, const SaveFileInfo& info, const std::string& date) {
  const SaveSlotDisplay& display = theSaveSlotDisplay;
  if ((display.flags & kShowThumbnail) != 0) AddThumbnail(layer, info.thumbnail);
  if ((display.flags & kShowDate) != 0) AddText(layer, date.c_str(), display.dateAt, display.infoFont);
  if ((display.flags & kShowComment1) != 0) {
    AddText(layer, Comment1Of(info.text), display.comment1At, display.comment1Font);
  }
  if ((display.flags & kShowComment2) != 0 && !info.comment.empty()) {
    if (IsEmptyRect(display.comment2Clip)) {
      AddText(layer, info.comment.c_str(), display.comment2At, display.comment2Font);
    } else {
      AddClippedText(layer, info.comment.c_str(), display.comment2Font);
    }
  }
}

}  // namespace

CommandResult CommandSaveDataCheck(ScriptEngine&, const CommandArguments& arguments) {
  if (!OneSlotForm(arguments)) return nullptr;
  return IntegerResult(SaveSlotExists(SlotArgument(arguments)) ? 1 : 0);
}

CommandResult CommandSaveDataDelete(ScriptEngine&, const CommandArguments& arguments) {
  if (!OneSlotForm(arguments)) return nullptr;
  const int32_t slot = SlotArgument(arguments);
  if (SaveSlotExists(slot)) DeleteSaveSlot(slot);
  return nullptr;
}

CommandResult CommandSaveDataCopy(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count >= 2 && SaveSlotExists(arguments.Int(0))) CopySaveSlot(arguments.Int(0), arguments.Int(1));
  return nullptr;
}

CommandResult CommandSaveDataThumbnailChange(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count >= 2) ReplaceSaveThumbnail(SaveSlotFileName(arguments.Int(0)).c_str(), arguments.Text(1));
  return nullptr;
}

CommandResult CommandSaveDataCommentChange(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count >= 2) AppendSaveSlotComment(arguments.Int(0), arguments.Text(1));
  return nullptr;
}

// Outside a choice and a sub-menu or area script the running state is saved; inside one
// the snapshot taken before it began, with the new comment.
CommandResult CommandSaveDataSave(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count < 1 || arguments.count > 2) return nullptr;
  const int32_t slot = arguments.Int(0);
  const char* comment = arguments.count >= 2 ? arguments.Text(1) : "";
  const bool inChoice = engine.selectState == 1 || engine.selectState == 2;
  const bool inSystemScript = engine.frameTop != nullptr && engine.frameTop->systemScript == 1;
  PlayerSave(slot, inChoice || inSystemScript ? SaveCopyOfSnapshot : SaveDataWriteSlotComment, engine, comment);
  return nullptr;
}

CommandResult CommandSaveDataLoad(ScriptEngine& engine, const CommandArguments& arguments) {
  if (!OneSlotForm(arguments)) return nullptr;
  const int32_t slot = SlotArgument(arguments);
  if (slot < 0) return nullptr;
  for (int icon = 0; icon < kModeIconCount; ++icon) HideModeIcon(engine, icon);
  WaitForLoadCapture(engine);
  if (!SaveSlotLoadable(slot)) return nullptr;
  theSystemData.LoadRequestSlot = slot;
  theSystemData.LoadRequested = 1;
  EndRunningWaits();
  return nullptr;
}

CommandResult CommandGraphicCreateSaveData(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 4) return nullptr;
  if (engine.layerList == nullptr) return IntegerResult(0);
  const InfoFontEffect effect;
  const int32_t number = arguments.Int(0);
  const int32_t slot = arguments.Int(1);
  SaveFileInfo info;
  if (!SaveSlotExists(slot) || !ReadSaveSlotInfo(slot, info)) return IntegerResult(0);
  SaveSlotDisplay& display = theSaveSlotDisplay;
  if (display.dateFormat.Get() == nullptr) display.dateFormat.Set(kDefaultDateFormat);
  const std::string date = FormatSaveDate(display.dateFormat.Get(), display.dateSelectors, info.lastWrite);
  std::lock_guard lock(ScreenLock);
  engine.layerList->DeleteLayer(number);
  classGraphicLayer* layer = engine.layerList->CreateLayer(number);
  if (layer == nullptr) return IntegerResult(0);
  DrawSlotInfo(*layer, info, date);
  layer->SetPosition(arguments.Int(2), arguments.Int(3));
  layer->SetVisible(1);
  layer->Invalidate();
  return IntegerResult(1);
}

CommandResult CommandSaveDataDisplaySetToFont(ScriptEngine&, const CommandArguments& arguments) {
  SetFontFrom(arguments, theSaveSlotDisplay.infoFont);
  return nullptr;
}

CommandResult CommandSaveDataDisplaySetToComment1Font(ScriptEngine&, const CommandArguments& arguments) {
  SetFontFrom(arguments, theSaveSlotDisplay.comment1Font);
  return nullptr;
}

CommandResult CommandSaveDataDisplaySetToComment2Font(ScriptEngine&, const CommandArguments& arguments) {
  SetFontFrom(arguments, theSaveSlotDisplay.comment2Font);
  return nullptr;
}

// A size of 0 or less keeps the old one; none is larger than the window.
CommandResult CommandSaveDataDisplaySetToGraphic(ScriptEngine&, const CommandArguments& arguments) {
  SaveSlotDisplay& display = theSaveSlotDisplay;
  if (!SetPartAt(arguments, kShowThumbnail, display.thumbnailAt) || arguments.count < 4) return nullptr;
  const Size2& window = theSystemData.WindowSize;
  if (arguments.Int(2) > 0) display.thumbnailWidth = std::min(arguments.Int(2), std::max(window.width, 1));
  if (arguments.Int(3) > 0) display.thumbnailHeight = std::min(arguments.Int(3), std::max(window.height, 1));
  return nullptr;
}

// The selectors after the format replace all 16; those past the 16th are dropped.
CommandResult CommandSaveDataDisplaySetToDate(ScriptEngine&, const CommandArguments& arguments) {
  SaveSlotDisplay& display = theSaveSlotDisplay;
  if (!SetPartAt(arguments, kShowDate, display.dateAt) || arguments.count < 3) return nullptr;
  display.dateFormat.Set(arguments.Text(2));
  if (arguments.count < 4) return nullptr;
  std::fill(std::begin(display.dateSelectors), std::end(display.dateSelectors), 0);
  const uint32_t given = std::min<uint32_t>(arguments.count - 3, kDateSelectorCount);
  for (uint32_t i = 0; i < given; ++i) display.dateSelectors[i] = arguments.Int(3 + i);
  return nullptr;
}

CommandResult CommandSaveDataDisplaySetToComment1(ScriptEngine&, const CommandArguments& arguments) {
  SetPartAt(arguments, kShowComment1, theSaveSlotDisplay.comment1At);
  return nullptr;
}

CommandResult CommandSaveDataDisplaySetToComment2(ScriptEngine&, const CommandArguments& arguments) {
  SaveSlotDisplay& display = theSaveSlotDisplay;
  if (!SetPartAt(arguments, kShowComment2, display.comment2At)) return nullptr;
  display.comment2Clip = {0, 0, 0, 0};
  if (arguments.count >= 4) {
    display.comment2Clip = {arguments.Int(0), arguments.Int(1), arguments.Int(2), arguments.Int(3)};
  }
  return nullptr;
}

CommandResult CommandSavePopMenu(ScriptEngine&, const CommandArguments& arguments) {
  return PopMenu(arguments, MsgSaveMenuPopup);
}

CommandResult CommandLoadPopMenu(ScriptEngine&, const CommandArguments& arguments) {
  return PopMenu(arguments, MsgLoadMenuPopup);
}

CommandResult CommandFontPopMenu(ScriptEngine&, const CommandArguments& arguments) {
  return PopMenu(arguments, MsgFontMenuPopup);
}
