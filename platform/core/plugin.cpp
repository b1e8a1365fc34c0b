/*
 * Opens a library by mapping its game name through MapGamePath and making the result absolute.
 * dlopen therefore gets a path with a slash and never searches for the library.
 */
#include "platform/core/plugin.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "platform/core/last_error.h"
#include "platform/core/path.h"

namespace platform {

bool Plugin::OpenInGameFolder(const char* name) {
  if (IsOpen()) return true;
  std::string relative;
  if (MapGamePath(name, relative) != ERROR_SUCCESS) return false;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(relative, error);
  if (error) return false;
  handle_ = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
  return IsOpen();
}

void Plugin::Close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

void* Plugin::Symbol(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

}  // namespace platform
