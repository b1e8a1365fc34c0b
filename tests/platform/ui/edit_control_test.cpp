/*
 * Tests an edit control created as a child of a recording window. The fixture paints a flat scene
 * into the parent, places a 300 x 32 "EDIT" box on it with red text and a highlight colour, and
 * gives it focus. The tests then drive it with injected text, keys, compositions and messages.
 * Text goes in as UTF-8 from the keyboard or input method and is read back with WM_GETTEXT as
 * Shift-JIS bytes. Draw dispatches the queued events and reads the parent's pixels, and each input
 * helper ends with Draw, so every check sees the box after it has handled the input.
 */
#include "platform/ui/edit_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/event_injection.h"
#include "platform/ui/text_input.h"
#include "platform/ui/virtual_keys.h"
#include "ui_fixture.h"

namespace platform {
namespace {

constexpr uint32_t kScene = 0x204060;  // 0x00RRGGBB
constexpr uint32_t kTextRed = 0x0000FF;    // COLORREF
// Given as a COLORREF like kTextRed, so it reads back from the pixels as 0x0078D7, the value the
// selection test counts; kTextRed likewise shows as 0xFF0000.
constexpr uint32_t kHighlight = 0xD77800;
// Left, top, right, bottom: a box 300 pixels wide and 32 high, and the font is made 32 pixels high
// to match.
constexpr Rect kBox{100, 200, 400, 232};

class EditControlTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::vector<uint32_t> scene(640 * 480, kScene);
    // The scene is presented before the box exists, so the box draws over it and any pixel the box
    // leaves alone keeps kScene.
    ASSERT_TRUE(Present(parent_.handle(), {scene.data(), 640, 480}, nullptr));
    WindowSpec spec;
    spec.parent = parent_.handle();
    spec.className = "EDIT";
    spec.style = WS_CHILD | WS_VISIBLE;
    spec.x = kBox.left;
    spec.y = kBox.top;
    spec.width = kBox.right - kBox.left;
    spec.height = kBox.bottom - kBox.top;
    box_ = CreateWindow(spec);
    ASSERT_NE(box_, nullptr);
    EditFont font{"IPAGothic", spec.height};
    SendMessage(box_, WM_SETFONT, reinterpret_cast<WPARAM>(&font), 0);
    SendMessage(box_, EM_SETCOLORS, kTextRed, kHighlight);
    // Focus makes the text and keys injected into the parent reach the box.
    SetFocus(box_);
    Draw();
  }
  void TearDown() override {
    DestroyWindow(box_);
    UiTest::TearDown();
  }

  WindowPixels Draw() {
    DispatchAll();
    return ReadWindowPixels(parent_.handle());
  }
  std::string Text() {
    char buffer[256] = {};
    // The zeroed 256-byte buffer keeps the result terminated; its size goes in wParam.
    SendMessage(box_, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  void Type(const std::string& utf8) {
    ASSERT_TRUE(InjectText(parent_.handle(), utf8));
    Draw();
  }
  void Stroke(int key) {
    ASSERT_TRUE(InjectKey(parent_.handle(), key, true));
    ASSERT_TRUE(InjectKey(parent_.handle(), key, false));
    Draw();
  }
  void SetText(const char* sjis) {
    SendMessage(box_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(sjis));
    Draw();
  }
  void Compose(const std::string& utf8) {
    ASSERT_TRUE(InjectComposition(parent_.handle(), utf8));
  }
  // Pixels of the box that differ, leaving out the underline's row and the columns
  // around the given carets, where only one of the two pictures may show them.
  static size_t Differing(const WindowPixels& a, const WindowPixels& b, std::vector<int> carets) {
    size_t count = 0;
    // Stops one row short of the bottom, the row that holds the composition's underline; a caret
    // at x = 100 drops columns 98 to 102.
    for (int y = kBox.top; y < kBox.bottom - 1; ++y) {
      for (int x = kBox.left; x < kBox.right; ++x) {
        const bool nearCaret = std::any_of(carets.begin(), carets.end(), [x](int c) { return x >= c - 2 && x <= c + 2; });
        count += !nearCaret && a.pixels[y * a.width + x] != b.pixels[y * b.width + x];
      }
    }
    return count;
  }
  // Counts pixels exactly equal to rgb in the half-open area, rows top to bottom - 1 and columns
  // left to right - 1.
  static size_t Count(const WindowPixels& pixels, uint32_t rgb, const Rect& area) {
    size_t count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) count += pixels.pixels[y * pixels.width + x] == rgb;
    }
    return count;
  }

  RecordingWindow parent_;
  HWND box_ = nullptr;
};

