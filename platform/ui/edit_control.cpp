/*
 * A one-line edit-box child window whose text lives in UTF-8 while its messages use Shift-JIS.
 * Handle answers the window messages, converting texts and selections between Shift-JIS byte
 * offsets and UTF-8 offsets. Keys, mouse events and committed text go to the parent's overlay, and
 * a frame runs at once. DrawOverlay draws an ImGui InputText each frame. Its callback applies any
 * text or selection set by a message (pendingText_, pendingSelection_) and copies the box's
 * selection back. While an input-method composition is open, the box's own text is drawn invisibly
 * and the line with the composition is drawn over it.
 */
#include "platform/ui/edit_control.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/core/crt.h"
#include "platform/ui/edit_control_internal.h"
#include "platform/ui/text_input.h"
#include "platform/ui/virtual_keys.h"

namespace platform {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Keeps the low 24 bits and sets the top byte, making the colour opaque in ImGui's packing.
ImU32 ImColorOf(uint32_t colorRef) { return 0xFF000000u | (colorRef & 0xFFFFFF); }

// A byte sequence counts as a character when converting it yields no kReplacement.
bool IsCharacter(std::string_view sjis) {
  return ShiftJisToUtf8(sjis).find(kReplacement) == std::string::npos;
}

// The bytes that form characters; a byte that starts none is dropped.
std::string CharactersOnly(std::string_view sjis) {
  std::string kept;
  size_t at = 0;
  while (at < sjis.size()) {
    // A lead byte makes the loop try a pair. A pair cut off by the end, or one that does not
    // convert, drops only its first byte, so the loop retries from the second byte, which may
    // still be kept on its own.
    const size_t length = IsDBCSLeadByte(static_cast<uint8_t>(sjis[at])) ? 2 : 1;
    if (at + length <= sjis.size() && IsCharacter(sjis.substr(at, length))) {
      kept.append(sjis.substr(at, length));
      at += length;
    } else {
      ++at;
    }
  }
  return kept;
}

bool HasShiftJisForm(unsigned int codepoint) {
  // Only codepoints below 0x10000 with a Shift-JIS form pass; this is the InputText character
  // filter.
  if (codepoint == 0 || codepoint > 0xFFFF || codepoint == IM_UNICODE_CODEPOINT_INVALID) return false;
  char utf8[5] = {};
  ImTextCharToUtf8(utf8, codepoint);
  return Utf8ToShiftJis(utf8).has_value();
}

// The Shift-JIS length of the first `utf8Bytes` bytes of the text.
int ShiftJisOffset(const std::string& text, int utf8Bytes) {
  // The clamp keeps a negative or oversized count within the text.
  const std::string head = text.substr(0, static_cast<size_t>(std::clamp(utf8Bytes, 0, static_cast<int>(text.size()))));
  return static_cast<int>(Utf8ToShiftJis(head).value_or(std::string()).size());
}

// The UTF-8 offset of the character boundary at or after `sjisBytes` Shift-JIS bytes.
int Utf8Offset(const std::string& text, int sjisBytes) {
  int sjis = 0;
  size_t at = 0;
  while (at < text.size() && sjis < sjisBytes) {
    unsigned int c = 0;
    const int used = std::max(ImTextCharFromUtf8(&c, text.data() + at, text.data() + text.size()), 1);
    // ASCII and halfwidth katakana (U+FF61 to U+FF9F) count one Shift-JIS byte, everything else
    // two. For "aあb" and 2 bytes, 'a' reaches 1 and あ reaches 3, so the offset rounds up to 4,
    // after あ. Taking at least one byte per step keeps invalid UTF-8 from stalling the loop.
    sjis += c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2;
    at += static_cast<size_t>(used);
  }
  return static_cast<int>(at);
}

// The UTF-8 offset of the character boundary after `characters` characters, at most the
// text's length.
size_t CharacterOffset(const std::string& text, int characters) {
  size_t at = 0;
  for (int i = 0; i < characters && at < text.size(); ++i) {
    unsigned int c = 0;
    at += static_cast<size_t>(std::max(ImTextCharFromUtf8(&c, text.data() + at, text.data() + text.size()), 1));
  }
  return std::min(at, text.size());
}

// As ImGui's text box follows its caret: by a quarter of the box's width at a time.
float ScrollToShow(float caret, float scroll, float width) {
  // With a 200-pixel box the step is 50: a caret at 30 with scroll 100 scrolls to max(0, -20) = 0,
  // and a caret at 350 with scroll 100 gives 350 - 200 = 150 ≥ 100, so the scroll becomes 200.
  const float step = width * 0.25f;
  if (caret < scroll) return std::floor(std::max(0.0f, caret - step));
  if (caret - width >= scroll) return std::floor(caret - width + step);
  return scroll;
}

// The width of the first `bytes` bytes of the text in the current font, unrounded as
// the text box measures its caret.
float WidthOf(const std::string& text, size_t bytes) {
  const char* begin = text.data();
  return ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0.0f, begin, begin + std::min(bytes, text.size())).x;
}

