/*
 * Tests the MIDI music at three levels. First, the play, stop, replay and volume commands run
 * against FakeSequencer, which records each call. Then FluidMidiSequencer renders into an
 * output-less NullAudioDevice, and its sound is measured by Goertzel strength and peak. Last,
 * CheckMidiFile gives its verdict on whole and damaged files. The MidiCommands fixture writes
 * a.mid and b.mid to a temporary folder and installs the fake before each test; its destructor
 * stops the music while the fake is still installed. FakeSequencer::Calls drains its list, so each
 * check sees only the calls made since the one before.
 */
#include "sound/midi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo/generator/midi_writer.h"
#include "platform/core/clock.h"
#include "platform/media/audio_device.h"
#include "platform/media/midi_sequencer.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui_fixture.h"
#include "script/command_call.h"
#include "script/script_engine.h"
#include "shell/volume_type.h"
#include "sound/sound_manager.h"
#include "sound/sound_thread.h"
#include "support/temp_dir.h"

namespace quon_test {
namespace {

using media_writer::MidiChunk;
using media_writer::MidiFileOf;
using media_writer::MidiHeaderBody;
using platform::MidiOpenResult;

// Records its calls as "open 1", "play 1", "stop 1", "close 1"; each id names the bytes
// it was opened with.
class FakeSequencer final : public platform::MidiSequencer {
 public:
  // When openError is set, returns id 0 with that error and records nothing; otherwise gives ids
  // 1, 2, 3 in order and keeps a copy of the bytes under the id so a test can compare them with
  // the file on disk.
  MidiOpenResult Open(std::span<const uint8_t> bytes) override {
    std::lock_guard lock(mutex);
    if (!openError.empty()) return {0, openError};
    const uint32_t id = nextId++;
    files[id] = std::string(bytes.begin(), bytes.end());
    calls.push_back("open " + std::to_string(id));
    return {id, {}};
  }
  // The play is recorded even when failPlay refuses it, so a test sees it followed by whatever
  // cleanup the caller then does.
  bool Play(uint32_t id, platform::HWND, std::string& error) override {
    std::lock_guard lock(mutex);
    calls.push_back("play " + std::to_string(id));
    if (failPlay) error = "refused";
    return !failPlay;
  }
  bool Stop(uint32_t id) override { return Record("stop", id); }
  bool Close(uint32_t id) override { return Record("close", id); }
  void SetVolume(int32_t v) override { volume = v; }

  // Drains the list: a second call with nothing in between returns empty.
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex);
    return std::exchange(calls, {});
  }

  // Guards calls, files and nextId, which a replaying thread and the test thread can touch at
  // once; volume is atomic instead because the mixer thread writes it while the test polls it.
  std::mutex mutex;
  std::vector<std::string> calls;
  std::map<uint32_t, std::string> files;
  std::string openError;
  bool failPlay = false;
  uint32_t nextId = 1;
  std::atomic<int32_t> volume{0};

 private:
  bool Record(const char* what, uint32_t id) {
    std::lock_guard lock(mutex);
    calls.push_back(std::string(what) + " " + std::to_string(id));
    return true;
  }
};

class MidiCommands : public ::testing::Test {
 protected:
  MidiCommands() {
    dir_.Write("a.mid", MidiFileOf({{0, 500}}));
    dir_.Write("b.mid", MidiFileOf({{0, 250, 72}}));
    SetMidiSequencerForTest(&fake_);
  }
  // Stops before clearing the fake so the last piece is stopped and closed through it; fake_ is
  // still alive here because members are destroyed after this body runs.
  ~MidiCommands() override {
    MidiStop();
    SetMidiSequencerForTest(nullptr);
  }

  TempDir dir_;
  FakeSequencer fake_;
};

TEST_F(MidiCommands, ASecondPieceStopsAndClosesTheFirstBeforeItOpens) {
  ASSERT_TRUE(MidiPlay(nullptr, "a.mid"));
  EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"open 1", "play 1"}));
  ASSERT_TRUE(MidiPlay(nullptr, "B.MID")) << "names are found with their letters folded";
  EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"stop 1", "close 1", "open 2", "play 2"}));
  EXPECT_EQ(fake_.files[2], dir_.Read("b.mid"));
  // The device is the id the sequencer returned, and the file is kept as the caller spelled it,
  // not as found on disk.
  EXPECT_EQ(MidiDevice(), 2u);
  EXPECT_EQ(MidiFile(), "B.MID");

  EXPECT_TRUE(MidiStop());
  EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"stop 2", "close 2"}));
  EXPECT_EQ(MidiDevice(), kNoMidiDevice);
  EXPECT_FALSE(MidiFile());
  EXPECT_TRUE(MidiStop()) << "idle";
  EXPECT_TRUE(fake_.Calls().empty());
}

