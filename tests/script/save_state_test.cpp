// The state block of a save: its layout, a load of a built block, a script's save and
// load into a changed engine, a fresh load of a changed script, and damaged saves that
// change nothing.

#include "script/save_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/particles.h"
#include "platform/core/codepage.h"
#include "platform/media/audio_device.h"
#include "save_data_fixture.h"
#include "script/interpreter.h"
#include "script/key_waits.h"
#include "script/script_loader.h"
#include "script/text_window.h"
#include "sound/sound.h"
#include "sound/sound_device.h"
#include "sound_files.h"
#include "support/qns_writer.h"
#include "support/save_data_builder.h"

namespace quon_test {
namespace {

// Both handlers, DumpAtWait and RequestLoad, are installed at this command-table row, and the test
// scripts reach them through their Wait calls.
constexpr int kWaitRow = 146;
// One hour in milliseconds. It moves the virtual clock between a save and its load, so a timer
// that was stored as an absolute time instead of one relative to now would show in the dump.
constexpr uint32_t kHourMs = 3600 * 1000;

// Swaps the handler of one command row for the lifetime of the object and puts the previous
// handler back on destruction. A failing ASSERT that leaves a test early still restores the row
// for the tests that follow.
class ScopedHandler {
 public:
  // SetCommandHandlerForTest returns the handler it replaces, which is kept so the destructor can
  // reinstall it. row_ is declared before previous_, so it is set first.
  ScopedHandler(int row, CommandHandler handler) : row_(row), previous_(SetCommandHandlerForTest(row, handler)) {}
  ~ScopedHandler() { SetCommandHandlerForTest(row_, previous_); }

 private:
  int row_;
  CommandHandler previous_;
};

// Writes each byte of a NUL-terminated text as hex followed by a dot, so "ab" becomes "61.62.".
// Going through uint8_t prints bytes of 0x80 and above as 80..ff rather than as negative values.
// Multibyte text therefore compares byte for byte, whatever the code page.
std::string Hex(const char* text) {
  std::ostringstream out;
  out << std::hex;
  for (const char* p = text; *p != '\0'; ++p) out << static_cast<int>(static_cast<uint8_t>(*p)) << '.';
  return out.str();
}

// What a player and the script can observe of the engine, as text compared whole.
std::string Dump(ScriptEngine& engine) {
  // Builds one text from the flags, strings, frames, layers, window numbers, modes, timers and
  // voices. Two engine states are judged equal when their whole dumps are equal.
  std::ostringstream out;
  const SystemData& data = theSystemData;
  for (int i = 0; i < kScriptFlagCount; ++i) {
    // Only non-zero flags are listed, which keeps the dump short over all kScriptFlagCount
    // entries. A flag at 0 and an unset flag read alike.
    if (engine.Flag[i] != 0) out << "Flag[" << i << "]=" << engine.Flag[i] << "\n";
  }
  // No text and the empty text read alike.
  for (int i = 0; i < kScriptStringCount; ++i) {
    const char* text = engine.String[i].Get();
    if (text != nullptr && text[0] != '\0') out << "String[" << i << "]=" << Hex(text) << "\n";
  }
  // Walks from the bottom frame through each callee, so the order of the call stack is part of the
  // comparison and not only its contents.
  for (const ScriptFrame* frame = engine.frameBottom; frame != nullptr; frame = frame->callee) {
    out << "frame " << (frame->fileName.Get() ? frame->fileName.Get() : "-") << " ip " << frame->ip << " next "
        << frame->next << " code " << frame->codeCount << " operands " << frame->operandCount << " pool "
        << frame->dataSize << " pending " << frame->pendingTarget << "/" << int{frame->pendingFlag} << " skip "
        << frame->skipMode << " sub " << int{frame->subMenuEnabled} << " select " << frame->selectId << "/"
        << int{frame->selectIdFlag} << " marks " << (frame->readMarks != nullptr) << "\n";
    for (int32_t i = 0; i < frame->tempCount; ++i) {
      const ScriptValue& value = frame->temps[i];
      out << "  temp " << i << " kind " << static_cast<int>(value.kind) << " " << value.intValue << " "
          << (value.text.Get() ? Hex(value.text.Get()) : "-") << "\n";
    }
    // Lists only operands whose kind sits at or after EmptyTemporary in the enum. These are the
    // operands whose kinds a load rewrites when it restores temporaries.
    for (int32_t i = 0; i < frame->operandCount; ++i) {
      const ScriptOperandKind kind = frame->operands[i].kind;
      if (kind >= ScriptOperandKind::EmptyTemporary) out << "  operand " << i << " kind " << static_cast<int>(kind) << "\n";
    }
  }
  if (engine.layerList != nullptr) {
    for (const classGraphicLayer* layer = engine.layerList->First; layer != nullptr; layer = layer->Next) {
      out << "layer " << layer->Number << " visible " << int{layer->Visible} << " at " << layer->X << "," << layer->Y
          << " t " << layer->Transparency << " kind " << layer->Image.kind << " " << layer->Image.imageFileName << "|"
          << layer->Image.alphaFileName << " " << layer->Image.width << "x" << layer->Image.height << " sepia "
          << int{layer->Sepia} << " add " << layer->AddColor << " scroll " << layer->ScrollMode << " "
          << layer->ScrollSpeedX << " cursor " << layer->CursorX << "," << layer->CursorY << " sprites "
          << layer->SpriteCount << "\n";
      // Masks the first pixel to its low 24 bits, so alpha plays no part in the check and a red
      // layer reads 0xC02020.
      if (layer->Image.imagePixels != nullptr) out << "  pixel " << (layer->Image.imagePixels[0] & 0xFFFFFF) << "\n";
      for (int i = 0; i < layer->SpriteCount; ++i) {
        const classSprite* sprite = layer->Sprites[static_cast<size_t>(i)];
        if (sprite == nullptr) continue;
        out << "  sprite kind " << sprite->Kind << " at " << sprite->X << "," << sprite->Y << " visible "
            << int{sprite->Visible} << " text " << (sprite->Text ? Hex(sprite->Text.get()) : "-") << " char "
            << int{sprite->Char[0]} << "," << int{sprite->Char[1]} << "\n";
      }
    }
  }
  // TextWindowLayer returning null prints -999, so an unbound window differs from any bound layer
  // number.
  const classGraphicLayer* window = TextWindowLayer(engine);
  out << "text window " << engine.textWindowLayerNumber << " bound " << (window ? window->Number : -999) << " name "
      << engine.nameWindowLayerNumber << "\n";
  out << "modes save " << int{data.SaveEnable} << " load " << int{data.LoadEnable} << " cd " << engine.cdTrack << "/"
      << engine.cdPlayMode << " transition " << engine.selectTransitionType << "/" << engine.selectTransitionSteps
      << " masks " << engine.selectFunctionMask << "/" << engine.mouseSelectFunctionMask << "/"
      << engine.keyWaitFunctionMask << " icon " << int{engine.keyWaitIconOn} << "/" << engine.keyWaitIconNumber
      << " waited " << TimedWaitCounter << " voice text " << HistoryPendingVoiceText(engine) << "\n";
  out << "select";
  for (const int32_t value : data.SelectModeValues) out << " " << value;
  out << " position";
  for (const int32_t value : data.SelectPositionValues) out << " " << value;
  out << "\ntimers";
  const uint32_t now = platform::timeGetTime();
  // Each started timer is printed as now minus its start, read as signed. A timer at 0 counts as
  // not started and prints -1. A timer set to now - 3000 prints 3000 however far the clock has
  // moved, if the load kept it relative.
  for (const uint32_t timer : data.Timers) out << " " << (timer != 0 ? static_cast<int32_t>(now - timer) : -1);
  out << "\n";
  for (classSound* voice = engine.soundManager.voiceHead; voice != nullptr; voice = voice->next) {
    // A voice that played once comes back stopped.
    out << "voice " << voice->id << " " << voice->SourceNamesGet() << " loop " << int{voice->loop} << " volume "
        << voice->volume << " status " << (voice->loop != 0 ? voice->StatusGet() : -1) << "\n";
  }
  return out.str();
}

// Each test gets a null audio device, a layer list of its own wired into the engine, and the
// global save settings reset. theSystemData outlives tests, so a setting left behind by one test
// would change what the next one writes.
class SaveStateTest : public SaveDataTest {
 protected:
  SaveStateTest() {
    // The opener is consulted when SoundSystemInit runs, so it must be installed first. Otherwise
    // the sound system would try to open a real device.
    SetSoundDeviceOpenerForTest([] { return std::make_unique<platform::NullAudioDevice>(); });
    SoundSystemInit();
    theMainWindow.layers.reset();
    engine_->layerList = &layers_;
    theSystemData.SaveDataWithoutScriptData = 0;
    theSystemData.SaveDataIntoMouseCursor = 0;
    theSystemData.SaveDataIntoKeyWaitIconNumber = 0;
    theSystemData.SaveDataWithoutGraphicLayerList.clear();
    theSystemData.SaveDataWithoutGraphicFileList.clear();
    theSystemData.SaveDataWithoutGraphicTransmittanceList.clear();
    std::fill(std::begin(theSystemData.Timers), std::end(theSystemData.Timers), 0u);
    theSystemData.SaveEnable = 1;
    theSystemData.LoadEnable = 1;
    // The two pictures and the two wave files are the resources the scripts load by name. The
    // tests tell them apart by colour and by file name.
    folder_.Write("red.bmp", SolidBmp(2, 2, 0xC02020));
    folder_.Write("blue.bmp", SolidBmp(2, 2, 0x2020C0));
    const platform::PcmFormat format = PcmFormatOf(1, 44100, 16);
    folder_.Write("loop.wav", WaveFile(format, TonePcm(format, 440, 0.5, 4410)));
    folder_.Write("once.wav", WaveFile(format, TonePcm(format, 880, 0.5, 4410)));
  }
  // Voices and frames are released while the sound system and the layer list still exist, and only
  // then are both torn down. The opener and the settings lists are then put back to how the
  // constructor expects to find them.
  ~SaveStateTest() override {
    engine_->soundManager.RemoveAll();
    while (engine_->frameTop != nullptr) ScriptFramePop(*engine_, engine_->frameTop);
    engine_->layerList = nullptr;
    SoundSystemTerm();
    SetSoundDeviceOpenerForTest({});
    theSystemData.SaveDataWithoutGraphicLayerList.clear();
    theSystemData.SaveDataWithoutGraphicFileList.clear();
    theSystemData.SaveDataWithoutGraphicTransmittanceList.clear();
    theSystemData.SaveDataWithoutScriptData = 0;
  }