// Null when the handle is no live window or the window has no edit control.
ui::EditControl* ControlOf(HWND handle) {
  Window* window = ui::Live(handle);
  return window ? window->edit : nullptr;
}

}  // namespace

LRESULT EditControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ui::EditControl* control = ControlOf(window);
  // Messages for a window with no edit control go to DefWindowProc.
  if (!control) return DefWindowProc(window, message, wParam, lParam);
  return control->Handle(message, wParam, lParam);
}

namespace ui {

// Registers with the parent's overlay; the destructor removes it and stops text input if this box
// still had the focus.
EditControl::EditControl(Window& self) : self_(self) { AddOverlayItem(self_.parent, this); }

EditControl::~EditControl() {
  if (focused_) StopTextInput();
  RemoveOverlayItem(self_.parent, this);
}

void EditControl::Redraw() { InvalidateWindow(self_.parent); }

LRESULT EditControl::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      SetText(reinterpret_cast<const char*>(lParam));
      return 1;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(ShiftJisText().size());
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      const std::string bytes = ShiftJisText();
      const size_t copied = std::min(bytes.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(buffer, bytes.data(), copied);
      buffer[copied] = '\0';
      return static_cast<LRESULT>(copied);
    }
    // Returns the ordered ends as Shift-JIS offsets, written through the optional pointers and
    // also packed as start in the low 16 bits and end in the high 16 bits.
    case EM_GETSEL: {
      const int start = ShiftJisOffset(text_, std::min(selectionStart_, selectionEnd_));
      const int end = ShiftJisOffset(text_, std::max(selectionStart_, selectionEnd_));
      if (auto* out = reinterpret_cast<uint32_t*>(wParam)) *out = static_cast<uint32_t>(start);
      if (auto* out = reinterpret_cast<uint32_t*>(lParam)) *out = static_cast<uint32_t>(end);
      return static_cast<LRESULT>(static_cast<uint32_t>(start) | static_cast<uint32_t>(end) << 16);
    }
    case EM_SETSEL: {
      const int length = static_cast<int>(text_.size());
      // Shift-JIS offsets round up to UTF-8 character boundaries, and a negative lParam selects to
      // the end. The caret goes to the end, and the ImGui box takes the selection in the next
      // callback.
      const int start = Utf8Offset(text_, static_cast<int>(wParam));
      const int end = lParam < 0 ? length : Utf8Offset(text_, static_cast<int>(lParam));
      selectionStart_ = start;
      selectionEnd_ = end;
      cursor_ = end;
      pendingSelection_ = {start, end};
      Redraw();
      return 0;
    }
    case WM_SETFONT:
      // A null font pointer keeps the current font.
      if (const auto* font = reinterpret_cast<const EditFont*>(wParam)) font_ = *font;
      Redraw();
      return 0;
    case EM_SETCOLORS:
      textColor_ = static_cast<uint32_t>(wParam);
      selectionColor_ = static_cast<uint32_t>(lParam);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      OnFocus(message == WM_SETFOCUS);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      OnKey(wParam, message == WM_KEYDOWN);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      OnMouse(message, lParam);
      return 0;
    case EM_GETDRAWNEXTENT:
      if (auto* out = reinterpret_cast<Point*>(wParam)) *out = drawnExtent_;
      return 1;
    case WM_TEXTCOMMIT:
      // Takes the oldest queued commit, feeds it to the overlay as typed text and runs a frame, so
      // the box inserts it where the selection was; the open composition is dropped first.
      if (commits_.empty()) return 0;
      composition_ = {};
      OverlayText(self_.parent, commits_.front());
      commits_.pop_front();
      RunOverlayFrame(self_.parent);
      Redraw();
      return 0;
    case WM_TEXTCOMPOSE:
      if (compositions_.empty()) return 0;
      composition_ = std::move(compositions_.front());
      compositions_.pop_front();
      Redraw();
      return 0;
    case WM_PAINT:
    case WM_ERASEBKGND:
      // Nothing is painted here; the box is drawn in the parent's overlay.
      return 1;
    default:
      return DefWindowProc(&self_, message, wParam, lParam);
  }
}

