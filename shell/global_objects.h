#pragma once

// The program's long-lived objects. They are defined in one file in the order in
// which they must be built, and are destroyed in the reverse order after WinMain.