  // The state block of the engine as it stands, written at a non-zero file offset.
  std::vector<uint8_t> WrittenBlock(uint32_t at) {
    // The writer appends after `at` zero bytes, so every offset the block stores counts from the
    // start of image. With start 1000 the flag array lands at 1348 and not at 348.
    std::vector<uint8_t> image(at, 0);
    RecordWriter out(image);
    EXPECT_TRUE(SaveStateWrite(*engine_, out));
    return image;
  }

  // Every file of the save folder with its size and last write.
  std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> Files() const {
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      files[entry.path().filename().string()] = {entry.file_size(), entry.last_write_time()};
    }
    return files;
  }

  classGraphicLayerList layers_;
};

uint32_t At(const std::vector<uint8_t>& image, uint64_t offset) { return GetLe32(image.data() + offset); }

// Returns exactly `length` bytes including any NUL, so the checks also prove that the terminator
// is stored.
std::string TextAt(const std::vector<uint8_t>& image, uint32_t offset, uint32_t length) {
  return std::string(reinterpret_cast<const char*>(image.data() + offset), length);
}

// Fills every field the state record writes with a distinct value, then finds each one at its
// fixed offset from the record start. Sections are followed through the offsets the record stores.
TEST_F(SaveStateTest, WrittenBlockLayout) {
  WriteScript("s.qns", "Flag[1] = 1 + 2; String[4] = \"ab\" + \"c\"; Flag[2] = 7;");
  ASSERT_TRUE(ScriptFramePushFile(*engine_, "s.qns"));
  ScriptFrame& frame = *engine_->frameTop;
  ASSERT_GE(frame.tempCount, 2);
  frame.temps[0].kind = ScriptValueKind::Integer;
  frame.temps[0].intValue = -3;
  frame.temps[1].kind = ScriptValueKind::Text;
  frame.temps[1].text.Set("xy");
  frame.ip = 3;
  frame.next = 5;
  frame.pendingTarget = 9;
  frame.pendingFlag = 1;
  frame.skipMode = 2;
  frame.subMenuEnabled = 1;
  frame.selectId = 44;
  frame.selectIdFlag = 1;
  engine_->Flag[0] = 5;
  // Index 65535 is the last flag: the array length checked below is 262144 bytes, which is 65536
  // four-byte flags.
  engine_->Flag[65535] = -1;
  // An empty text is set here so the test can check it is written as having no text, the same as
  // an unset string.
  engine_->String[0].Set("");
  engine_->String[7].Set("text");
  engine_->textWindowLayerNumber = 10;
  engine_->nameWindowLayerNumber = 12;
  engine_->cdTrack = 3;
  engine_->cdPlayMode = 1;
  engine_->selectTransitionType = 4;
  engine_->selectTransitionSteps = 9;
  engine_->selectFunctionMask = 0x11;
  engine_->mouseSelectFunctionMask = 0x22;
  engine_->keyWaitFunctionMask = 0x33;
  engine_->keyWaitIconOn = 1;
  engine_->keyWaitIconNumber = 6;
  HistorySetPendingVoiceText(*engine_, "v1\tv2");
  TimedWaitCounter = 1234;
  theSystemData.SaveEnable = 0;
  theSystemData.LoadEnable = 1;
  const int32_t selectMode[7] = {101, 102, 103, 104, 2, 20, 3};
  std::copy(std::begin(selectMode), std::end(selectMode), theSystemData.SelectModeValues);
  const int32_t selectPosition[5] = {201, 202, 203, 204, 205};
  std::copy(std::begin(selectPosition), std::end(selectPosition), theSystemData.SelectPositionValues);
  // Moving the clock on first keeps now - 3000 from wrapping below zero. The record stores the
  // timer as timer - now, which is -3000.
  clock_.Advance(10000);
  theSystemData.Timers[3] = platform::timeGetTime() - 3000;
  std::strcpy(theSystemData.NormalCursorFile, "n.cur");
  theSystemData.SelectCursorFile[0] = '\0';

  const uint32_t start = 1000;
  const std::vector<uint8_t> image = WrittenBlock(start);
  // The record is 348 bytes and the flag array follows it directly, at 1348. The string texts
  // follow the flags, at 1348 + 262144.
  const uint32_t flags = start + 348;
  // Only String[7] is stored, as "text" plus its NUL, which is 5 bytes. The empty String[0] stores
  // nothing.
  const uint32_t strings = flags + 262144;  // "text" alone
  const uint32_t directory = strings + 5;
  const uint32_t sound = 0;
  // The directory holds 65536 entries of (offset, length), 8 bytes each, so 524288 bytes, and the
  // first frame follows it. There are no voices or layers, so those offsets are 0.
  const uint32_t frameAt = directory + 524288;
  const struct {
    const char* what;
    uint32_t offset;
    uint32_t value;
  } fields[] = {
      {"record size", 0, 348},
      {"text window", 8, 10},
      {"CD track", 12, 3},
      {"CD mode", 16, 1},
      {"Flag array", 20, flags},
      {"its length", 24, 262144},
      {"sound section: no voice", 28, sound},
      {"voice count", 32, 0},
      {"no layer", 36, 0},
      {"layer count", 40, 0},
      {"first frame", 44, frameAt},
      {"frame count", 48, 1},
      {"save enable", 52, 0},
      {"load enable", 56, 1},
      {"select transition", 68, 4},
      {"its steps", 72, 9},
      {"no particle picture", 76, 0},
      {"its length", 80, 0},
      {"particle mode", 100, 0},
      {"effect table entry 0", 104, 0xFFFFFFFF},
      {"select normal colour", 152, 101},
      {"select selected colour", 156, 102},
      {"select look", 160, 2},
      {"highlight layer", 164, 20},
      {"highlight cell group", 168, 3},
      {"select position", 172, 201},
      {"select y step", 188, 205},
      {"Select mask", 192, 0x11},
      {"MouseSelect mask", 196, 0x22},
      {"timer 0 not started", 200, 0},
      {"timer 3: timer - now", 212, static_cast<uint32_t>(-3000)},
      {"timed wait", 264, 1234},
      {"String directory", 272, directory},
      {"its length", 276, 524288},
      {"drawing frozen", 288, 0},
      {"voice text length", 296, 6},
      {"key-wait icon", 300, 1},
      {"taken normal colour", 304, 103},
      {"taken selected colour", 308, 104},
      {"icon number", 312, 6},
      {"normal cursor length", 320, 6},
      {"select cursor length: written always", 328, 1},
      {"reserved", 332, 0},
      {"reserved", 336, 0},
      {"KeyWait mask", 340, 0x33},
      {"name window", 344, 12},
  };
  for (const auto& field : fields) EXPECT_EQ(At(image, start + field.offset), field.value) << field.what;
  EXPECT_EQ(At(image, flags), 5u);
  // Flag[65535] = -1 is stored as the unsigned word 0xFFFFFFFF.
  EXPECT_EQ(At(image, flags + 4 * 65535), 0xFFFFFFFFu);
  EXPECT_EQ(At(image, directory), 0u) << "an empty text is written as none";
  EXPECT_EQ(At(image, directory + 4), 0u);
  EXPECT_EQ(At(image, directory + 8), 0u) << "a variable without text";
  // String[7]'s directory entry sits at 8 × 7 = 56 bytes into the directory. Its length of 5
  // counts the NUL.
  EXPECT_EQ(TextAt(image, At(image, directory + 56), At(image, directory + 60)), std::string("text\0", 5));
  EXPECT_EQ(TextAt(image, At(image, start + 292), 6), std::string("v1\tv2\0", 6));
  EXPECT_EQ(TextAt(image, At(image, start + 316), 6), std::string("n.cur\0", 6));

  const struct {
    const char* what;
    uint32_t offset;
    uint32_t value;
  } frameFields[] = {
      {"record size", 0, 80},
      {"name length", 12, 6},
      {"code words", 20, static_cast<uint32_t>(frame.codeCount)},
      {"operands", 28, static_cast<uint32_t>(frame.operandCount)},
      {"pool", 36, static_cast<uint32_t>(frame.dataSize)},
      {"ip", 40, 3},
      {"next", 44, 5},
      {"pending target", 48, 9},
      {"pending flag", 52, 1},
      {"skip mode", 56, 2},
      {"sub-menu", 60, 1},
      {"value records", 68, static_cast<uint32_t>(frame.tempCount)},
      {"select id flag", 72, 1},
      {"select id", 76, 44},
  };
  for (const auto& field : frameFields) EXPECT_EQ(At(image, frameAt + field.offset), field.value) << field.what;
  // The frame record is 80 bytes and the file name comes right after it. The code follows at 80 +
  // 6 = 86, after "s.qns" and its NUL.
  EXPECT_EQ(At(image, frameAt + 8), frameAt + 80) << "the name right behind the record";
  EXPECT_EQ(TextAt(image, frameAt + 80, 6), std::string("s.qns\0", 6));
  EXPECT_EQ(At(image, frameAt + 16), frameAt + 86);
  for (int32_t i = 0; i < frame.codeCount; ++i) EXPECT_EQ(At(image, frameAt + 86 + 4 * i), frame.code[i]);
  const uint32_t operands = At(image, frameAt + 24);
  // Operands follow the code at 16 bytes each, with the kind at +0 and the value offset at +8. The
  // data pool then follows the last operand.
  EXPECT_EQ(operands, frameAt + 86 + 4 * static_cast<uint32_t>(frame.codeCount));
  EXPECT_EQ(At(image, operands + 16 * 2), static_cast<uint32_t>(frame.operands[2].kind));
  EXPECT_EQ(At(image, operands + 16 * 2 + 8), frame.operands[2].valueOffset);
  const uint32_t pool = At(image, frameAt + 32);
  EXPECT_EQ(pool, operands + 16 * static_cast<uint32_t>(frame.operandCount));
  EXPECT_EQ(std::memcmp(image.data() + pool, frame.data.get(), static_cast<size_t>(frame.dataSize)), 0);
  // The text temporary's text, then the records {kind, a, b}.
  const uint32_t values = At(image, frameAt + 64);
  // The text of the text temporary comes right after the pool as "xy\0", and the 12-byte value
  // records follow it.
  const uint32_t text = pool + static_cast<uint32_t>(frame.dataSize);
  EXPECT_EQ(TextAt(image, text, 3), std::string("xy\0", 3));
  EXPECT_EQ(values, text + 3);
  // Two records are checked. Temporary 0 is {kind 1, -3, 0}. Temporary 1 is {kind 2, offset of
  // "xy", length 3}.
  const uint32_t expectedValues[] = {1, static_cast<uint32_t>(-3), 0, 2, text, 3};
  for (size_t i = 0; i < std::size(expectedValues); ++i) EXPECT_EQ(At(image, values + 4 * i), expectedValues[i]) << i;
  // Temporaries the test left unset are written with kind 0.
  for (int32_t i = 2; i < frame.tempCount; ++i) EXPECT_EQ(At(image, values + 12 * i), 0u) << "empty temporary " << i;
  // A frame's next field points just past its last value record, so the sections form one unbroken
  // run.
  EXPECT_EQ(At(image, frameAt + 4), values + 12 * static_cast<uint32_t>(frame.tempCount)) << "end of the section";
  EXPECT_EQ(At(image, start + 292), At(image, frameAt + 4)) << "the voice text follows the frames";
  // SelectCursorFile is empty, so its field still stores one byte, the NUL. That byte is the last
  // byte of the whole block.
  EXPECT_EQ(image.size(), At(image, start + 324) + 1u) << "the select cursor's name ends the block";

  // With SaveDataWithoutScriptData the code, operand and pool offsets and counts are all written
  // as 0. The value records then come at 80 + 6 + 3 bytes: record, name, then the "xy" text.
  theSystemData.SaveDataWithoutScriptData = 1;
  const std::vector<uint8_t> without = WrittenBlock(start);
  const uint32_t bare = At(without, start + 44);
  for (const uint32_t field : {16u, 20u, 24u, 28u, 32u, 36u}) {
    EXPECT_EQ(At(without, bare + field), 0u) << "no script data: field " << field;
  }
  EXPECT_EQ(At(without, bare + 64), bare + 86 + 3);
}

// The dumps a script takes with Wait, the first of which moves the clock on by an hour.
std::vector<std::string> dumps;
// Set by the test before the script runs. The handler is a plain function and has no other way to
// reach the fixture's clock.
platform::VirtualClock* dumpClock = nullptr;

// The first call comes at the first pass's Wait, after its SaveDataSave(1) argument has run. It
// then moves the clock an hour so the later load must restore timers relative to now. The second
// call comes when the loaded script resumes at that same Wait.
CommandResult DumpAtWait(ScriptEngine& engine, const CommandArguments&) {
  dumps.push_back(Dump(engine));
  if (dumps.size() == 1) dumpClock->Advance(kHourMs);
  return nullptr;
}

// The scene at the save, then everything changed and the save loaded: the script goes
// on behind its save with the dump it had there. A global flag, which saves do not
// hold, tells the passes apart.
constexpr char kRoundTrip[] = R"(
GraphicLoad(0, "red.bmp");
GraphicLoad(5, "blue.bmp", 10, 20);
GraphicSepia(5, 1);
GraphicAddColor(5, 1056816);
Flag[7] = 1 + 2;
String[1] = "";
String[2] = "日本語" + "x";
TimerStart(3);
TimerWait(3, 3000);
SelectMode(2, 20, 3);
SelectPosition(30, 1, 2, 3, 4);
LoadEnableMode(0);
SoundLoad(1, "loop.wav");
SoundPlayLoop(1);
SoundLoad(2, "once.wav");
SoundPlay(2);
Wait(Flag[7] + 1, "ab" + String[2], SaveDataSave(1));
if (GlobalFlag[0] = 0) {
  GlobalFlag[0] = 1;
  GraphicDelete(0);
  GraphicLoad(5, "red.bmp", 0, 0);
  GraphicLoad(7, "red.bmp");
  Flag[7] = 9;
  String[2] = "y";
  String[3] = "z";
  LoadEnableMode(1);
  SelectMode(1);
  SoundStop(1);
  SoundLoad(3, "once.wav");
  SaveDataLoad(1);
}
Flag[8] = 1;
)";