TEST_F(MidiCommands, ACompletionReplaysOnlyTheOpenPiece) {
  ASSERT_TRUE(MidiPlay(nullptr, "a.mid"));
  fake_.Calls();
  // A replay of the open piece closes it and opens the same file again, so it comes back under the
  // new id 2.
  EXPECT_TRUE(MidiReplay(nullptr, 1));
  EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"stop 1", "close 1", "open 2", "play 2"}));
  EXPECT_EQ(fake_.files[2], dir_.Read("a.mid"));

  // Id 1 is no longer the open piece, so this call changes nothing.
  MidiReplay(nullptr, 1);
  EXPECT_TRUE(fake_.Calls().empty()) << "a late notice of the piece before";
  MidiStop();
  fake_.Calls();
  MidiReplay(nullptr, 2);
  EXPECT_TRUE(fake_.Calls().empty()) << "a stopped piece stays stopped";
  EXPECT_EQ(MidiDevice(), kNoMidiDevice);
}

TEST_F(MidiCommands, RefusedFilesLeaveNoDeviceAndSayWhy) {
  dir_.Write("text.mid", "not music");
  struct Case {
    const char* file;
    const char* why;
  } cases[] = {
      {"missing.mid", "no such file"},
      {"..\\a.mid", "outside the game folder"},
      {"/etc/passwd", "outside the game folder"},
  };
  // Each refused name leaves a message on stderr naming the file and the reason, and never reaches
  // the sequencer.
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(MidiPlay(nullptr, c.file)) << c.file;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.file), std::string::npos) << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
    EXPECT_EQ(MidiDevice(), kNoMidiDevice);
  }
  EXPECT_TRUE(fake_.Calls().empty());

  // The sequencer's own open error is carried into the message after the quoted name.
  fake_.openError = "not a MIDI file";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(MidiPlay(nullptr, "text.mid"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("\"text.mid\" not played: not a MIDI file"),
            std::string::npos);
  EXPECT_EQ(MidiDevice(), kNoMidiDevice);
  EXPECT_FALSE(MidiFile());

  fake_.openError.clear();
  // A refused play closes the piece it just opened, yet the name stays recorded.
  fake_.failPlay = true;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(MidiPlay(nullptr, "a.mid"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"open 1", "play 1", "close 1"}));
  EXPECT_EQ(MidiDevice(), kNoMidiDevice);
  EXPECT_EQ(MidiFile(), "a.mid") << "the name stays until the next stop";
  MidiStop();
  EXPECT_FALSE(MidiFile());
}

TEST_F(MidiCommands, AStopRacingAReplayNeverSeesAFreedName) {
  ASSERT_TRUE(MidiPlay(nullptr, "a.mid"));
  std::atomic<bool> done{false};
  // This thread keeps replaying whatever device is current while the main thread stops and plays
  // 200 times, so replays land between stops and opens.
  std::thread ui([&] {
    while (!done) MidiReplay(nullptr, MidiDevice());
  });
  for (int i = 0; i < 200; ++i) {
    MidiStop();
    MidiPlay(nullptr, i % 2 ? "a.mid" : "b.mid");
  }
  done = true;
  ui.join();
  const std::vector<std::string> calls = fake_.Calls();
  // Every open is closed before the next opens.
  int open = 0;
  // Opens add one and closes take one off; an open while the count is not 0 means two pieces were
  // open together; rfind at position 0 tests only for a prefix.
  for (const std::string& call : calls) {
    if (call.rfind("open", 0) == 0) {
      EXPECT_EQ(open++, 0) << "two pieces open at once";
    }
    if (call.rfind("close", 0) == 0) --open;
  }
}

