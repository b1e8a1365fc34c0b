#pragma once

// QUON_ADDRESS_SANITIZER is defined in builds with AddressSanitizer, whose leak checker
// must be told about allocations that libraries keep for the whole process. GCC and
// clang say so in different ways.

#if defined(__SANITIZE_ADDRESS__)
#define QUON_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUON_ADDRESS_SANITIZER 1
#endif
#endif