TEST_F(SaveStateTest, RoundTripIntoAChangedEngine) {
  const ScopedHandler dump(kWaitRow, DumpAtWait);
  dumps.clear();
  dumpClock = &clock_;
  // The global flag starts at 0 so the first pass enters the branch that changes everything and
  // loads the save. The loaded pass then sees 1 and goes on.
  theSystemData.GlobalFlag[0] = 0;
  // Keeps TimerStart(3) from recording time 0, which Dump would read as a timer that was never
  // started.
  clock_.Advance(5000);
  ASSERT_TRUE(Run(kRoundTrip));
  ASSERT_EQ(dumps.size(), 2u) << BoxTexts().size();
  // Between the two dumps, layers, flags, strings, modes and sounds were changed and an hour
  // passed. Equal dumps show the load restored every part Dump covers.
  EXPECT_EQ(dumps[1], dumps[0]);
  EXPECT_EQ(engine_->Flag[8], 1) << "the script went on";
  EXPECT_EQ(theSystemData.GlobalFlag[0], 1);
  // What the dump says in words.
  EXPECT_EQ(engine_->String[1].Get(), nullptr) << "the empty text at the save comes back as none";
  EXPECT_NE(dumps[0].find("kind 11"), std::string::npos) << dumps[0];
  EXPECT_NE(dumps[0].find("kind 12"), std::string::npos);
  EXPECT_NE(dumps[0].find("layer 5 visible 1 at 10,20"), std::string::npos);
  EXPECT_EQ(dumps[0].find("layer 7"), std::string::npos);
  // TimerWait(3, 3000) ran before the save, so 3000 ms had elapsed on timer 3. The trailing space
  // shows the next timer is listed after it.
  EXPECT_NE(dumps[0].find("timers -1 -1 -1 3000 "), std::string::npos) << "3000 ms had passed at the save";
  EXPECT_NE(dumps[0].find("voice 1 loop.wav loop 1 volume 1000 status 2"), std::string::npos) << "playing";
  EXPECT_NE(dumps[0].find("voice 2 once.wav loop 0"), std::string::npos);
  EXPECT_EQ(dumps[0].find("voice 3"), std::string::npos);
  const classSound* once = engine_->soundManager.Find(2);
  ASSERT_NE(once, nullptr);
  // The voice that played once is kept in the voice list but is not restarted.
  EXPECT_EQ(const_cast<classSound*>(once)->StatusGet(), 0) << "the voice that played once is loaded, stopped";
}

