/*
 * Drives the save-file chooser end to end: GetSaveFileName runs on the test's thread while a
 * player thread injects clicks, wheel turns, keys and text at the positions given by
 * ui::SaveFileLayoutFor(640, 480). Each test gets a temporary folder holding saves/deep,
 * saves/old.txt and saves/zz.txt, and a virtual clock that keeps two clicks together as one double
 * click. Choose turns the chosen name back into a canonical disk path so cases compare with In,
 * and std::nullopt stands for nothing chosen.
 */
#include "platform/ui/save_file_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/save_file_dialog_internal.h"
#include "platform/ui/virtual_keys.h"
#include "support/temp_dir.h"
#include "ui_fixture.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using DialogInput = std::function<void(HWND)>;

// A failing ASSERT_TRUE in a void helper returns only from the helper; the caller goes on with its
// next input.
void Click(HWND window, Point at) { ASSERT_TRUE(InjectClick(window, at, InjectedButton::Left)); }
// Two clicks at one point with the clock not moving between them.
void DoubleClick(HWND window, Point at) {
  Click(window, at);
  Click(window, at);
}
void Stroke(HWND window, int key) {
  ASSERT_TRUE(InjectKey(window, key, true));
  ASSERT_TRUE(InjectKey(window, key, false));
}
// The field's text replaced by what is typed.
void Retype(HWND window, const std::string& utf8) {
  // Ctrl+A selects the field's whole text first, so the typed text replaces it instead of being
  // added.
  ASSERT_TRUE(InjectKey(window, VK_CONTROL, true));
  Stroke(window, 'A');
  ASSERT_TRUE(InjectKey(window, VK_CONTROL, false));
  ASSERT_TRUE(InjectText(window, utf8));
}

class SaveFileDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetSaveFileAnswersForTest();
    // Writing deep/.keep makes the folder deep exist, which the list shows as a row.
    folder_.Write("saves/deep/.keep", "");
    folder_.Write("saves/old.txt", "old");
    folder_.Write("saves/zz.txt", "zz");
  }

  // The chooser runs here, on the UI thread, as the window's message would run it, while
  // another thread gives it the input.
  bool Run(SaveFileName& request, const DialogInput& input) {
    request.owner = window_.handle();
    std::atomic<bool> given{false};
    std::atomic<bool> returned{false};
    // The player sends first and injects only once that send is served, so no input arrives before
    // the chooser's loop is running.
    std::thread player([&] {
      // Served once the chooser runs its loop.
      SendMessage(window_.handle(), WM_USER, 0, 0);
      input(window_.handle());
      given = true;
      // A chooser the input did not end fails the test instead of hanging it.
      for (int waited = 0; waited < 20000 && !returned; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!returned) PostQuitMessage(0);
    });
    const bool chosen = GetSaveFileName(request);
    returned = true;
    while (!given) DispatchAll();
    player.join();
    return chosen;
  }

  // The chosen path as a disk path, or nothing.
  std::optional<fs::path> Choose(const std::string& suggested, const DialogInput& input,
                                 uint32_t flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_HIDEREADONLY) {
    SaveFileName request;
    request.title = "\x83\x74\x83\x40\x83\x43\x83\x8B";  // ファイル
    request.file = suggested;
    request.flags = flags;
    if (!Run(request, input)) return std::nullopt;
    std::string path;
    // MapPlayerPath turns the chooser's path into a disk path; every chosen name must map with
    // ERROR_SUCCESS.
    EXPECT_EQ(MapPlayerPath(request.file, path), ERROR_SUCCESS) << request.file;
    // weakly_canonical folds .. and separators so the result compares equal to In.
    return fs::weakly_canonical(path);
  }

  fs::path In(const std::string& relative) const { return fs::weakly_canonical(folder_.path() / relative); }

  // Input clocked by hand: a double click is one however slowly the machine runs.
  ScopedVirtualClock clock_{1000};
  quon_test::TempDir folder_;
  RecordingWindow window_;
  // The chooser's layout in a 640x480 window, for the rows, buttons and answers clicked below.
  const ui::SaveFileLayout layout_ = ui::SaveFileLayoutFor(640, 480);
};

TEST_F(SaveFileDialogTest, StartsAtTheSuggestedFolderAndEntersAFolderOfTheList) {
  // Row 0 is the parent, row 1 the folder "deep".
  const auto chosen = Choose("saves\\out.txt", [&](HWND window) {
    // The wheel turn over the list comes first; the double click on row 1 still enters deep
    // afterwards.
    ASSERT_TRUE(InjectWheel(window, layout_.Row(1), -1));
    DoubleClick(window, layout_.Row(1));
    Stroke(window, VK_RETURN);
  });
  EXPECT_EQ(chosen, In("saves/deep/out.txt"));
  // Seen with a range covers WM_LBUTTONDOWN through WM_LBUTTONUP, so no press, release or message
  // between them reached the window.
  EXPECT_TRUE(window_.Seen(WM_LBUTTONDOWN, WM_LBUTTONUP).empty()) << "the chooser took the clicks";
  EXPECT_TRUE(window_.Seen(WM_KEYDOWN).empty());
  EXPECT_TRUE(window_.Seen(WM_MOUSEWHEEL).empty());
}