TEST_F(MidiCommands, TheMusicFollowsTheMasterVolume) {
  ASSERT_TRUE(MidiPlay(nullptr, "a.mid"));
  MidiVolumeApply(0);
  EXPECT_EQ(fake_.volume, platform::DSBVOLUME_MIN);
  MidiVolumeApply(500);
  EXPECT_EQ(fake_.volume, -5000) << "the linear curve";
  MidiVolumeApply(1000);
  EXPECT_EQ(fake_.volume, 0);
  // The curve is a global setting, so it is set back to linear at the end for the tests that
  // follow.
  SetVoiceVolumeLogarithmic(true);
  MidiVolumeApply(500);
  EXPECT_EQ(fake_.volume, -1003) << "the logarithmic curve";
  MidiVolumeApply(2000);
  EXPECT_EQ(fake_.volume, 0) << "held to 1000";
  SetVoiceVolumeLogarithmic(false);
}

// A game that plays only music: no voice, so no sound manager has registered with the
// mixer thread, and the desktop lock's fade still takes the music down and back.
TEST_F(MidiCommands, TheMusicFollowsTheDesktopLocksFadeWithNoSoundManager) {
  // The virtual clock lets the mixer thread pass only when the test advances it; the master volume
  // is global, so it is reset before and after.
  platform::ScopedVirtualClock clock(1000);
  theMasterVolume = {};
  classSoundThread thread;
  ASSERT_TRUE(thread.Run());
  ASSERT_TRUE(MidiPlay(nullptr, "a.mid"));
  // Runs ms / kPeriodMs mixer passes, each only after the thread is seen waiting on the clock, so
  // no pass is skipped or run twice.
  const auto passes = [&](uint32_t ms) {
    for (uint32_t passed = 0; passed < ms; passed += classSoundThread::kPeriodMs) {
      ASSERT_TRUE(clock.AwaitWaiters(1)) << "the mixer thread waits for its next pass";
      clock.Advance(classSoundThread::kPeriodMs);
    }
  };
  // A finished fade leaves the thread waiting off the clock; its last pass has run once
  // the music has the volume.
  const auto musicReaches = [&](int32_t volume) {
    // Polls up to 5000 times for 1 ms, then returns whatever the volume is, so a timeout shows the
    // real value in the failure.
    for (int wait = 0; wait < 5000 && fake_.volume != volume; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fake_.volume.load();
  };
  thread.MasterVolumeToFade(0, 1000);
  // After these passes the thread is still waiting on the clock and the music lies strictly
  // between DSBVOLUME_MIN and -4000.
  passes(512);
  ASSERT_TRUE(clock.AwaitWaiters(1)) << "still fading";
  const int32_t halfWay = fake_.volume;
  EXPECT_GT(halfWay, platform::DSBVOLUME_MIN);
  EXPECT_LT(halfWay, -4000);
  // 63 passes of 16 ms reach the end of 1000 ms.
  passes(496);
  EXPECT_EQ(musicReaches(platform::DSBVOLUME_MIN), platform::DSBVOLUME_MIN);
  // Fading back up to 1000 over 1000 ms takes the same 63 passes, 1008 ms, and ends at 0.
  thread.MasterVolumeToFade(1000, 1000);
  passes(1008);
  EXPECT_EQ(musicReaches(0), 0);
  thread.Halt(1000);
  theMasterVolume = {};
}

// The command plays its one file; without a file, or with more arguments, it does
// nothing, and MIDIStop with an argument stops nothing.
TEST_F(MidiCommands, TheCommandsPlayTheirFileAndStop) {
  // call returns std::nullopt in each case, so neither command reports an error even when it does
  // nothing.
  ScriptEngine engine;
  CommandCaller call(engine);
  const struct {
    std::vector<Argument> arguments;
    std::vector<std::string> calls;
  } cases[] = {
      {{std::string("a.mid")}, {"open 1", "play 1"}},
      {{std::string("c.mid"), 1}, {}},
      {{}, {}},
      {{std::string("b.mid")}, {"stop 1", "close 1", "open 2", "play 2"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("MIDIPlay", c.arguments), std::nullopt);
    EXPECT_EQ(fake_.Calls(), c.calls) << c.arguments.size();
  }
  EXPECT_EQ(MidiFile(), "b.mid");
  // MIDIStop with an argument is passed over and leaves b.mid open.
  EXPECT_EQ(call("MIDIStop", {1}), std::nullopt);
  EXPECT_EQ(fake_.Calls(), std::vector<std::string>{});
  EXPECT_EQ(call("MIDIStop"), std::nullopt);
  EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"stop 2", "close 2"}));
  EXPECT_EQ(MidiDevice(), kNoMidiDevice);
}

