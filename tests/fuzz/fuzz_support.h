#pragma once

// What the fuzz targets share: a scratch folder per run and the invariant check.

#include <filesystem>

namespace quon_fuzz {

// An empty folder under the temporary folder, made on the first call and removed with
// everything in it when the process exits.
const std::filesystem::path& ScratchFolder();

// Ends the run with the reader's name and what broke, so the fuzzer keeps the input.
void Check(bool condition, const char* reader, const char* what);

}  // namespace quon_fuzz
