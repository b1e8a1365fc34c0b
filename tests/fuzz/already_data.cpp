// Loads arbitrary bytes as "Already.dat" into a fresh, quiet store (so no box is
// shown). Whatever the store took must save, and the saved file must load and save
// again to the same bytes.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "shell/already_data.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "already data", what); }

std::string ReadStore() {
  std::ifstream in("Already.dat", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Saves the store into an empty folder; false when it held no block (nothing written).
bool SaveAfresh(AlreadyData& store, std::string& saved) {
  std::filesystem::remove("Already.dat");
  Check(store.Save(), "save failed");
  if (!std::filesystem::exists("Already.dat")) return false;
  saved = ReadStore();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  // The store works in the current folder.
  const quon_fuzz::InFolder in(quon_fuzz::ScratchFolder());
  std::filesystem::remove("Already.dat.bak");
  std::ofstream("Already.dat", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  AlreadyData store;
  store.SetQuiet(true);
  store.Load();
  std::string saved;
  if (!SaveAfresh(store, saved)) return 0;

  AlreadyData again;
  again.SetQuiet(true);
  Check(again.Load(), "a saved file does not load");
  // A file of no written block loads into an empty store, which writes nothing.
  std::string resaved;
  const bool wrote = SaveAfresh(again, resaved);
  Check(wrote ? resaved == saved : saved.size() == 20, "a saved file does not save the same again");
  return 0;
}
