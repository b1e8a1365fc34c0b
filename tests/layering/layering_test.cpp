#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each folder of the sources and the folders its files may include besides its own: only
// those below it, so that a change to a folder rebuilds nothing beneath it and the
// dependencies stay one way.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"platform", {}},
    {"resources", {"platform"}},
    {"shell", {"platform"}},
    {"graphics", {"platform", "resources", "shell"}},
    {"sound", {"platform", "resources", "shell", "graphics"}},
    {"script", {"platform", "resources", "shell", "graphics", "sound"}},
    {"game", {"platform", "resources", "shell", "graphics", "sound", "script"}},
    {"updater", {"platform", "resources", "shell"}},
    {"app", {"platform", "resources", "shell", "graphics", "sound", "script", "game", "updater"}},
};

struct WrongInclude {
  std::string file;
  std::string header;
};

bool IsSource(const fs::path& path) { return path.extension() == ".h" || path.extension() == ".cpp"; }

// The project header a line includes ("folder/..."), or nothing.
std::string IncludedHeader(const std::string& line) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::smatch match;
  return std::regex_search(line, match, include) ? match[1].str() : std::string();
}

std::vector<WrongInclude> WrongIncludesIn(const fs::path& root, const std::string& folder,
                                          const std::set<std::string>& allowed) {
  std::vector<WrongInclude> wrong;
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      const std::string header = IncludedHeader(line);
      const std::string top = header.substr(0, header.find('/'));
      if (top == folder || !kMayInclude.contains(top) || allowed.contains(top)) continue;
      wrong.push_back({fs::relative(entry.path(), root).string(), header});
    }
  }
  return wrong;
}

TEST(Layering, EachFolderIncludesOnlyTheFoldersBelowIt) {
  const fs::path root = QUON_SOURCE_FOLDER;
  for (const auto& [folder, allowed] : kMayInclude) {
    ASSERT_TRUE(fs::is_directory(root / folder)) << folder;
    for (const WrongInclude& wrong : WrongIncludesIn(root, folder, allowed)) {
      ADD_FAILURE() << wrong.file << " includes " << wrong.header;
    }
  }
}

}  // namespace