TEST_F(EditControlTest, TextComesBackAsShiftJis) {
  struct Case {
    const char* set;
    const char* get;
  };
  // Each pair is what WM_SETTEXT gets and what WM_GETTEXT must give back; a lead byte at the end
  // or before a space is dropped, and the bytes after it are kept.
  const Case cases[] = {
      {"\x8E\x52\x93\x63\x91\xBE\x98\x59", "\x8E\x52\x93\x63\x91\xBE\x98\x59"},  // 山田太郎
      {"", ""},
      {"\xED\x40", "\xED\x40"},  // one of CP932's two codes, kept as set
      {"\x87\x90", "\x87\x90"},
      {"A\x81", "A"},  // a lone lead byte starts no character
      {"\x81 A", " A"},
  };
  for (const Case& c : cases) {
    SendMessage(box_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.set));
    Draw();
    EXPECT_EQ(Text(), c.get) << c.set;
    // The length counts bytes, so it equals the size of the expected Shift-JIS string, not a count
    // of characters.
    EXPECT_EQ(SendMessage(box_, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(std::string(c.get).size()));
  }
}

TEST_F(EditControlTest, TypedTextKeepsOnlyCharactersWithAShiftJisForm) {
  Type("山田");
  EXPECT_EQ(Text(), "\x8E\x52\x93\x63");
  // A character without a Shift-JIS form is dropped, leaving the text unchanged.
  Type("\xF0\x9F\x98\x80");  // an emoji
  EXPECT_EQ(Text(), "\x8E\x52\x93\x63");
  // The literal is split so the b is not read as a further hex digit of the escape before it; the
  // same split is made below wherever a letter from A to F follows a hex escape.
  SDL_SetClipboardText("a\xF0\x9F\x98\x80" "b髙");
  ASSERT_TRUE(InjectKey(parent_.handle(), VK_CONTROL, true));
  // Ctrl is held around the V stroke so the box reads Ctrl+V and pastes the clipboard; a and b and
  // the last character are kept and the one between is dropped.
  Stroke('V');
  ASSERT_TRUE(InjectKey(parent_.handle(), VK_CONTROL, false));
  Draw();
  EXPECT_EQ(Text(), "\x8E\x52\x93\x63" "ab\xFB\xFC");
}

TEST_F(EditControlTest, ADownAndUpPushedTogetherEditOnce) {
  Type("abc");
  // Stroke queues the down and the up before one Draw dispatches both, and only one character of
  // "abc" is erased.
  Stroke(VK_BACK);
  EXPECT_EQ(Text(), "ab");
}

TEST_F(EditControlTest, CompositionIsDrawnUnderlinedAndTakesTheKeys) {
  Type("a");
  const Rect before = TextInputRect();
  ASSERT_TRUE(TextInputActive());
  ASSERT_TRUE(InjectComposition(parent_.handle(), "やまだ"));
  const WindowPixels composing = Draw();
  // 0xFF0000 is kTextRed as it shows in the pixels, so the composition is drawn in the text
  // colour.
  EXPECT_GT(Count(composing, 0xFF0000, kBox), 20u) << "the composition in the text colour";
  parent_.Forget();
  // Return, Escape and Backspace each go down and up while the composition is open.
  for (int key : {VK_RETURN, VK_ESCAPE, VK_BACK}) Stroke(key);
  EXPECT_EQ(Text(), "a") << "keys during a composition edit nothing";
  ASSERT_TRUE(InjectText(parent_.handle(), "山田"));
  Draw();
  EXPECT_EQ(Text(), "a\x8E\x52\x93\x63");
  // The commit moved the caret right past the committed text, and the input method's rectangle
  // moved with it.
  EXPECT_GT(TextInputRect().left, before.left) << "the input method's rectangle follows the caret";
}

// The composition is shown where the caret stands, the text after it moved on: the
// picture is that of the text with the composition in it, and the commit puts it there.
// The caret is moved by the arrow keys or set, as a player or a script puts it.
TEST_F(EditControlTest, CompositionIsShownInsertedAtTheCaret) {
  struct Case {
    const char* name;
    const char* text;  // Shift-JIS
    int rights;        // Right strokes from the start; -1: EM_SETSEL
    uint32_t caret;    // bytes
    const char* composed;
    const char* result;  // Shift-JIS
  };
  const Case cases[] = {
      {"in the middle, by the keys", "ABCD", 2, 2, "かな", "AB\x82\xA9\x82\xC8" "CD"},
      {"in the middle, set", "ABCD", -1, 2, "かな", "AB\x82\xA9\x82\xC8" "CD"},
      {"at the start", "\x83\x5C\x83\x89", 0, 0, "かな", "\x82\xA9\x82\xC8\x83\x5C\x83\x89"},  // ソラ
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected picture is drawn first from the result text set in one step; the text is then
    // reset and the caret placed, so the composition must reproduce that picture.
    SetText(c.result);
    const WindowPixels expected = Draw();
    SetText(c.text);
    // Equal ends put the caret at c.caret with nothing selected; the other cases move it from 0
    // with Right strokes instead, two strokes giving byte 2 in "ABCD".
    if (c.rights < 0) SendMessage(box_, EM_SETSEL, c.caret, c.caret);
    for (int i = 0; i < c.rights; ++i) Stroke(VK_RIGHT);
    // Both start at 9, a value no case expects, so an EM_GETSEL that writes nothing fails the
    // checks.
    uint32_t start = 9;
    uint32_t end = 9;
    SendMessage(box_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, c.caret) << "without a selection both ends are the caret";
    EXPECT_EQ(end, c.caret);
    Compose(c.composed);
    const WindowPixels composing = Draw();
    // The caret that the text set at 0 may blink in the expected picture.
    EXPECT_EQ(Differing(composing, expected, {kBox.left}), 0u);
    // The rectangle is the box's bottom row alone, 300 pixels wide, where the underline lies.
    EXPECT_GT(Count(composing, 0xFF0000, {kBox.left, kBox.bottom - 1, kBox.right, kBox.bottom}), 30u)
        << "the composition is underlined";
    // Typing the same text commits the composition, which must land at the caret.
    Type(c.composed);
    EXPECT_EQ(Text(), c.result);
  }
}

