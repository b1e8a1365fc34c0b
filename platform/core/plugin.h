#pragma once

// Optional shared libraries that lie beside the game.

namespace platform {

// A shared library opened with RTLD_NOW | RTLD_LOCAL; closed when the object goes.
class Plugin {
 public:
  Plugin() = default;
  ~Plugin() { Close(); }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // Opens the library of that Shift-JIS name in the game folder (the current folder)
  // by its full path, so that the library search path is never asked. A library that
  // is open stays. False when there is no such library or it does not load.
  bool OpenInGameFolder(const char* name);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  // Null when closed or when the library has no such export.
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace platform