// Bytes that form no character are dropped. Both the bytes and their UTF-8 form are kept for
// ShiftJisText. The caret and selection go back to the start, and pendingText_ makes the next
// callback replace the box's contents.
void EditControl::SetText(const char* sjis) {
  setBytes_ = CharactersOnly(sjis ? sjis : "");
  setText_ = ShiftJisToUtf8(setBytes_);
  text_ = setText_;
  selectionStart_ = selectionEnd_ = cursor_ = 0;
  pendingSelection_ = {0, 0};
  pendingText_ = true;
  Redraw();
}

// CP932 gives some characters two codes: the bytes set come back as they were.
std::string EditControl::ShiftJisText() const {
  if (text_ == setText_) return setBytes_;
  // Empty when the edited text does not convert.
  return Utf8ToShiftJis(text_).value_or(std::string());
}

void EditControl::OnFocus(bool gained) {
  // A repeated state is ignored, so StartTextInput and StopTextInput stay paired. Losing the focus
  // drops an open composition.
  if (gained == focused_) return;
  focused_ = gained;
  if (gained) {
    StartTextInput();
  } else {
    composition_ = {};
    StopTextInput();
  }
  Redraw();
}

// Return, Escape and Tab do nothing in a one-line box; ImGui would end the edit on them.
void EditControl::OnKey(WPARAM key, bool down) {
  if (key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB) return;
  // A frame runs right away, so each key is applied before the next message arrives.
  OverlayKey(self_.parent, static_cast<int>(key), down);
  RunOverlayFrame(self_.parent);
  Redraw();
}

void EditControl::OnMouse(UINT message, LPARAM lParam) {
  // lParam is relative to the box; adding the box's corner gives the parent's coordinates. Any
  // press takes the focus. Left buttons, double clicks included, become overlay button 0 and right
  // buttons button 1.
  OverlayMouseMove(self_.parent, {self_.rect.left + XFromLParam(lParam), self_.rect.top + YFromLParam(lParam)});
  const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_LBUTTONUP;
  if (message != WM_MOUSEMOVE) {
    const bool down = message != WM_LBUTTONUP && message != WM_RBUTTONUP;
    if (down) SetFocus(&self_);
    OverlayMouseButton(self_.parent, left ? 0 : 1, down);
  }
  RunOverlayFrame(self_.parent);
  Redraw();
}

