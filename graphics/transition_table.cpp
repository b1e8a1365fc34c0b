#include <array>

#include "graphics/transition.h"
#include "graphics/transition_dissolve.h"

namespace {

// Entry type - 1; null where no kernel is built, which cuts to the new scene.
constexpr std::array<TransitionKernel, kTransitionTypeCount> kKernels = {
    TransitionDither,     // 1
    TransitionCrossFade,  // 2
    nullptr,              // 3
    nullptr,              // 4
    nullptr,              // 5
    nullptr,              // 6
    nullptr,              // 7
    nullptr,              // 8
    nullptr,              // 9
    nullptr,              // 10
    nullptr,              // 11
    nullptr,              // 12
    nullptr,              // 13
    nullptr,              // 14
    nullptr,              // 15
    nullptr,              // 16
    nullptr,              // 17
    nullptr,              // 18
    nullptr,              // 19
    nullptr,              // 20
    nullptr,              // 21
    nullptr,              // 22
    nullptr,              // 23
    nullptr,              // 24
    nullptr,              // 25
    nullptr,              // 26
    nullptr,              // 27
    nullptr,              // 28
    nullptr,              // 29
    nullptr,              // 30
    nullptr,              // 31
    nullptr,              // 32
};

}  // namespace

TransitionKernel TransitionKernelFor(int32_t type) {
  if (type < 1 || type > kTransitionTypeCount) return nullptr;
  return kKernels[static_cast<size_t>(type - 1)];
}
