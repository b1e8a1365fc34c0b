/*
 * Commands that create, delete, read and write the single edit box held in the game window's
 * childWindow, and StrIn, which rebuilds the text shown on a layer from its sprites. The box is
 * always replaced through SwapTextBox: the pointer changes under ScreenLock and the old box is
 * destroyed outside it. Reading and writing the box send window messages to its handle, and
 * without a box they do nothing or give empty text.
 */
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/edit_window.h"
#include "graphics/frame_thread.h"
#include "graphics/window.h"
#include "platform/ui/edit_control.h"
#include "platform/ui/message_queue.h"
#include "script/commands/commands.h"
#include "script/commands/layer_command_rules.h"

namespace {

// The frame thread's screen update reads childWindow: it changes under ScreenLock, and
// the box it held goes after the lock is let go, since destroying it waits for the UI
// thread.
std::unique_ptr<classWindow> SwapTextBox(std::unique_ptr<classWindow> box) {
  std::lock_guard lock(ScreenLock);
  std::swap(theGameWindow.childWindow, box);
  return box;
}

// Null without a box. Only the game thread changes childWindow.
platform::HWND TextBoxWindow() {
  const classWindow* box = theGameWindow.childWindow.get();
  return box ? box->hwnd.load() : nullptr;
}

void AppendSpriteText(const classSprite& sprite, std::string& text) {
  switch (sprite.Kind) {
    case SpriteText:
      if (sprite.Text) {
        text += sprite.Text.get();
      } else {
        // A single character takes two bytes when its second byte is nonzero, and one byte
        // otherwise.
        text.append(reinterpret_cast<const char*>(sprite.Char), sprite.Char[1] != 0 ? 2 : 1);
      }
      break;
    case SpriteOriginalFontGlyph:
      // Font glyphs are written back as @o or @g markup with their slot number.
      text += "@o(" + std::to_string(sprite.FontSlot) + ")";
      break;
    case SpriteGraphicFontGlyph:
      text += "@g(" + std::to_string(sprite.FontSlot) + ")";
      break;
    default:
      break;
  }
}

}  // namespace

CommandResult CommandTextBoxSet(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count < 4) return nullptr;
  // The old box is taken out and destroyed before the new one is created.
  SwapTextBox(nullptr).reset();
  auto box = std::make_unique<classEditWindow>();
  // The fifth argument, the color, is optional and defaults to 0.
  const uint32_t color = arguments.count >= 5 ? static_cast<uint32_t>(arguments.Int(4)) : 0;
  if (box->Create(theGameWindow.hwnd, arguments.Int(0), arguments.Int(1), arguments.Int(2), arguments.Int(3), color)) {
    // If creation fails, no box is stored and the new one is destroyed at the end of scope.
    SwapTextBox(std::move(box));
  }
  return nullptr;
}

CommandResult CommandTextBoxDelete(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count != 0) return nullptr;
  SwapTextBox(nullptr).reset();
  return nullptr;
}

CommandResult CommandTextBoxStringGet(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count != 0) return nullptr;
  const platform::HWND box = TextBoxWindow();
  // Without a box, the result is empty text.
  if (!box) return TextResult("");
  // A negative length is clamped to 0, and the buffer keeps one extra byte for the terminator. For
  // example, a length of 5 gives 6 bytes.
  const auto length = static_cast<size_t>(std::max<platform::LRESULT>(platform::SendMessage(box, platform::WM_GETTEXTLENGTH, 0, 0), 0));
  std::vector<char> text(length + 1, '\0');
  platform::SendMessage(box, platform::WM_GETTEXT, text.size(), reinterpret_cast<platform::LPARAM>(text.data()));
  return TextResult(text.data());
}

CommandResult CommandTextBoxStringSet(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count < 1) return nullptr;
  if (const platform::HWND box = TextBoxWindow()) {
    platform::SendMessage(box, platform::WM_SETTEXT, 0, reinterpret_cast<platform::LPARAM>(arguments.Text(0)));
  }
  return nullptr;
}

CommandResult CommandStrIn(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count < 1) return nullptr;
  std::string text;
  {
    std::lock_guard lock(ScreenLock);
    if (const classGraphicLayer* layer = FindSceneLayer(engine, arguments.Int(0))) {
      // The count is clamped to the array bounds, so a bad SpriteCount cannot read past Sprites.
      const int32_t used = std::clamp(layer->SpriteCount, 0, kMaxSpritesPerLayer);
      for (int32_t i = 0; i < used; ++i) {
        if (const classSprite* sprite = layer->Sprites[i]) AppendSpriteText(*sprite, text);
      }
    }
  }
  // The text is gathered under ScreenLock, but the result is built after the lock is released.
  return TextResult(text.c_str());
}
