#pragma once

#include <memory>

#include "shell/system_data.h"

namespace quon_test {

// A system data object as the program starts with it, before any file is read.
inline std::unique_ptr<SystemData> FreshDefaults() {
  auto data = std::make_unique<SystemData>();
  data->SetDefaults(nullptr);
  return data;
}

}  // namespace quon_test