// A composition wider than the box scrolls the box to keep its caret, at its end, in
// view; the committed text stands where the composition stood.
TEST_F(EditControlTest, ALongCompositionScrollsTheBoxToItsCaret) {
  const std::string composed = "あいうえおかきくけこさしすせそ";
  SetText("AB");
  SendMessage(box_, EM_SETSEL, 2, 2);
  Compose(composed);
  const WindowPixels composing = Draw();
  // Starts inverted so a bottom row with no red fails both checks below.
  int underlineFrom = kBox.right;
  int underlineTo = kBox.left;
  for (int x = kBox.left; x < kBox.right; ++x) {
    // Only red pixels of the bottom row, the underline, widen the span.
    if (composing.pixels[(kBox.bottom - 1) * composing.width + x] != 0xFF0000) continue;
    underlineFrom = std::min(underlineFrom, x);
    underlineTo = std::max(underlineTo, x);
  }
  EXPECT_EQ(underlineFrom, kBox.left) << "the composition's start is scrolled off";
  // The underline must end more than 16 pixels before the right edge and more than 150 pixels in
  // from the left.
  EXPECT_LT(underlineTo, kBox.right - 16) << "its end is in view, not cut at the edge";
  EXPECT_GT(underlineTo, kBox.left + 150);
  const int caret = TextInputRect().left;
  EXPECT_NEAR(caret, underlineTo + 1, 1) << "the input method's rectangle at the composition's caret";
  Type(composed);
  // Two bytes of "AB" plus two bytes for each of the 15 composed characters, 32 in all.
  EXPECT_EQ(Text().size(), 2 + 2 * 15u);
  const WindowPixels after = Draw();
  // After the commit the box, apart from the columns around the caret, looks as it did while
  // composing, so the committed text stands where the composition stood.
  EXPECT_EQ(Differing(after, composing, {caret}), 0u);
}

TEST_F(EditControlTest, TextIsDrawnOnTheSceneWithTheSelectionColour) {
  SendMessage(box_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("\xFB\xFC" "ABCD"));
  Draw();
  // Selects bytes 0 to 2, the first two-byte character.
  SendMessage(box_, EM_SETSEL, 0, 2);
  const WindowPixels pixels = Draw();
  ASSERT_EQ(pixels.width, 640);
  EXPECT_GT(Count(pixels, 0xFF0000, kBox), 20u) << "red text";
  EXPECT_GT(Count(pixels, 0x0078D7, kBox), 100u) << "the selection";
  // Of the box's 9600 pixels more than 3000 still show the scene, so the box paints no background
  // of its own.
  EXPECT_GT(Count(pixels, kScene, kBox), 3000u) << "no background: the scene shows";
  uint32_t start = 9;
  uint32_t end = 9;
  SendMessage(box_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);
}

TEST_F(EditControlTest, KeysAndClicksInTheBoxGoToItNotToTheParent) {
  parent_.Forget();
  Stroke('A');
  // (105, 205) lies inside kBox, so the click goes to the box; the later click at (10, 10) lies
  // outside it and reaches the parent.
  ASSERT_TRUE(InjectClick(parent_.handle(), {kBox.left + 5, kBox.top + 5}, InjectedButton::Left));
  Draw();
  EXPECT_TRUE(parent_.Seen(WM_KEYDOWN).empty());
  EXPECT_TRUE(parent_.Seen(WM_LBUTTONDOWN).empty());
  ASSERT_TRUE(InjectClick(parent_.handle(), {10, 10}, InjectedButton::Left));
  Draw();
  EXPECT_EQ(parent_.Seen(WM_LBUTTONDOWN).size(), 1u);
  // ImGui must not have left its settings file in the working directory.
  EXPECT_FALSE(std::filesystem::exists("imgui.ini"));
}

TEST_F(EditControlTest, SizesOutsideTheRangeMakeNoBox) {
  // Widths of zero, minus one and one past kMaxWindowSide each make CreateWindow return null.
  for (const int size : {0, -1, kMaxWindowSide + 1}) {
    WindowSpec spec;
    spec.parent = parent_.handle();
    spec.className = "EDIT";
    spec.width = size;
    spec.height = 20;
    EXPECT_EQ(CreateWindow(spec), nullptr) << size;
  }
}

}  // namespace
}  // namespace platform