void EditControl::PrepareOverlay(const OverlayView& view) {
  // The subclass hands over its colours here, as it would paint.
  CallWindowProcedure(&self_, WM_PAINT, 0, 0);
  const std::string family = font_.family.empty() ? std::string(kOverlayFallbackFamily) : font_.family;
  // The size is the set font's height, or the box's height when no font height is set; the
  // composition's text is included with the box's text.
  const float pixels = static_cast<float>(font_.height > 0 ? font_.height : self_.rect.bottom - self_.rect.top);
  imFont_ = OverlayFont(self_.parent, family, pixels * view.scale, text_ + composition_.text);
}

int EditControl::OnInputText(ImGuiInputTextCallbackData* data) {
  // UserData is the this given to InputText in DrawOverlay.
  return static_cast<EditControl*>(data->UserData)->OnCallback(*data);
}

int EditControl::OnCallback(ImGuiInputTextCallbackData& data) {
  if (data.EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
    // Returning 1 discards a typed character that has no Shift-JIS form.
    return HasShiftJisForm(data.EventChar) ? 0 : 1;
  }
  if (data.EventFlag != ImGuiInputTextFlags_CallbackAlways) return 0;
  // A pending text or selection is applied once. The selection is clamped to the buffer's length,
  // with the caret at its end.
  if (pendingText_) {
    data.DeleteChars(0, data.BufTextLen);
    data.InsertChars(0, text_.c_str());
    pendingText_ = false;
  }
  if (pendingSelection_) {
    data.SelectionStart = std::min(pendingSelection_->first, data.BufTextLen);
    data.SelectionEnd = std::min(pendingSelection_->second, data.BufTextLen);
    data.CursorPos = data.SelectionEnd;
    pendingSelection_.reset();
  }
  // Without a selection the text box leaves its ends where the last one was: the caret
  // is both.
  const bool selected = data.SelectionStart != data.SelectionEnd;
  selectionStart_ = selected ? data.SelectionStart : data.CursorPos;
  selectionEnd_ = selected ? data.SelectionEnd : data.CursorPos;
  cursor_ = data.CursorPos;
  return 0;
}

// The line as the box shows it: while a composition is open, it stands in place of the
// selection, where a commit will put its text. Offsets are UTF-8 bytes of `text`.
struct EditControl::ShownLine {
  std::string text;
  size_t compositionStart = 0;
  size_t compositionEnd = 0;
  size_t caret = 0;
};

EditControl::ShownLine EditControl::LineShown() const {
  const auto length = static_cast<int>(text_.size());
  // While a composition is open, it replaces the selection. With "abcd", selection 1 to 3 and "XY"
  // composed, the line is "aXYd" with the composition at bytes 1 to 3. The caret sits inside it,
  // after composition_.caret characters.
  if (!Composing()) return {text_, 0, 0, static_cast<size_t>(std::clamp(cursor_, 0, length))};
  const auto start = static_cast<size_t>(std::clamp(std::min(selectionStart_, selectionEnd_), 0, length));
  const auto end = static_cast<size_t>(std::clamp(std::max(selectionStart_, selectionEnd_), 0, length));
  const std::string& composed = composition_.text;
  ShownLine line{text_.substr(0, start) + composed + text_.substr(end), start, start + composed.size(), 0};
  line.caret = start + CharacterOffset(composed, composition_.caret);
  return line;
}

void EditControl::DrawComposition(const ShownLine& line, float left, float top, float height) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 color = ImColorOf(textColor_);
  draw->AddText(ImVec2(left, top), color, line.text.data(), line.text.data() + line.text.size());
  // The underline runs under the composition's bytes only, one pixel above the frame's bottom.
  const float underline = top + height - 1.0f;
  draw->AddLine(ImVec2(left + WidthOf(line.text, line.compositionStart), underline),
                ImVec2(left + WidthOf(line.text, line.compositionEnd), underline), color, 1.0f);
}

