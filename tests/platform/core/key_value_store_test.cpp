/*
 * Tests a store of byte-string keys and values held in one file. Set and Get work in memory, Save
 * and Load move the whole set to and from the file, and GetNumber reads a value as a 32-bit
 * unsigned number. WriteStoredValue and ReadStoredValue change or read one key of a file, and
 * DefaultPath picks the file from environment variables.
 */
#include "platform/core/key_value_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

class KeyValueStoreTest : public ::testing::Test {
 protected:
  quon_test::TempDir dir_{false};
  // The file lies two folders below the temporary one, and neither folder exists yet, so Save has
  // to make them.
  std::string file_ = (dir_.path() / "config" / "quongame" / "settings").string();
};

TEST_F(KeyValueStoreTest, AnyBytesSurviveASaveAndLoadInAFolderItMakes) {
  // The text holds the separator, a backslash, line breaks and high bytes, all of which a
  // line-based file would otherwise split on or misread.
  const std::string awkward = std::string("a=b\\c\nd\re\x83\x5c", 12);
  KeyValueStore store(file_);
  store.Set("Mixer\\WaveOut", "32767");
  store.Set(awkward, awkward);
  store.Set("empty", "");
  ASSERT_TRUE(store.Save());

  KeyValueStore again(file_);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetNumber("Mixer\\WaveOut"), 32767u);
  EXPECT_EQ(again.Get(awkward), awkward);
  EXPECT_EQ(again.Get("empty"), "");
  // A missing key gives an empty optional, which is not the same as the empty value stored above.
  EXPECT_FALSE(again.Get("missing"));
}

TEST_F(KeyValueStoreTest, NumbersAreOnlyWholeDecimalsThatFit) {
  KeyValueStore store(file_);
  // 4294967295 is the largest uint32_t, and one more overflows and is refused; signs, trailing
  // text, leading spaces and empty text are refused too.
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"0", 0u}, {"4294967295", 4294967295u}, {"4294967296", std::nullopt}, {"-1", std::nullopt},
      {"12x", std::nullopt}, {"", std::nullopt}, {" 5", std::nullopt},
  };
  for (const auto& [text, number] : cases) {
    store.Set("n", text);
    EXPECT_EQ(store.GetNumber("n"), number) << text;
  }
}

TEST_F(KeyValueStoreTest, AMissingOrForeignFileLoadsEmptyAndLinesThatAreNotValuesAreSkipped) {
  KeyValueStore store(file_);
  store.Set("kept", "1");
  // No file exists yet, so Load fails.
  EXPECT_FALSE(store.Load());
  EXPECT_FALSE(store.Get("kept")) << "a failed load leaves nothing of before";

  // Of these lines, only good=1 has both a separator and a non-empty key.
  dir_.Write("config/quongame/settings", "no separator\n=no key\ngood=1\n");
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.Get("good"), "1");
  EXPECT_FALSE(store.Get(""));
}

TEST_F(KeyValueStoreTest, WritingOneValueKeepsTheValuesAnotherProgramStored) {
  // Each call reads the file and writes it back, so the second call keeps the key the first one
  // wrote.
  ASSERT_TRUE(WriteStoredValue("Update\\Directory", "/games/x", file_));
  ASSERT_TRUE(WriteStoredValue("Mixer\\CD", "100", file_));
  EXPECT_EQ(ReadStoredValue("Update\\Directory", file_), "/games/x");
  EXPECT_EQ(ReadStoredValue("Mixer\\CD", file_), "100");
}

TEST_F(KeyValueStoreTest, TheDefaultFileFollowsTheConfigurationFolders) {
  quon_test::ScopedVariable own("QUONGAME_CONFIG_HOME", nullptr);
  quon_test::ScopedVariable xdg("XDG_CONFIG_HOME", "/xdg");
  quon_test::ScopedVariable home("HOME", "/home/player");
  EXPECT_EQ(KeyValueStore::DefaultPath(), "/xdg/quongame/settings");
  {
    quon_test::ScopedVariable noXdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(KeyValueStore::DefaultPath(), "/home/player/.config/quongame/settings");
  }
  quon_test::ScopedVariable set("QUONGAME_CONFIG_HOME", "/own");
  EXPECT_EQ(KeyValueStore::DefaultPath(), "/own/settings");
}

}  // namespace
}  // namespace platform