// The three settings lists as a table: the layer left as it stands, its picture kept,
// its transparency kept; a layer made after the save goes unless the first list holds
// it.
TEST_F(SaveStateTest, ExclusionListsKeepWhatTheyName) {
  // Each case saves layer 3 as red with transparency 200 at x 0. It then changes the layer to
  // blue, 500 and x 50, creates layer 8, and puts {3, 8} in one list before loading. The expected
  // values show which of the saved or changed parts survive the load.
  enum class List { None, Layer, File, Transmittance };
  const struct {
    const char* what;
    List list;
    uint32_t pixel;
    double transparency;
    double x;
    bool laterLayerKept;
  } cases[] = {
      {"no list", List::None, 0xC02020, 200, 0, false},
      {"SaveDataWithoutGraphicLayer", List::Layer, 0x2020C0, 500, 50, true},
      {"SaveDataWithoutGraphicFile", List::File, 0x2020C0, 200, 0, false},
      {"SaveDataWithoutGraphicTransmittance", List::Transmittance, 0xC02020, 500, 0, false},
  };
  SystemData& data = theSystemData;
  for (const auto& c : cases) {
    // Layers and lists are reset at the top of each case, so the save is always written with every
    // list empty and only the load sees the case's list.
    layers_.DeleteAllLayers();
    data.SaveDataWithoutGraphicLayerList.clear();
    data.SaveDataWithoutGraphicFileList.clear();
    data.SaveDataWithoutGraphicTransmittanceList.clear();
    classGraphicLayer* layer = layers_.CreateLayer(3);
    ASSERT_TRUE(layer->LoadGraphic("red.bmp"));
    layer->Transparency = 200;
    layer->SetVisible(1);
    ASSERT_TRUE(SaveDataWriteSlot(1, *engine_));
    ASSERT_TRUE(layer->LoadGraphic("blue.bmp"));
    layer->Transparency = 500;
    layer->SetPosition(50, 0);
    layers_.CreateLayer(8);
    const std::vector<int32_t> numbers = {3, 8};
    if (c.list == List::Layer) data.SaveDataWithoutGraphicLayerList = numbers;
    if (c.list == List::File) data.SaveDataWithoutGraphicFileList = numbers;
    if (c.list == List::Transmittance) data.SaveDataWithoutGraphicTransmittanceList = numbers;

    ASSERT_TRUE(SaveDataReadSlot(1, *engine_)) << c.what;
    const classGraphicLayer* after = layers_.FindLayer(3);
    ASSERT_NE(after, nullptr) << c.what;
    ASSERT_NE(after->Image.imagePixels, nullptr) << c.what;
    EXPECT_EQ(after->Image.imagePixels[0] & 0xFFFFFF, c.pixel) << c.what;
    EXPECT_EQ(after->Transparency, c.transparency) << c.what;
    EXPECT_EQ(after->X, c.x) << c.what;
    EXPECT_EQ(layers_.FindLayer(8) != nullptr, c.laterLayerKept) << c.what;
  }
}

