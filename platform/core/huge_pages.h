#pragma once

// Large buffers that are written once and then read (a script's compiled code, its
// operand table and pool) fault in far fewer pages, and need far fewer TLB entries, when
// the kernel backs them with huge pages.

#include <cstddef>

namespace platform {

// Asks that the whole huge pages inside [data, data + bytes) be backed by huge pages
// when they are first touched. A hint: smaller ranges, and kernels that do not offer
// it, are left as they are, and nothing read or written changes.
void AdviseHugePages(const void* data, size_t bytes);

}  // namespace platform
