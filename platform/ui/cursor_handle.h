#pragma once

// The handle by which callers name a cursor; the cursor code defines Cursor. Null stands
// for the system arrow.

namespace platform {

struct Cursor;
using HCURSOR = Cursor*;

}  // namespace platform
