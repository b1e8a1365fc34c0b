#pragma once

// Bringing the platform layer up and down around the program's main function.

namespace platform {

// Call first in main, before any other thread starts: makes the locale fit for the
// boxes and brings SDL up on the calling thread, which becomes the UI thread.
void StartPlatform();

// UI thread, after the program is done: destroys every window that is still on screen
// (its procedure sees WM_DESTROY) and shuts SDL down. Message-only windows stay.
void StopPlatform();

// When the environment's locale does not use UTF-8, the environment is made to select
// "C.UTF-8" for the character type: SDL's boxes take their locale from it and draw no
// Japanese text otherwise. The program's own locale is left alone.
void EnsureUtf8Locale();

}  // namespace platform