TEST_F(SaveFileDialogTest, ATypedNameIsChosenInShiftJis) {
  struct Case {
    const char* name;
    DialogInput input;
    const char* expected;
  };
  const Case cases[] = {
      {"the suggestion kept", [](HWND window) { Stroke(window, VK_RETURN); }, "out.txt"},
      {"typed over it", [](HWND window) {
         Retype(window, "山田.txt");
         // Clicking the middle of the save button chooses the typed name, as Return does.
         Click(window, ui::Middle(ui::SaveFileLayoutFor(640, 480).save));
       }, "山田.txt"},
      {"a folder typed is entered", [](HWND window) {
         // A name that is a folder is entered on Return instead of chosen; the next name is then
         // saved inside it.
         Retype(window, "saves");
         Stroke(window, VK_RETURN);
         Retype(window, "new.txt");
         Stroke(window, VK_RETURN);
       }, "saves/new.txt"},
      {"the parent typed", [](HWND window) {
         // .. on Return climbs one folder, so up.txt lands outside the temporary folder.
         Retype(window, "..");
         Stroke(window, VK_RETURN);
         Retype(window, "up.txt");
         Stroke(window, VK_RETURN);
       }, "../up.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Choose("out.txt", c.input), In(c.expected)) << c.name;
  }
  // A request with no title and no flags, to check the raw bytes of request.file instead of the
  // mapped disk path.
  SaveFileName request;
  request.file = "out.txt";
  ASSERT_TRUE(Run(request, [](HWND window) {
    Retype(window, "山田.txt");
    Stroke(window, VK_RETURN);
  }));
  // The typed name must reach request.file as exactly these bytes, after a backslash separator.
  EXPECT_TRUE(request.file.ends_with("\\\x8E\x52\x93\x63.txt")) << request.file;
}

TEST_F(SaveFileDialogTest, AnExistingFileIsAskedAboutFirst) {
  const Point no = ui::Middle(layout_.no);
  const Point yes = ui::Middle(layout_.yes);
  const Point cancel = ui::Middle(layout_.cancel);
  struct Case {
    const char* name;
    uint32_t flags;
    DialogInput input;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"replaced", OFN_OVERWRITEPROMPT, [&](HWND window) {
         // Return on the suggested old.txt asks first because the file exists; Yes then chooses
         // it.
         Stroke(window, VK_RETURN);
         Click(window, yes);
       }, In("saves/old.txt")},
      {"not replaced, then cancelled", OFN_OVERWRITEPROMPT, [&](HWND window) {
         Stroke(window, VK_RETURN);
         // No goes back to the chooser, and Cancel then ends it with nothing chosen.
         Click(window, no);
         Click(window, cancel);
       }, std::nullopt},
      {"Escape answers no", OFN_OVERWRITEPROMPT, [&](HWND window) {
         Stroke(window, VK_RETURN);
         // Escape in the question answers no and leaves the chooser open for another name.
         Stroke(window, VK_ESCAPE);
         Retype(window, "other.txt");
         Stroke(window, VK_RETURN);
       }, In("saves/other.txt")},
      {"a file clicked in the list", OFN_OVERWRITEPROMPT, [&](HWND window) {
         Click(window, ui::SaveFileLayoutFor(640, 480).Row(3));  // "..", "deep", "old.txt", "zz.txt"
         // Clicking a file row puts its name in the field, so Return chooses zz.txt and the
         // question follows.
         Stroke(window, VK_RETURN);
         Click(window, yes);
       }, In("saves/zz.txt")},
      {"no question asked for", 0, [&](HWND window) { Stroke(window, VK_RETURN); }, In("saves/old.txt")},
  };
  for (const Case& c : cases) {
    // Every case suggests the existing saves\old.txt.
    EXPECT_EQ(Choose("saves\\old.txt", c.input, c.flags), c.expected) << c.name;
  }
}

TEST_F(SaveFileDialogTest, CancelChoosesNothing) {
  const Point cancel = ui::Middle(layout_.cancel);
  const DialogInput cancels[] = {
      [&](HWND window) { Click(window, cancel); },
      [](HWND window) { Stroke(window, VK_ESCAPE); },
  };
  // The Cancel button and Escape in the chooser both make it return false.
  for (const DialogInput& input : cancels) EXPECT_EQ(Choose("out.txt", input), std::nullopt);
  // Running ImGui for the chooser leaves no imgui.ini settings file in the temporary folder.
  EXPECT_FALSE(fs::exists(folder_.path() / "imgui.ini"));
}

TEST_F(SaveFileDialogTest, NothingIsChosenWithoutAWindowOnScreen) {
  // A message-only window has no SDL window, so there is nowhere to show the chooser.
  RecordingWindow hidden(640, 480, true);
  SaveFileName request;
  request.owner = hidden.handle();
  request.file = "out.txt";
  EXPECT_FALSE(GetSaveFileName(request));
  // A refused chooser leaves the suggested name untouched.
  EXPECT_EQ(request.file, "out.txt");
}

}  // namespace
}  // namespace platform