// A built block: what each part of the record becomes.
TEST_F(SaveStateTest, BuiltBlockRestoresItsParts) {
  // The frame in the built block stores no code, so the script has to exist on disk for the load
  // to read it from there.
  WriteScript("b.qns", "Flag[1] = 1 + 2;");
  // With these two settings on, the load applies the cursor name and the key-wait icon number from
  // the block.
  theSystemData.SaveDataIntoMouseCursor = 1;
  theSystemData.SaveDataIntoKeyWaitIconNumber = 1;
  SaveDataBuilder save;
  StateBlockBuilder& block = save.stateBlock.emplace();
  // The select values are gathered from fields 152, 156, 304, 308, 160, 164 and 168, in that
  // order. That gives SelectModeValues {11, 12, 21, 22, 2, 13, 14} below.
  block.fields = {{8, 10},   {12, 4},   {16, 1},  {52, 0},   {56, 1},   {68, 3},   {72, 7},
                  {152, 11}, {156, 12}, {160, 2}, {164, 13}, {168, 14}, {172, 15}, {188, 16},
                  {192, 17}, {196, 18}, {340, 19}, {212, static_cast<uint32_t>(-3000)}, {264, 55},
                  {300, 1},  {304, 21}, {308, 22}, {312, 8},  {344, 12}};
  block.flags = {{0, 5}, {65535, -7}};
  // An empty text that the block names comes back as an empty text and not as none. A string the
  // block leaves out, such as String[10], is cleared.
  block.strings = {{0, ""}, {9, "\x93\xfa\x96\x7b"}};
  block.voiceText = "v1\tv2";
  block.normalCursor = "n.cur";
  // Only temporary 0 is stored, as an integer of 42. The frame fields set ip 0, skip mode 1,
  // select id 6 and select id flag 1.
  block.frames.push_back({"b.qns", {}, {}, {}, {{1, 42, ""}}, {{40, 0}, {56, 1}, {76, 6}, {72, 1}}});
  folder_.Write("savedata.004", save.Build());
  // The hour passes after the save is built, so Timers[3] must come back as now - 3000 and not as
  // a time taken when the save was written.
  clock_.Advance(kHourMs);
  // These values are set before the load so the test can check it clears them. Flag[3] is absent
  // from the block and String[10] has no entry.
  engine_->Flag[3] = 3;
  engine_->String[9].Set("old");
  engine_->String[10].Set("gone");

  ASSERT_TRUE(SaveDataReadSlot(4, *engine_));
  EXPECT_EQ(engine_->Flag[0], 5);
  EXPECT_EQ(engine_->Flag[65535], -7);
  EXPECT_EQ(engine_->Flag[3], 0);
  ASSERT_NE(engine_->String[0].Get(), nullptr);
  EXPECT_STREQ(engine_->String[0].Get(), "");
  EXPECT_STREQ(engine_->String[9].Get(), "\x93\xfa\x96\x7b");
  EXPECT_EQ(engine_->String[10].Get(), nullptr);
  EXPECT_EQ(engine_->cdTrack, 4);
  EXPECT_EQ(engine_->cdPlayMode, 1);
  EXPECT_EQ(theSystemData.SaveEnable, 0);
  EXPECT_EQ(theSystemData.LoadEnable, 1);
  EXPECT_EQ(engine_->selectTransitionType, 3);
  EXPECT_EQ(engine_->selectTransitionSteps, 7);
  EXPECT_EQ(std::vector<int32_t>(std::begin(theSystemData.SelectModeValues), std::end(theSystemData.SelectModeValues)),
            (std::vector<int32_t>{11, 12, 21, 22, 2, 13, 14}));
  EXPECT_EQ(theSystemData.SelectPositionValues[0], 15);
  EXPECT_EQ(theSystemData.SelectPositionValues[4], 16);
  EXPECT_EQ(engine_->selectFunctionMask, 17u);
  EXPECT_EQ(engine_->mouseSelectFunctionMask, 18u);
  EXPECT_EQ(engine_->keyWaitFunctionMask, 19u);
  EXPECT_EQ(platform::timeGetTime() - theSystemData.Timers[3], 3000u) << "3000 ms after an hour";
  EXPECT_EQ(theSystemData.Timers[0], 0u);
  EXPECT_EQ(TimedWaitCounter, 55u);
  EXPECT_EQ(engine_->keyWaitIconOn, 1);
  EXPECT_EQ(engine_->keyWaitIconNumber, 8);
  EXPECT_EQ(engine_->textWindowLayerNumber, 10);
  EXPECT_EQ(engine_->nameWindowLayerNumber, 12);
  EXPECT_EQ(HistoryPendingVoiceText(*engine_), "v1\tv2");
  EXPECT_STREQ(theSystemData.NormalCursorFile, "n.cur");
  EXPECT_EQ(engine_->saveState.Get(kStateTimedWaitCounter), 55u) << "the record is kept";
  ASSERT_NE(engine_->frameTop, nullptr);
  ScriptFrame& frame = *engine_->frameTop;
  EXPECT_EQ(engine_->frameBottom, &frame);
  EXPECT_STREQ(frame.fileName.Get(), "b.qns");
  EXPECT_GT(frame.codeCount, 0) << "loaded from its file";
  EXPECT_EQ(frame.skipMode, 1u);
  EXPECT_EQ(frame.selectId, 6);
  EXPECT_EQ(frame.selectIdFlag, 1);
  ASSERT_GE(frame.tempCount, 1);
  EXPECT_EQ(frame.temps[0].kind, ScriptValueKind::Integer);
  EXPECT_EQ(frame.temps[0].intValue, 42);
}

