/*
 * Drives the text-box commands through scripts run against a real game window, including the box's
 * text, its replacement and removal, and StrIn reading a layer's sprites back as text. The box is
 * an edit child window kept in theMainWindow.childWindow, and Box() gives its handle or null.
 * Further tests inject mouse and key input to check dragging over scrolled text, and which keys
 * typed in the box still reach the game window's message hooks. The last test replaces the box
 * while another thread redraws the screen. Each test binds the engine to its own layer list, and
 * teardown drops the box and unbinds the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "game/main_window.h"
#include "game_window_fixture.h"
#include "graphics/edit_window.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/sprite.h"
#include "platform/ui/edit_control.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/virtual_keys.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

// The layer StrIn is asked to read.
constexpr int32_t kTextLayer = 20;

class TextBoxCommands : public GameWindowTest {
 protected:
  TextBoxCommands() {
    // A 640 x 480 game window is needed for the box to have a parent. The layer list is bound so
    // StrIn can find layers.
    EXPECT_TRUE(CreateGameWindow(640, 480, nullptr));
    engine_->layerList = &list_;
  }
  ~TextBoxCommands() override {
    // The box is dropped and the list unbound, so neither survives into later tests.
    theMainWindow.childWindow.reset();
    engine_->layerList = nullptr;
  }

  platform::HWND Box() const {
    return theMainWindow.childWindow ? theMainWindow.childWindow->hwnd.load() : nullptr;
  }

  classGraphicLayerList list_;
};

TEST_F(TextBoxCommands, TextRoundTripsThroughTheBox) {
  // Double-byte text survives the round trip. An empty box reads back as an empty string, not as
  // no value.
  ASSERT_TRUE(Run("TextBoxSet(100, 200, 300, 32, 255); TextBoxStringSet(\"山田太郎\"); String[0] = TextBoxStringGet();"
                  "TextBoxStringSet(\"\"); String[1] = TextBoxStringGet();"));
  EXPECT_EQ(StringOf(0), "山田太郎");
  EXPECT_EQ(StringOf(1), "") << "an empty box gives an empty string, not no value";
}

TEST_F(TextBoxCommands, WithoutABoxGetIsEmptyAndSetDoesNothing) {
  // With no box, the getter yields an empty string and the setter and delete are no-ops.
  ASSERT_TRUE(Run("TextBoxStringSet(\"x\"); String[0] = TextBoxStringGet(); TextBoxDelete();"));
  EXPECT_EQ(StringOf(0), "");
  EXPECT_EQ(Box(), nullptr);
}

TEST_F(TextBoxCommands, SettingTwiceLeavesTheSecondBox) {
  // The second TextBoxSet replaces the first box. It takes the new position and colour and starts
  // with no text.
  ASSERT_TRUE(Run("TextBoxSet(10, 10, 100, 20); TextBoxStringSet(\"first\"); TextBoxSet(50, 60, 200, 24, 255);"
                  "String[0] = TextBoxStringGet();"));
  ASSERT_NE(Box(), nullptr);
  auto* box = dynamic_cast<classEditWindow*>(theMainWindow.childWindow.get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->x, 50);
  EXPECT_EQ(box->textColor, 255u);
  EXPECT_EQ(StringOf(0), "") << "the first box's text went with it";
  ASSERT_TRUE(Run("TextBoxDelete();"));
  EXPECT_EQ(Box(), nullptr);
}

TEST_F(TextBoxCommands, BadSizesMakeNoBox) {
  // A zero width, a negative height and a 9000-pixel width are each refused.
  ASSERT_TRUE(Run("TextBoxSet(0, 0, 0, 20); TextBoxSet(0, 0, 100, -5); TextBoxSet(0, 0, 9000, 20);"));
  EXPECT_EQ(Box(), nullptr);
}

TEST_F(TextBoxCommands, SelectionBackgroundFollowsTheTextColour) {
  struct Case {
    uint32_t text;
    uint32_t highlight;
    uint32_t expected;
  } cases[] = {
      {0x0000FF, kHighlightColor, kHighlightColor},
      {kHighlightColor, kHighlightColor, 0xFF0000},
      {0xFF0000, 0xFF0000, 0x000000},
      {0xFF0000, kHighlightColor, kHighlightColor},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectionBackground(c.text, c.highlight), c.expected) << std::hex << c.text;
}

TEST_F(TextBoxCommands, StrInReadsTheTextOfTheLayer) {
  classGraphicLayer* layer = list_.CreateLayer(kTextLayer);
  ASSERT_NE(layer, nullptr);
  // Each sprite gets a kind, an optional two-byte character, an optional heap string, and a number
  // kept in FontSlot.
  const auto add = [&](int32_t kind, const char* chars, const char* text, int32_t number) {
    auto sprite = std::make_unique<classSprite>();
    sprite->Kind = kind;
    if (chars) {
      sprite->Char[0] = static_cast<uint8_t>(chars[0]);
      sprite->Char[1] = static_cast<uint8_t>(chars[1]);
    }
    if (text) {
      sprite->Text = std::make_unique<char[]>(std::strlen(text) + 1);
      std::strcpy(sprite->Text.get(), text);
    }
    sprite->FontSlot = number;
    layer->AddSprite(std::move(sprite));
  };
  // Expected reading: the character, "@o(12)" for the original-font glyph, あ, nothing for the line
  // break, the text "xyz", then "@g(3)" for the graphic glyph.
  add(SpriteText, "A", nullptr, 0);
  add(SpriteOriginalFontGlyph, nullptr, nullptr, 12);
  add(SpriteText, "\x82\xA0", nullptr, 0);  // あ
  add(SpriteLineBreak, nullptr, nullptr, 0);
  add(SpriteText, nullptr, "xyz", 0);
  add(SpriteGraphicFontGlyph, nullptr, nullptr, 3);
  // A hole in the array is passed over.
  layer->Sprites[layer->SpriteCount] = nullptr;
  // Swapping the null slot with index 3 leaves the hole at index 3 and moves the line break to the
  // end. The count grows by one to cover the moved sprite.
  std::swap(layer->Sprites[3], layer->Sprites[layer->SpriteCount]);
  ++layer->SpriteCount;
  // A layer that does not exist gives an empty string. With no argument, no value is assigned and
  // "kept" stays.
  ASSERT_TRUE(Run("String[0] = StrIn(20); String[1] = StrIn(99); String[2] = \"kept\"; String[2] = StrIn();"));
  EXPECT_EQ(StringOf(0), "A@o(12)あxyz@g(3)");
  EXPECT_EQ(StringOf(1), "");
  EXPECT_EQ(StringOf(2), "kept") << "no argument: no value";
}

// Builds a left-button SDL event: a motion event with the button held, or a single-click press or
// release, at window coordinates.
SDL_Event MouseEvent(uint32_t type, int x, int y) {
  SDL_Event event{};
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    event.motion.state = SDL_BUTTON_LMASK;
    event.motion.x = x;
    event.motion.y = y;
  } else {
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
  }
  return event;
}

// A text wider than the box, typed to its end, is drawn scrolled: its end lies at about
// three quarters of the box. Dragged from inside it, a move onto the text extends the
// selection; a move past its drawn end is swallowed and selects nothing.
TEST_F(TextBoxCommands, MovesPastTheDrawnTextAreSwallowed) {
  ASSERT_TRUE(Run("TextBoxSet(100, 200, 300, 32, 255);"));
  const platform::HWND game = theMainWindow.hwnd;
  // Presses apart, so that none is a double click, which would select all.
  struct Case {
    int fromBoxX;
    int toBoxX;
    bool selects;
  };
  // The click puts focus in the box, and the twenty double-byte characters typed next overflow its
  // width.
  ASSERT_TRUE(platform::InjectClick(game, {250, 216}, platform::InjectedButton::Left));
  platform::DispatchAll();
  ASSERT_TRUE(platform::InjectText(game, "あいうえおかきくけこさしすせそたちつてと"));
  platform::DispatchAll();
  platform::ReadShownFrame(game);
  // A drag from 30 to 200 stays on the drawn text and selects. A drag from 60 to 290 passes the
  // drawn end, at roughly 225 of the 300-pixel width, and selects nothing.
  for (const Case c : {Case{30, 200, true}, Case{60, 290, false}}) {
    Push(MouseEvent(SDL_MOUSEBUTTONDOWN, 100 + c.fromBoxX, 216));
    platform::DispatchAll();
    Push(MouseEvent(SDL_MOUSEMOTION, 100 + c.toBoxX, 216));
    platform::DispatchAll();
    uint32_t start = 0;
    uint32_t end = 0;
    // EM_GETSEL writes the selection bounds through the two pointers.
    platform::SendMessage(Box(), platform::EM_GETSEL, reinterpret_cast<platform::WPARAM>(&start),
                          reinterpret_cast<platform::LPARAM>(&end));
    EXPECT_EQ(end > start, c.selects) << c.toBoxX << ": " << start << " to " << end;
    // Releasing the button ends the drag, so the next case starts with a fresh press.
    Push(MouseEvent(SDL_MOUSEBUTTONUP, 100 + c.toBoxX, 216));
    platform::DispatchAll();
  }
}

// Records the key messages that reach the game window's hooks.
class KeyRecorder : public classWindowMessageHook {
 public:
  bool OnMessage(platform::HWND, platform::UINT message, platform::WPARAM wParam, platform::LPARAM) override {
    // Only key-down and system-key-down messages are recorded.
    if (message == platform::WM_KEYDOWN || message == platform::WM_SYSKEYDOWN) keys.push_back(static_cast<int>(wParam));
    return false;
  }
  std::vector<int> keys;
};

TEST_F(TextBoxCommands, KeysInTheBoxReachTheGameWindowUnlessDecideOrEditing) {
  ASSERT_TRUE(Run("TextBoxSet(100, 200, 300, 32, 255);"));
  KeyRecorder recorder;
  ASSERT_TRUE(theMainWindow.AddMessageHook(&recorder));
  const platform::HWND game = theMainWindow.hwnd;
  const auto reached = [&](int key) {
    recorder.keys.clear();
    EXPECT_TRUE(platform::InjectKey(game, key, true));
    EXPECT_TRUE(platform::InjectKey(game, key, false));
    platform::DispatchAll();
    // A key counts as having reached the window if its code appears among the recorded key downs.
    return std::find(recorder.keys.begin(), recorder.keys.end(), key) != recorder.keys.end();
  };
  struct Case {
    int key;
    bool decideIsSpace;
    bool posted;
  } cases[] = {
      {'A', false, true},
      {platform::VK_F1, false, true},
      {platform::VK_CONTROL, false, true},
      {platform::VK_RETURN, false, false},
      {platform::VK_RETURN, true, true},
      {platform::VK_SPACE, true, false},
      {platform::VK_BACK, false, false},
      {platform::VK_DELETE, false, false},
      {platform::VK_LEFT, false, false},
      {platform::VK_DOWN, false, false},
  };
  for (const Case& c : cases) {
    // Changes which key decides before each case.
    theSystemData.DecideKeys.SetOne(c.decideIsSpace ? platform::VK_SPACE : platform::VK_RETURN);
    EXPECT_EQ(reached(c.key), c.posted) << c.key << (c.decideIsSpace ? " with Space deciding" : "");
  }
  theSystemData.DecideKeys.SetOne(platform::VK_RETURN);
  recorder.keys.clear();
  SDL_Event altEnter{};
  altEnter.type = SDL_KEYDOWN;
  altEnter.key.state = SDL_PRESSED;
  // Alt+Enter is pushed as raw SDL events carrying the left-Alt modifier. It must reach the game
  // window even though Return decides.
  altEnter.key.keysym = {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, 0};
  Push(altEnter);
  altEnter.type = SDL_KEYUP;
  altEnter.key.state = SDL_RELEASED;
  Push(altEnter);
  platform::DispatchAll();
  EXPECT_NE(std::find(recorder.keys.begin(), recorder.keys.end(), platform::VK_RETURN), recorder.keys.end())
      << "Alt+Enter reaches the game window";
  // The hook is removed before the recorder on the stack goes away, and queued messages are
  // drained.
  theMainWindow.RemoveMessageHook(&recorder);
  platform::DispatchAll();
}

// The frame thread's update reads childWindow while the game thread replaces it.
TEST_F(TextBoxCommands, SetAndDeleteWhileTheScreenIsUpdated) {
  std::atomic<bool> stop{false};
  std::thread updates([&] {
    while (!stop) {
      theMainWindow.UpdateScreenLocked();
      std::this_thread::yield();
    }
  });
  // Each round creates, deletes and creates a box again, so the screen thread keeps meeting a
  // replaced or missing child window. The last round leaves a box.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(Run("TextBoxSet(10, 10, 100, 20); TextBoxDelete(); TextBoxSet(0, 0, 50, 20);"));
  stop = true;
  updates.join();
  EXPECT_NE(Box(), nullptr);
}

}  // namespace
}  // namespace quon_test