void EditControl::DrawOverlay(const OverlayView& view) {
  // x and y are the box's corner in output pixels, and size is its rectangle scaled to the view.
  const float x = view.X(static_cast<float>(self_.rect.left));
  const float y = view.Y(static_cast<float>(self_.rect.top));
  const ImVec2 size(static_cast<float>(self_.rect.right - self_.rect.left) * view.scale,
                    static_cast<float>(self_.rect.bottom - self_.rect.top) * view.scale);
  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  // The box's own drawing is hidden while a composition is open: the line with the
  // composition in it is drawn over the box instead.
  const bool composing = Composing();
  ImGui::PushStyleColor(ImGuiCol_Text, composing ? 0u : ImColorOf(textColor_));
  ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, composing ? 0u : ImColorOf(selectionColor_));
  for (ImGuiCol none : {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive}) {
    ImGui::PushStyleColor(none, 0u);
  }
  char name[32];
  std::snprintf(name, sizeof name, "##edit%p", static_cast<void*>(this));
  constexpr ImGuiWindowFlags kWindowFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                            ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                            ImGuiWindowFlags_NoNav;
  ImGui::Begin(name, nullptr, kWindowFlags);
  if (imFont_) ImGui::PushFont(imFont_);
  const ImGuiID id = ImGui::GetID("##text");
  // Kept active, so that text wider than the box stays scrolled to the caret; a modal
  // panel over the parent has the keyboard meanwhile.
  if (ImGui::GetActiveID() != id && !self_.parent->modal) ImGui::SetKeyboardFocusHere();
  if (ImGuiInputTextState* state = ImGui::GetInputTextState(id); state && !focused_) {
    // Out of the blink's shown phase: no caret without the focus.
    state->CursorAnim = 1.0f;
  }
  ImGui::SetNextItemWidth(size.x);
  constexpr ImGuiInputTextFlags kTextFlags = ImGuiInputTextFlags_CallbackAlways | ImGuiInputTextFlags_CallbackCharFilter;
  ImGui::InputText("##text", &text_, kTextFlags, &EditControl::OnInputText, this);
  // An inactive box shows text_ itself, so a pending replacement no longer has to go through the
  // callback.
  if (ImGui::GetActiveID() != id) pendingText_ = false;
  const ImVec2 frame = ImGui::GetItemRectMin();
  const float height = ImGui::GetItemRectSize().y;
  float scroll = 0.0f;
  if (ImGuiInputTextState* state = ImGui::GetInputTextState(id)) scroll = state->ScrollX;
  const ShownLine line = LineShown();
  const float caretOffset = WidthOf(line.text, line.caret);
  // While composing, the scroll follows the caret in the composed line, in the same quarter-width
  // steps.
  if (composing) scroll = ScrollToShow(caretOffset, scroll, size.x);
  const float left = frame.x - scroll;
  if (composing) DrawComposition(line, left, frame.y, height);
  // The right end of the shown line and the frame's bottom, converted back to game pixels from the
  // box's corner and rounded; EM_GETDRAWNEXTENT answers with it.
  drawnExtent_ = {static_cast<int>(std::lround((left + WidthOf(line.text, line.text.size()) - x) / view.scale)),
                  static_cast<int>(std::lround((frame.y + height - y) / view.scale))};
  const float caretX = left + caretOffset;
  if (focused_) {
    // The caret is reported only while the box has the focus: one pixel wide and the frame's
    // height, in output pixels.
    SetTextInputCaret({static_cast<int>(caretX), static_cast<int>(frame.y), static_cast<int>(caretX) + 1,
                       static_cast<int>(frame.y + height)});
  }
  if (imFont_) ImGui::PopFont();
  ImGui::End();
  // Five colours (text, selection and three frame backgrounds) and four style variables were
  // pushed.
  ImGui::PopStyleColor(5);
  ImGui::PopStyleVar(4);
}

}  // namespace ui
}  // namespace platform
