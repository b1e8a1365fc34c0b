#pragma once

namespace platform {

// Initialises fontconfig once for the process. Fontconfig loses a little memory reading
// its configuration, which is not ours to free, so the leak checker is told to look away.
void StartFontconfig();

}  // namespace platform