// A script loaded afresh: ip goes to the first instruction start at or after it,
// walking from 0, also where an argument count is the index of a command operand; as
// many temporaries as both have are restored and their operands take their kinds.
TEST_F(SaveStateTest, FreshLoadPutsIpOnAnInstructionStart) {
  // Builds a script whose instructions start at words 0, 4 and 7, with its end at 10. The second
  // command gets operand index 2, the same value as the first instruction's argument count at word
  // 1.
  QnsWriter writer;
  const uint32_t wait = writer.Command("Wait");
  const uint32_t seven = writer.IntConstant(7);
  const uint32_t other = writer.Command("Wait");
  ASSERT_EQ(other, 2u) << "the first argument count names this command";
  const uint32_t temp0 = writer.Temporary(0);
  const uint32_t temp1 = writer.Temporary(1);
  writer.Instruction(wait, {seven, seven});  // 0..3
  writer.Instruction(other, {seven});        // 4..6
  writer.Instruction(wait, {temp0});         // 7..9
  folder_.Write("f.qns", writer.Bytes());
  const struct {
    int32_t saved;
    int32_t restored;
  } cases[] = {{0, 0}, {1, 4}, {2, 4}, {4, 4}, {5, 7}, {7, 7}, {8, 10}, {10, 10}, {500, 10}};
  for (const auto& c : cases) {
    SaveDataBuilder save;
    save.stateBlock.emplace().frames.push_back(
        {"f.qns", {}, {}, {}, {{1, 5, ""}, {2, 0, "t"}, {1, 9, ""}}, {{40, static_cast<uint32_t>(c.saved)}}});
    folder_.Write("savedata.006", save.Build());
    ASSERT_TRUE(SaveDataReadSlot(6, *engine_)) << c.saved;
    const ScriptFrame& frame = *engine_->frameTop;
    EXPECT_EQ(frame.ip, c.restored) << c.saved;
    ASSERT_EQ(frame.tempCount, 2) << "the script's count, not the save's";
    EXPECT_EQ(frame.temps[0].intValue, 5);
    EXPECT_STREQ(frame.temps[1].text.Get(), "t");
    EXPECT_EQ(frame.operands[temp0].kind, ScriptOperandKind::IntegerTemporary);
    EXPECT_EQ(frame.operands[temp1].kind, ScriptOperandKind::TextTemporary);
  }
}

// A frame section that stores the writer's script, with the record fields given.
FrameSectionBuilder StoredFrame(const QnsWriter& writer, std::map<uint32_t, uint32_t> fields) {
  // Copies the writer's code, operands and pool into the frame section, so the load runs the
  // stored code instead of reading c.qns.
  FrameSectionBuilder frame;
  frame.fileName = "c.qns";
  frame.code = writer.code;
  for (const ScriptOperand& operand : writer.operands) {
    frame.operands.push_back({static_cast<uint32_t>(operand.kind), operand.nameOffset, operand.valueOffset,
                              operand.extra});
  }
  frame.data = writer.pool;
  frame.fields = std::move(fields);
  return frame;
}

// A stored frame goes on only where its code goes: every code word an operand or, behind
// a command, an argument count with its arguments inside the code; ip and next inside
// the code or at its end. A frame that a load would end at once is refused before the
// running game changes. Without stored code only a negative place is known to be wrong.
TEST_F(SaveStateTest, FramesThatWouldEndAtOnceAreRefused) {
  // Builds a Wait instruction whose argument count is `count`, followed by that many references to
  // the constant 7.
  const auto wait = [](uint32_t count) {
    QnsWriter writer;
    const uint32_t command = writer.Command("Wait");
    const uint32_t seven = writer.IntConstant(7);
    writer.Emit(command);
    writer.Emit(count);
    for (uint32_t i = 0; i < count; ++i) writer.Emit(seven);
    return writer;
  };
  // The three words are the command, the count 1 and the constant. The two operands are the
  // command and the constant.
  const QnsWriter one = wait(1);  // 3 words, 2 operands
  const auto withWord = [&](size_t at, uint32_t word) {
    QnsWriter changed = one;
    changed.code[at] = word;
    return changed;
  };
  const struct {
    const char* what;
    FrameSectionBuilder frame;
    bool taken;
  } cases[] = {
      {"at the start", StoredFrame(one, {}), true},
      {"ip and next at the end", StoredFrame(one, {{40, 3}, {44, 3}}), true},
      {"a count that is no operand but fits", StoredFrame(wait(2), {}), true},
      {"code word 0xFFFF", StoredFrame(withWord(2, 0xFFFF), {}), false},
      {"0xFFFF as the count", StoredFrame(withWord(1, 0xFFFF), {}), false},
      {"a count one past the code", StoredFrame(withWord(1, 2), {}), false},
      {"ip 0x7FFFFFFF", StoredFrame(one, {{40, 0x7FFFFFFF}}), false},
      {"ip -5", StoredFrame(one, {{40, static_cast<uint32_t>(-5)}}), false},
      {"ip past the end", StoredFrame(one, {{40, 4}}), false},
      {"next -1", StoredFrame(one, {{44, 0xFFFFFFFF}}), false},
      {"next past the end", StoredFrame(one, {{44, 4}}), false},
      {"fresh, ip -1", {"c.qns", {}, {}, {}, {}, {{40, 0xFFFFFFFF}}}, false},
      {"fresh, next -1", {"c.qns", {}, {}, {}, {}, {{44, 0xFFFFFFFF}}}, false},
      {"fresh, ip and next past the code", {"c.qns", {}, {}, {}, {}, {{40, 500}, {44, 500}}}, true},
  };
  // The fresh cases load this file from disk. It holds the same three-word script as `one`.
  folder_.Write("c.qns", one.Bytes());
  for (const auto& c : cases) {
    // A flag and a running frame give a refused load a state that it must leave exactly as it was.
    engine_->Flag[3] = 3;
    ASSERT_TRUE(ScriptFramePushFile(*engine_, "c.qns"));
    SaveDataBuilder save;
    save.stateBlock.emplace().frames.push_back(c.frame);
    folder_.Write("savedata.007", save.Build());
    const std::string before = Dump(*engine_);
    EXPECT_EQ(SaveSlotLoadable(7), c.taken) << c.what;
    EXPECT_EQ(SaveDataReadSlot(7, *engine_), c.taken) << c.what;
    if (!c.taken) {
      EXPECT_EQ(Dump(*engine_), before) << c.what;
      continue;
    }
    ASSERT_NE(engine_->frameTop, nullptr) << c.what;
    const ScriptFrame& frame = *engine_->frameTop;
    EXPECT_LE(frame.ip, frame.codeCount) << c.what;
    EXPECT_LE(frame.next, frame.codeCount) << c.what;
    while (engine_->frameTop != nullptr) ScriptFramePop(*engine_, engine_->frameTop);
  }
}

