/*
 * Tests the optional text-to-script converter plug-in. ConverterLoad looks for Text2qns.so in the
 * game folder, and ConverterPreConvert hands each text script's bytes and name to it before
 * compiling. PluginProbe opens a second handle on the same library to read the counters that the
 * test plug-in keeps. The fixture resets archive state around each test and frees the converter on
 * teardown. Convert copies the text into a buffer one byte longer, so the zero byte after the
 * result can be checked whether or not the plug-in replaced the buffer.
 */
#include "script/converter.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/plugin.h"
#include "platform/ui/message_box.h"
#include "script/script_loader.h"
#include "shell/archive.h"
#include "support/qns_writer.h"
#include "support/temp_dir.h"

namespace {

// The plug-in's own counters, read through a second handle on the same library.
class PluginProbe {
 public:
  PluginProbe() { plugin_.OpenInGameFolder("Text2qns.so"); }
  int Calls() const { return Call<int>("TestConverterCalls"); }
  int BadCalls() const { return Call<int>("TestConverterBadCalls"); }
  std::string LastName() const { return Call<const char*>("TestConverterLastName"); }

 private:
  template <typename T>
  T Call(const char* name) const {
    // The exported functions take no arguments and return T. A missing symbol records a failure
    // and yields a value-initialised T instead of calling through null.
    auto* function = reinterpret_cast<T (*)()>(plugin_.Symbol(name));
    EXPECT_NE(function, nullptr) << name;
    return function != nullptr ? function() : T{};
  }

  platform::Plugin plugin_;
};

class Converter : public ::testing::Test {
 protected:
  Converter() { ResetArchivesForTest(); }
  ~Converter() override {
    ConverterFree();
    ResetArchivesForTest();
  }

  void InstallPlugin() { std::filesystem::copy_file(QUON_TEST_CONVERTER, dir.path() / "Text2qns.so"); }

  // The source after the converter, checked for its zero byte behind.
  static std::string Convert(std::string_view text) {
    // make_unique value-initialises the array, so the extra byte is already the zero that the
    // check below reads if the source is kept.
    auto source = std::make_unique<uint8_t[]>(text.size() + 1);
    std::memcpy(source.get(), text.data(), text.size());
    uint32_t size = static_cast<uint32_t>(text.size());
    // The call may swap in another buffer and size, so both are read again only after it returns.
    ConverterPreConvert("a.qns", &source, &size);
    EXPECT_EQ(source[size], 0);
    return std::string(reinterpret_cast<const char*>(source.get()), size);
  }

  quon_test::TempDir dir;
};

TEST_F(Converter, NonZeroWithABlockReplacesTheSource) {
  InstallPlugin();
  ConverterLoad();
  // The prefixes select replies of the test plug-in. Only the plain source is replaced, and
  // "empty:" gives an empty result. The other replies leave the source as it was.
  const struct {
    const char* source;
    const char* result;
  } cases[] = {
      {"abc", "converted:abc"}, {"keep:abc", "keep:abc"}, {"null:abc", "null:abc"},
      {"zero:abc", "zero:abc"}, {"empty:abc", ""},        {"huge:abc", "huge:abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(c.source), c.result) << c.source;
  PluginProbe probe;
  // All six conversions reached the plug-in, including those whose reply left the source
  // unchanged.
  EXPECT_EQ(probe.Calls(), 6);
  EXPECT_EQ(probe.BadCalls(), 0);
  EXPECT_EQ(probe.LastName(), "a.qns");
}

TEST_F(Converter, WithoutTheLibraryTheSourceStays) {
  // Before the library is copied in, loading finds nothing and the source passes through; after
  // ConverterFree it passes through again.
  ConverterLoad();
  EXPECT_EQ(Convert("abc"), "abc");
  InstallPlugin();
  ConverterLoad();
  EXPECT_EQ(Convert("abc"), "converted:abc");
  ConverterFree();
  EXPECT_EQ(Convert("abc"), "abc");
}

TEST_F(Converter, LibraryOnTheSearchPathOnlyIsNotLoaded) {
  // The dynamic loader can find the name on its search path, yet ConverterLoad still finds nothing
  // there.
  void* found = dlopen("Text2qns.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(found, nullptr) << "the test library should be on the library path: " << dlerror();
  dlclose(found);
  ConverterLoad();
  EXPECT_EQ(Convert("abc"), "abc");
}

TEST_F(Converter, TextScriptsAreConvertedAndCompiledScriptsAreNot) {
  InstallPlugin();
  ConverterLoad();
  // Answers every message box with OK, so loading does not wait on a box.
  platform::ScopedMessageBoxResponder responder([](const platform::MessageBoxRequest&) { return platform::IDOK; });
  quon_test::QnsWriter compiled;
  compiled.Instruction(compiled.Command("StrOut"), {compiled.TextConstant("abc")});
  dir.Write("compiled.qns", compiled.Bytes());
  dir.Write("text.qns", "QN StrOut(\"abc\")");

  ScriptFrame frame;
  // A compiled script loads without reaching the converter; the text script calls it once, under
  // its own file name.
  EXPECT_TRUE(ScriptFileLoad(frame, "compiled.qns"));
  PluginProbe probe;
  EXPECT_EQ(probe.Calls(), 0);

  ScriptFrame text;
  ScriptFileLoad(text, "text.qns");
  EXPECT_EQ(probe.Calls(), 1);
  EXPECT_EQ(probe.LastName(), "text.qns");
}

}  // namespace