// The synthesiser, on a device without output, fed by the test.

// The strength of the frequency in the left channel (Goertzel).
double Strength(const std::vector<int16_t>& stereo, double hz) {
  // Goertzel at 44100 Hz: w is the tone's angle per sample, and the loop reads every second
  // sample, the left channel of interleaved stereo. The result is the magnitude of that frequency
  // over the whole buffer. It grows with length, so only buffers of equal length compare.
  const double w = 2 * std::numbers::pi * hz / 44100;
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < stereo.size(); i += 2) {
    const double s = stereo[i] + 2 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2);
}

int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  // The cast to int lets abs take -32768 without overflow.
  for (const int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

class FluidSequencer : public platform::UiTest {
 protected:
  // Steps the feeder and pulls the mix, blocks times; the blocks heard.
  std::vector<int16_t> Run(size_t blocks) {
    std::vector<int16_t> out;
    std::vector<int16_t> block(platform::AudioDevice::kBlockFrames * 2);
    for (size_t i = 0; i < blocks; ++i) {
      sequencer_.Step();
      device_.Render(block.data(), platform::AudioDevice::kBlockFrames);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }
  std::vector<platform::MSG> Notices() {
    std::vector<platform::MSG> seen;
    // Messages are dispatched before reading, and Forget clears what was seen, so the next call
    // reports only new notices.
    platform::DispatchAll();
    for (const platform::MSG& msg : window_.Seen(platform::MM_MCINOTIFY)) seen.push_back(msg);
    window_.Forget();
    return seen;
  }
  uint32_t OpenNote(uint32_t lengthMs) {
    // Builds a file from MidiFileOf with a single entry; a non-empty error fails the test, but the
    // id is still returned.
    const std::string file = MidiFileOf({{0, lengthMs}});
    const platform::MidiOpenResult opened =
        sequencer_.Open({reinterpret_cast<const uint8_t*>(file.data()), file.size()});
    EXPECT_EQ(opened.error, "");
    return opened.id;
  }

  platform::NullAudioDevice device_;
  // Built from device_, which is declared above it and so is constructed first.
  platform::FluidMidiSequencer sequencer_{device_, platform::DefaultSoundFontPath(), false};
  platform::RecordingWindow window_{640, 480, true};
};

// Rounded down, so Run(kBlocksPerSecond) covers at most one second.
constexpr size_t kBlocksPerSecond = 44100 / platform::AudioDevice::kBlockFrames;

TEST_F(FluidSequencer, TheNoteSoundsAtItsPitchItsEndIsToldOnceThenSilence) {
  const uint32_t id = OpenNote(500);
  std::string error;
  ASSERT_TRUE(sequencer_.Play(id, window_.handle(), error)) << error;
  // A third of a second lies inside the 500 ms note; 415.3 and 466.2 Hz are the semitones just
  // below and above A4.
  const std::vector<int16_t> note = Run(kBlocksPerSecond / 3);
  EXPECT_GT(Peak(note), 1000);
  const double a4 = Strength(note, 440);
  EXPECT_GT(a4, 4 * Strength(note, 415.3)) << "A4 stands above its neighbours";
  EXPECT_GT(a4, 4 * Strength(note, 466.2));
  EXPECT_TRUE(Notices().empty()) << "not before its end";

  // Two more seconds pass the note's end; the one notice carries MCI_NOTIFY_SUCCESSFUL and the id
  // in lParam.
  Run(2 * kBlocksPerSecond);
  const std::vector<platform::MSG> notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].wParam, platform::MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(notices[0].lParam, static_cast<platform::LPARAM>(id));
  EXPECT_EQ(Peak(Run(kBlocksPerSecond / 2)), 0);
  EXPECT_TRUE(Notices().empty());

  // Played again from its start; a stop tells nothing and leaves silence.
  ASSERT_TRUE(sequencer_.Play(id, window_.handle(), error)) << error;
  EXPECT_GT(Peak(Run(kBlocksPerSecond / 4)), 1000);
  EXPECT_TRUE(sequencer_.Stop(id));
  EXPECT_EQ(Peak(Run(kBlocksPerSecond)), 0);
  EXPECT_TRUE(Notices().empty());
  EXPECT_TRUE(sequencer_.Close(id));
  // After Close the id no longer plays.
  EXPECT_FALSE(sequencer_.Play(id, window_.handle(), error)) << "closed";
}

TEST_F(FluidSequencer, TheQuietestVolumeSilencesIt) {
  const uint32_t id = OpenNote(500);
  // The volume is set before Play, and DSBVOLUME_MIN keeps the peak at 1 or below.
  sequencer_.SetVolume(platform::DSBVOLUME_MIN);
  std::string error;
  ASSERT_TRUE(sequencer_.Play(id, window_.handle(), error));
  EXPECT_LE(Peak(Run(kBlocksPerSecond / 3)), 1);
  EXPECT_NE(OpenNote(100), id) << "ids are never given twice";
}

TEST(MidiFileCheck, DamagedFilesAreRefusedBeforeTheyPlay) {
  const std::string header = MidiChunk("MThd", MidiHeaderBody(0, 1, 480));
  const std::string note = std::string("\x00\x90\x45\x64\x83\x60\x80\x45\x00\x00\xFF\x2F\x00", 13);
  const std::string metaOnly = std::string("\x00\xFF\x51\x03\x07\xA1\x20\x00\xFF\x2F\x00", 11);
  const std::string good = header + MidiChunk("MTrk", note);
  // The same file wrapped in a RIFF RMID container. Its data chunk size is written little-endian
  // in two bytes with the upper two zero, so it fits only files under 64 KiB. The RIFF size field
  // is left zero, and the file is still accepted.
  std::string rmid = "RIFF" + std::string(4, '\0') + "RMID" + "data";
  const uint32_t size = static_cast<uint32_t>(good.size());
  rmid += std::string{static_cast<char>(size & 0xFF), static_cast<char>(size >> 8 & 0xFF), '\0', '\0'} + good;
  // A chunk of odd length that ends the file: its pad byte would lie past the end.
  const std::string oddLast = "RIFF" + std::string(4, '\0') + "RMID" + "LIST" + std::string("\x05\0\0\0", 4) + "abcde";
  const struct {
    std::string bytes;
    const char* verdict;
  } cases[] = {
      {good, ""},
      {rmid, ""},
      {oddLast, "not a MIDI file"},
      {"RIFF", "not a MIDI file"},
      {"", "not a MIDI file"},
      {MidiChunk("MThd", "") + MidiChunk("MTrk", note), "damaged header chunk"},
      {MidiChunk("MThd", MidiHeaderBody(0, 1, 480), 0x7FFFFFFF), "damaged header chunk"},
      {header, "no tracks"},
      {header + MidiChunk("XFIH", "abc"), "no tracks"},
      {header + MidiChunk("MTrk", note, 400), "a chunk runs past the end of the file"},
      {header + MidiChunk("MTrk", note) + "MTr", "damaged chunk at the end"},
      {header + MidiChunk("MTrk", metaOnly), "no playing time"},
      {header + MidiChunk("MTrk", std::string("\x00\x45\x64", 3)), "damaged track"},  // data without a status
      {header + MidiChunk("MTrk", std::string("\xFF\xFF\xFF\xFF\x7F", 5)), "damaged track"},  // a five-byte number
      {header + MidiChunk("MTrk", std::string("\x00\xFF\x01\x7F", 4)), "damaged track"},  // text past the track
      {header + MidiChunk("MTrk", std::string("\x00\xF4", 2)), "damaged track"},
  };
  // An empty verdict means accepted; PrintToString shows the bytes of a failing case.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::CheckMidiFile({reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()}), c.verdict)
        << testing::PrintToString(c.bytes);
  }
}

TEST(MidiFileCheck, WithoutASoundFontEveryOpenIsRefused) {
  platform::NullAudioDevice device;
  // A SoundFont path that does not exist leaves the sequencer unable to open anything: id 0 and an
  // error naming the missing SoundFont.
  platform::FluidMidiSequencer sequencer(device, "/nonexistent/font.sf2", false);
  const std::string file = MidiFileOf({{0, 100}});
  const platform::MidiOpenResult opened = sequencer.Open({reinterpret_cast<const uint8_t*>(file.data()), file.size()});
  EXPECT_EQ(opened.id, 0u);
  EXPECT_NE(opened.error.find("no SoundFont"), std::string::npos) << opened.error;
}

}  // namespace
}  // namespace quon_test