// The same scene saved with the engine's writer: a load of a stored script keeps its
// code, and with SaveDataWithoutScriptData the changed script on disk is taken.
TEST_F(SaveStateTest, WithoutScriptDataTheScriptOnDiskIsTaken) {
  theSystemData.SaveDataWithoutScriptData = 1;
  WriteScript("w.qns", "Flag[1] = 1; Flag[2] = 2; Flag[3] = 3;");
  ASSERT_TRUE(ScriptFramePushFile(*engine_, "w.qns"));
  // ip 4 is saved against the three-instruction script. The shorter script written next must move
  // it to an instruction start of the new code.
  engine_->frameTop->ip = 4;
  ASSERT_TRUE(SaveDataWriteSlot(8, *engine_));
  WriteScript("w.qns", "Flag[1] = 10 + 1; Flag[2] = 2;");
  ASSERT_TRUE(SaveDataReadSlot(8, *engine_));
  const ScriptFrame& frame = *engine_->frameTop;
  EXPECT_EQ(frame.ip, InstructionStartAtOrAfter(frame, 4));
  ScriptFrame fresh;
  ASSERT_TRUE(ScriptFileLoad(fresh, "w.qns"));
  EXPECT_EQ(frame.codeCount, fresh.codeCount) << "the changed script";
}

// A good save, cut at every section boundary and with every offset, length, count and
// size field damaged: refused whole, with the engine and every file as they were.
TEST_F(SaveStateTest, DamagedSavesChangeNothing) {
  // These two settings put more sections into the file, which gives the cuts and damaged fields
  // below more to break.
  theSystemData.SelectPointSaveDataEnable = 1;
  theSystemData.SaveDataIntoHistoryData = 1;
  folder_.Write("red.bmp", SolidBmp(2, 2, 0xC02020));
  WriteScript("d.qns", "Flag[1] = 1 + 2; String[4] = \"ab\" + \"c\";");
  ASSERT_TRUE(Run("GraphicLoad(3, \"red.bmp\"); GraphicLoad(4, \"blue.bmp\"); SoundLoad(1, \"loop.wav\");"
                  "SoundLoad(2, \"once.wav\"); String[5] = \"s\"; Flag[5] = 5;"));
  ASSERT_TRUE(ScriptFramePushFile(*engine_, "d.qns"));
  // Two frames give the frame chain two records, so next links between records can be damaged as
  // well. The ASSERT below relies on this.
  ASSERT_TRUE(ScriptFramePushFile(*engine_, "d.qns"));
  HistorySetPendingVoiceText(*engine_, "voice");
  engine_->indexText.Set("index");
  // Slot 0 is written first, so slot 2 is saved with a slot-0 copy inside it. A load that got far
  // enough to write that copy back would show up as a changed file.
  ASSERT_TRUE(SaveDataWriteSlot(0, *engine_));
  ASSERT_TRUE(SaveDataWriteSlot(2, *engine_));
  const std::string good = folder_.Read("savedata.002");
  // The engine is changed after the save, so even a partial load would show up in the dump.
  engine_->Flag[5] = 6;
  engine_->String[5].Set("changed");
  const std::string before = Dump(*engine_);

  const uint32_t state = Le32At(good, 32);
  std::vector<uint32_t> boundaries;
  // The header holds (offset, length) pairs at 16 through 64. Empty sections are skipped, and the
  // start and end of each other section become cut points.
  for (const uint32_t pair : {16u, 24u, 32u, 40u, 48u, 56u, 64u}) {
    if (Le32At(good, pair + 4) == 0) continue;
    boundaries.push_back(Le32At(good, pair));
    boundaries.push_back(Le32At(good, pair) + Le32At(good, pair + 4));
  }
  for (const uint32_t field : {20u, 28u, 36u, 44u, 76u, 272u, 292u, 316u, 324u}) {
    if (Le32At(good, state + field) != 0) boundaries.push_back(Le32At(good, state + field));
  }
  std::vector<uint32_t> frameRecords;
  // Follows the frame chain through each record's next field at +4. The name, code, operand, pool
  // and value offsets of each frame become cut points.
  for (uint32_t frame = Le32At(good, state + 44), i = 0; i < Le32At(good, state + 48); ++i) {
    frameRecords.push_back(frame);
    for (const uint32_t field : {8u, 16u, 24u, 32u, 64u}) boundaries.push_back(Le32At(good, frame + field));
    frame = Le32At(good, frame + 4);
    boundaries.push_back(frame);
  }
  ASSERT_EQ(frameRecords.size(), 2u);
  const auto refused = [&](const std::string& bytes, const std::string& what) {
    folder_.Write("savedata.002", bytes);
    const auto files = Files();
    EXPECT_FALSE(SaveSlotLoadable(2)) << what;
    EXPECT_FALSE(SaveDataReadSlot(2, *engine_)) << what;
    EXPECT_EQ(Dump(*engine_), before) << what;
    EXPECT_EQ(Files(), files) << what;
  };
  for (const uint32_t boundary : boundaries) {
    // Cuts are made at each boundary and one byte before it. A boundary of 0 would give
    // 0xFFFFFFFF, which the size test drops. Cuts of 72 bytes or less would leave the header
    // incomplete, so they are not tried here.
    for (const uint32_t cut : {boundary - 1, boundary}) {
      if (cut < good.size() && cut > 72) refused(good.substr(0, cut), "cut at " + std::to_string(cut));
    }
  }
  std::vector<std::pair<uint32_t, std::string>> fields;
  for (const uint32_t pair : {24u, 32u, 40u, 56u, 64u}) {
    fields.push_back({pair, "header " + std::to_string(pair)});
    fields.push_back({pair + 4, "header " + std::to_string(pair + 4)});
  }
  for (const uint32_t field : {0u, 20u, 24u, 28u, 32u, 36u, 40u, 44u, 48u, 272u, 276u, 292u, 296u, 316u, 320u, 324u,
                               328u}) {
    fields.push_back({state + field, "record " + std::to_string(field)});
  }
  for (const uint32_t frame : frameRecords) {
    for (const uint32_t field : {0u, 4u, 8u, 12u, 16u, 20u, 24u, 28u, 32u, 36u, 64u, 68u}) {
      fields.push_back({frame + field, "frame record " + std::to_string(field)});
    }
  }
  for (const auto& [offset, what] : fields) {
    // Each field is set to -1 and to one past the file's size. Neither value can point inside the
    // file or fit in it.
    for (const uint32_t value : {0xFFFFFFFFu, static_cast<uint32_t>(good.size()) + 1}) {
      std::string bytes = good;
      SetLe32At(bytes, offset, value);
      refused(bytes, what + " = " + std::to_string(value));
    }
  }
  // The frame chain pointing back at itself, and a record size below its own field.
  for (const auto& [offset, value] : std::vector<std::pair<uint32_t, uint32_t>>{
           {frameRecords[0] + 4, frameRecords[0]}, {frameRecords[0] + 4, frameRecords[0] - 80}, {state, 3},
           {frameRecords[1], 2}, {frameRecords[1] + 68, 0}}) {
    std::string bytes = good;
    SetLe32At(bytes, offset, value);
    refused(bytes, "field at " + std::to_string(offset) + " = " + std::to_string(value));
  }
  // The unchanged save still loads, so each refusal above came from its damage alone.
  folder_.Write("savedata.002", good);
  EXPECT_TRUE(SaveSlotLoadable(2)) << "the good save itself";
}

