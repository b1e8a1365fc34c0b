/*
 * Maps an SDL key event to the platform's virtual key codes. The keycode is tried first, so
 * letters and digits follow the active layout. Function keys, and the letter and digit keys of
 * layouts without Latin ones, come from the scancode's position. Everything else is looked up by
 * scancode in a fixed table. Plain repeats one code in both halves of a VirtualKey; only the
 * Shift, Ctrl and Alt entries pair a shared code with a side-specific one.
 */
#include "platform/ui/virtual_keys.h"

namespace platform {
namespace {

// One table row: an SDL scancode and the virtual key it yields.
struct ScancodeKey {
  SDL_Scancode scancode;
  VirtualKey key;
};

constexpr VirtualKey Plain(int code) { return {code, code}; }

// The table is searched in order. Several scancodes can share a key: Return, Return2 and keypad
// Enter all give VK_RETURN. Keypad digits 1 to 8 are offsets from VK_NUMPAD0.
constexpr ScancodeKey kByScancode[] = {
    {SDL_SCANCODE_BACKSPACE, Plain(VK_BACK)},
    {SDL_SCANCODE_TAB, Plain(VK_TAB)},
    {SDL_SCANCODE_RETURN, Plain(VK_RETURN)},
    {SDL_SCANCODE_RETURN2, Plain(VK_RETURN)},
    {SDL_SCANCODE_KP_ENTER, Plain(VK_RETURN)},
    {SDL_SCANCODE_PAUSE, Plain(VK_PAUSE)},
    {SDL_SCANCODE_CAPSLOCK, Plain(VK_CAPITAL)},
    {SDL_SCANCODE_ESCAPE, Plain(VK_ESCAPE)},
    {SDL_SCANCODE_SPACE, Plain(VK_SPACE)},
    {SDL_SCANCODE_PAGEUP, Plain(VK_PRIOR)},
    {SDL_SCANCODE_PAGEDOWN, Plain(VK_NEXT)},
    {SDL_SCANCODE_END, Plain(VK_END)},
    {SDL_SCANCODE_HOME, Plain(VK_HOME)},
    {SDL_SCANCODE_LEFT, Plain(VK_LEFT)},
    {SDL_SCANCODE_UP, Plain(VK_UP)},
    {SDL_SCANCODE_RIGHT, Plain(VK_RIGHT)},
    {SDL_SCANCODE_DOWN, Plain(VK_DOWN)},
    {SDL_SCANCODE_PRINTSCREEN, Plain(VK_SNAPSHOT)},
    {SDL_SCANCODE_INSERT, Plain(VK_INSERT)},
    {SDL_SCANCODE_DELETE, Plain(VK_DELETE)},
    {SDL_SCANCODE_LGUI, Plain(VK_LWIN)},
    {SDL_SCANCODE_RGUI, Plain(VK_RWIN)},
    {SDL_SCANCODE_APPLICATION, Plain(VK_APPS)},
    {SDL_SCANCODE_MENU, Plain(VK_APPS)},
    {SDL_SCANCODE_KP_0, Plain(VK_NUMPAD0)},
    {SDL_SCANCODE_KP_1, Plain(VK_NUMPAD0 + 1)},
    {SDL_SCANCODE_KP_2, Plain(VK_NUMPAD0 + 2)},
    {SDL_SCANCODE_KP_3, Plain(VK_NUMPAD0 + 3)},
    {SDL_SCANCODE_KP_4, Plain(VK_NUMPAD0 + 4)},
    {SDL_SCANCODE_KP_5, Plain(VK_NUMPAD0 + 5)},
    {SDL_SCANCODE_KP_6, Plain(VK_NUMPAD0 + 6)},
    {SDL_SCANCODE_KP_7, Plain(VK_NUMPAD0 + 7)},
    {SDL_SCANCODE_KP_8, Plain(VK_NUMPAD0 + 8)},
    {SDL_SCANCODE_KP_9, Plain(VK_NUMPAD9)},
    {SDL_SCANCODE_KP_MULTIPLY, Plain(VK_MULTIPLY)},
    {SDL_SCANCODE_KP_PLUS, Plain(VK_ADD)},
    {SDL_SCANCODE_KP_MINUS, Plain(VK_SUBTRACT)},
    {SDL_SCANCODE_KP_PERIOD, Plain(VK_DECIMAL)},
    {SDL_SCANCODE_KP_DIVIDE, Plain(VK_DIVIDE)},
    {SDL_SCANCODE_NUMLOCKCLEAR, Plain(VK_NUMLOCK)},
    {SDL_SCANCODE_SCROLLLOCK, Plain(VK_SCROLL)},
    {SDL_SCANCODE_LSHIFT, {VK_SHIFT, VK_LSHIFT}},
    {SDL_SCANCODE_RSHIFT, {VK_SHIFT, VK_RSHIFT}},
    {SDL_SCANCODE_LCTRL, {VK_CONTROL, VK_LCONTROL}},
    {SDL_SCANCODE_RCTRL, {VK_CONTROL, VK_RCONTROL}},
    {SDL_SCANCODE_LALT, {VK_MENU, VK_LMENU}},
    {SDL_SCANCODE_RALT, {VK_MENU, VK_RMENU}},
    {SDL_SCANCODE_SEMICOLON, Plain(VK_OEM_1)},
    {SDL_SCANCODE_EQUALS, Plain(VK_OEM_PLUS)},
    {SDL_SCANCODE_COMMA, Plain(VK_OEM_COMMA)},
    {SDL_SCANCODE_MINUS, Plain(VK_OEM_MINUS)},
    {SDL_SCANCODE_PERIOD, Plain(VK_OEM_PERIOD)},
    {SDL_SCANCODE_SLASH, Plain(VK_OEM_2)},
    {SDL_SCANCODE_GRAVE, Plain(VK_OEM_3)},
    {SDL_SCANCODE_LEFTBRACKET, Plain(VK_OEM_4)},
    {SDL_SCANCODE_BACKSLASH, Plain(VK_OEM_5)},
    {SDL_SCANCODE_RIGHTBRACKET, Plain(VK_OEM_6)},
    {SDL_SCANCODE_APOSTROPHE, Plain(VK_OEM_7)},
};

}  // namespace

VirtualKey VirtualKeyOf(SDL_Scancode scancode, SDL_Keycode keycode) {
  // Lowercase keycodes become uppercase letter codes. For example, SDLK_a + 2 gives 'A' + 2, which
  // is 'C'.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return Plain('A' + (keycode - SDLK_a));
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return Plain('0' + (keycode - SDLK_0));
  // The scancodes for F1 to F12 are contiguous, as are the codes from VK_F1, so F5 gives VK_F1 +
  // 4.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return Plain(VK_F1 + (scancode - SDL_SCANCODE_F1));
  }
  // A layout without Latin letters still gives the letter and digit keys their codes.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    // These are reached only when the keycode was not a Latin letter or digit, so the key's
    // physical position decides.
    return Plain('A' + (scancode - SDL_SCANCODE_A));
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    // 0 is tested separately because its scancode comes after 9's, not before 1's.
    return Plain('1' + (scancode - SDL_SCANCODE_1));
  }
  if (scancode == SDL_SCANCODE_0) return Plain('0');
  // This is a linear search over the table, and the first matching row wins.
  for (const ScancodeKey& entry : kByScancode) {
    if (entry.scancode == scancode) return entry.key;
  }
  // A key not handled above yields {0, 0}.
  return {0, 0};
}

}  // namespace platform
