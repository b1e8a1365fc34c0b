// The input areas play their sounds on the voices of the engine's sound manager, and the
// key waits ask it about its voices.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/window_fixture.h"
#include "script/key_waits.h"
#include "script/script_engine.h"
#include "script/selecter.h"
#include "shell/archive.h"
#include "sound/effect_ring.h"
#include "sound/sound_d5.h"
#include "sound/sound_device.h"
#include "sound_files.h"
#include "support/temp_dir.h"

namespace {

class AreaSoundsTest : public window_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ResetArchivesForTest();
    // The sound system opens a device that has no hardware behind it.
    SetSoundDeviceOpenerForTest([] { return std::make_unique<platform::NullAudioDevice>(); });
    SoundSystemInit();
    SetAreaSounds(nullptr);
    const platform::PcmFormat format = quon_test::PcmFormatOf(2, 44100, 16);
    // Every voice made by Voice plays this tone file from the temp directory.
    dir_.Write("hover.wav", quon_test::WaveFile(format, quon_test::TonePcm(format, 441, 0.5, 44100)));
    NewSelecter();
  }
  void TearDown() override {
    // The selecter is built on the window, so it is reset before WindowTest::TearDown.
    selecter_.reset();
    // The manager is global; voices left in it would otherwise reach the next test.
    g_scriptEngine.soundManager.Clear();
    SoundSystemTerm();
    SetSoundDeviceOpenerForTest({});
    ResetArchivesForTest();
    WindowTest::TearDown();
  }

  // Obtain gives the voice with this id, and the voice is pointed at the tone file.
  classSound* Voice(int32_t id) {
    classSound* voice = g_scriptEngine.soundManager.Obtain(id);
    voice->SourcesSet("hover.wav");
    return voice;
  }
  // An armed selecter, as in a wait; one wait decides once.
  void NewSelecter() {
    selecter_ = std::make_unique<classSelecter>(window_.get());
    selecter_->event = std::make_unique<platform::Event>(true, false);
  }
  // A wait with one area that plays the voice when it is decided, clicked.
  void DecideAreaWithSound(int32_t voiceId) {
    NewSelecter();
    SelectArea* area = selecter_->AddArea(1);
    area->SetRect(0, 0, 20, 20);
    area->decideSound = voiceId;
    // A click at (5, 5) falls inside the 20 by 20 area and decides it.
    selecter_->OnMessage(hwnd(), platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::PointToLParam(5, 5));
    ASSERT_TRUE(selecter_->event->IsSet());
  }

  quon_test::TempDir dir_;
  std::unique_ptr<classSelecter> selecter_;
};

TEST_F(AreaSoundsTest, DecideSoundPlaysOnAnEffectVoiceAndARemovedVoiceNothing) {
  Voice(77);
  // The ring slot to be used next; a decided sound takes it and moves next on by one, wrapping to
  // 0 after the last slot.
  const uint32_t start = theSoundEffectRing.next;
  DecideAreaWithSound(77);
  EXPECT_EQ(theSoundEffectRing.next, (start + 1) % classSoundEffectRing::kVoiceCount);
  ASSERT_TRUE(theSoundEffectRing.voices[start]);
  EXPECT_EQ(theSoundEffectRing.voices[start]->id, 77);
  EXPECT_EQ(theSoundEffectRing.voices[start]->StatusGet(), kSoundPlayingOnce);

  // With the voice removed, a second decision takes no slot, so next stays one past start.
  g_scriptEngine.soundManager.Remove(77);
  DecideAreaWithSound(77);
  EXPECT_EQ(theSoundEffectRing.next, (start + 1) % classSoundEffectRing::kVoiceCount);
}

TEST_F(AreaSoundsTest, HoverSoundPlaysTheVoiceItself) {
  classSound* voice = Voice(78);
  SelectArea* hover = selecter_->AddArea(10);
  hover->kind = AreaHover;
  hover->rect = {0, 20, 20, 40};
  hover->selectSound = 78;
  // The point (10, 30) lies inside the rect from (0, 20) to (20, 40), so hovering plays voice 78
  // directly rather than through a ring slot.
  selecter_->UpdateHover(10, 30);
  EXPECT_EQ(voice->StatusGet(), kSoundPlayingOnce);
  g_scriptEngine.soundManager.Remove(78);
  // Leaving the area and entering again replays the hover sound, and that must not bring the
  // removed voice back into the manager.
  selecter_->UpdateHover(50, 5);
  selecter_->UpdateHover(10, 30);
  EXPECT_EQ(g_scriptEngine.soundManager.Find(78), nullptr);
}

TEST_F(AreaSoundsTest, KeyWaitsAskTheManager) {
  KeyWaitHost host;
  EXPECT_FALSE(host.VoiceExists(79));
  EXPECT_FALSE(host.AutomodeSoundPlaying());
  classSound* voice = Voice(79);
  EXPECT_TRUE(host.VoiceExists(79));
  // Voice 79 is grouped with automode voice skipping, so once it plays, AutomodeSoundPlaying
  // reports true.
  g_scriptEngine.soundManager.GroupSet(1, 79, 79);
  g_scriptEngine.soundManager.GroupFind(1)->AutomodeSkipSet(kGroupAutomodeVoice);
  voice->Play(0);
  EXPECT_TRUE(host.AutomodeSoundPlaying());
  // Clearing group 1 here keeps it out of later tests.
  g_scriptEngine.soundManager.groups.clear();
}

}  // namespace