// A cursor name must fit the setting's field (259 bytes and the NUL).
TEST_F(SaveStateTest, CursorNamesLongerThanTheirFieldAreRefused) {
  // With this setting on, the load applies the cursor names, so a name too long for the field has
  // to be refused.
  theSystemData.SaveDataIntoMouseCursor = 1;
  // 259 bytes plus the NUL fill the field exactly. 260 and 300 do not fit.
  for (const size_t length : {259u, 260u, 300u}) {
    for (const bool normal : {true, false}) {
      SaveDataBuilder save;
      StateBlockBuilder& block = save.stateBlock.emplace();
      (normal ? block.normalCursor : block.selectCursor) = std::string(length, 'c');
      folder_.Write("savedata.005", save.Build());
      EXPECT_EQ(SaveSlotLoadable(5), length < kSettingNameBytes) << length << normal;
      EXPECT_EQ(SaveDataReadSlot(5, *engine_), length < kSettingNameBytes) << length << normal;
    }
  }
  // The last save accepted was the 259-byte select cursor. The longer saves that were refused left
  // it whole and untruncated.
  EXPECT_EQ(std::strlen(theSystemData.SelectCursorFile), 259u);
}

// Slot 000 comes back from the copy in the loaded save; loading slot 000 deletes it.
TEST_F(SaveStateTest, LoadRecreatesSlotZeroFromItsCopy) {
  // With the setting on, each save carries a copy of slot 0 as it was when the save was written.
  // Slot 3 therefore holds the copy from when Flag[1] was 1.
  theSystemData.SelectPointSaveDataEnable = 1;
  engine_->Flag[1] = 1;
  ASSERT_TRUE(SaveDataWriteSlot(0, *engine_));
  const std::string selectPoint = Slot(0);
  ASSERT_TRUE(SaveDataWriteSlot(3, *engine_));
  engine_->Flag[1] = 2;
  ASSERT_TRUE(SaveDataWriteSlot(0, *engine_));
  ASSERT_NE(Slot(0), selectPoint);
  // Loading slot 3 writes slot 0 back as it was when slot 3 was saved, replacing the newer slot 0
  // taken with Flag[1] at 2.
  ASSERT_TRUE(SaveDataReadSlot(3, *engine_));
  EXPECT_EQ(Slot(0), selectPoint);
  EXPECT_EQ(engine_->Flag[1], 1);
  ASSERT_TRUE(SaveDataReadSlot(0, *engine_));
  EXPECT_FALSE(SaveSlotExists(0));
  // With the setting off, the load of slot 3 does not bring back slot 0.
  theSystemData.SelectPointSaveDataEnable = 0;
  ASSERT_TRUE(SaveDataReadSlot(3, *engine_));
  EXPECT_FALSE(SaveSlotExists(0)) << "without the setting no copy is written";
}

// The load step: a refused save keeps the frames, which go on; a quit with a load
// pending quits without loading.
CommandResult RequestLoad(ScriptEngine&, const CommandArguments& arguments) {
  // The first argument of Wait is the slot to load and the second, when non-zero, also asks the
  // engine to quit.
  theSystemData.LoadRequestSlot = arguments.Int(0);
  theSystemData.LoadRequested = 1;
  theSystemData.QuitRequested = static_cast<uint8_t>(arguments.Int(1));
  return nullptr;
}

TEST_F(SaveStateTest, LoadStepKeepsTheFramesOfARefusedLoad) {
  engine_->Flag[9] = 9;
  // Slot 1 is saved with Flag[9] at 9 and no script running. That is why Flag[3] = 1 is never
  // reached after this save is loaded.
  ASSERT_TRUE(SaveDataWriteSlot(1, *engine_));
  // An empty builder writes no state block, so the load of slot 2 is refused.
  folder_.Write("savedata.002", SaveDataBuilder{}.Build());
  const ScopedHandler request(kWaitRow, RequestLoad);
  engine_->Flag[9] = 0;
  EXPECT_TRUE(Run("Wait(2, 0); Flag[1] = 1;"));
  EXPECT_EQ(engine_->Flag[1], 1) << "the script went on";
  EXPECT_EQ(theSystemData.LoadRequested, 0);
  // Quit and load are both pending. Run fails, the load is not made, and the rest of the script
  // does not run.
  EXPECT_FALSE(Run("Wait(1, 1); Flag[2] = 1;"));
  EXPECT_EQ(engine_->Flag[9], 0) << "not loaded";
  EXPECT_EQ(engine_->Flag[2], 0);
  theSystemData.QuitRequested = 0;
  // The load of slot 1 replaces the running frames with the saved ones, of which there are none.
  // The script stops, and Flag[9] comes back from the save.
  EXPECT_TRUE(Run("Wait(1, 0); Flag[3] = 1;"));
  EXPECT_EQ(engine_->Flag[9], 9) << "loaded";
  EXPECT_EQ(engine_->Flag[3], 0) << "the saved frames had ended";
}

}  // namespace
}  // namespace quon_test
