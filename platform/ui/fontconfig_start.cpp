/*
 * FcInit runs once behind a function-local static, with the leak checker paused around it in
 * sanitizer builds.
 */
#include "platform/ui/fontconfig_start.h"

#include <fontconfig/fontconfig.h>

#include "platform/core/sanitizer.h"

#if defined(QUON_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

void StartFontconfig() {
  // A failed FcInit is kept as the result and never retried.
  static const bool started = [] {
#if defined(QUON_ADDRESS_SANITIZER)
    __lsan::ScopedDisabler configurationLeaks;
#endif
    return FcInit() == FcTrue;
  }();
  (void)started;
}

}  // namespace platform
