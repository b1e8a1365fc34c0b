/*
 * Keeps a mutex-guarded vector of live surface pointers; surfaces add and remove themselves, and
 * callers walk the vector under the same lock.
 */
#include "graphics/surface_list.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct SurfaceRegistry {
  std::mutex lock;
  std::vector<classSurface*> surfaces;
};

// Built by the first surface, so it outlives every surface, global ones included.
SurfaceRegistry& Registry() {
  static SurfaceRegistry registry;
  return registry;
}

}  // namespace

void SurfaceListAdd(classSurface* surface) {
  SurfaceRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  registry.surfaces.push_back(surface);
}

void SurfaceListRemove(classSurface* surface) {
  SurfaceRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  // std::erase removes every match, so a pointer added twice goes entirely.
  std::erase(registry.surfaces, surface);
}

void SurfaceListForEach(const std::function<void(classSurface&)>& visit) {
  SurfaceRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  // visit runs with the lock held, so constructing or destroying a surface inside it would lock
  // the same mutex again on this thread.
  for (classSurface* surface : registry.surfaces) visit(*surface);
}
