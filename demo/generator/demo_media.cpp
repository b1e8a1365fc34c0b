// Makes the demo game's sounds, music and movie and writes them into the demo folder:
// the looping Ogg Vorbis music, the voices (vowels sung by a small formant
// synthesiser), the sound effects, a MIDI tune and the opening movie. Every sample is
// computed, so the same program always makes the same files; they are kept in the
// project, so playing needs no run of this program:
//   demo_media <demo folder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "demo/generator/canvas.h"
#include "demo/generator/midi_writer.h"
#include "demo/generator/movie_writer.h"
#include "demo/generator/ogg_writer.h"

namespace {

constexpr double kTau = 2 * std::numbers::pi;
constexpr uint32_t kMusicRate = 44100;
constexpr uint32_t kVoiceRate = 22050;

double NoteFrequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// A buffer of mono samples that notes are added into.
struct Track {
  uint32_t rate;
  std::vector<double> samples;

  Track(uint32_t r, double seconds) : rate(r), samples(static_cast<size_t>(seconds * r), 0.0) {}

  // A note that swells in and out over its length.
  void Pad(int key, double start, double length, double level) {
    const double frequency = NoteFrequency(key);
    ForEach(start, length, [&](double t) {
      const double envelope = std::sin(std::numbers::pi * t / length);
      return level * envelope * envelope *
             (std::sin(kTau * frequency * t) + 0.3 * std::sin(kTau * 2 * frequency * t + 0.5));
    });
  }
  // A plucked note: a quick attack and an exponential decay.
  void Pluck(int key, double start, double length, double level) {
    const double frequency = NoteFrequency(key);
    ForEach(start, length, [&](double t) {
      const double envelope = std::min(1.0, t / 0.005) * std::exp(-t * 6.0);
      return level * envelope * (std::sin(kTau * frequency * t) + 0.25 * std::sin(kTau * 3 * frequency * t));
    });
  }
  // A bell: inharmonic partials with long decays.
  void Bell(double frequency, double start, double length, double level) {
    ForEach(start, length, [&](double t) {
      const double attack = std::min(1.0, t / 0.002);
      return level * attack *
             (std::sin(kTau * frequency * t) * std::exp(-t * 3.0) +
              0.5 * std::sin(kTau * 2.76 * frequency * t) * std::exp(-t * 5.0) +
              0.25 * std::sin(kTau * 5.4 * frequency * t) * std::exp(-t * 8.0));
    });
  }

  template <typename Sample>
  void ForEach(double start, double length, Sample sample) {
    const auto first = static_cast<size_t>(start * rate);
    const auto count = static_cast<size_t>(length * rate);
    for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
      samples[first + i] += sample(static_cast<double>(i) / rate);
    }
  }
};

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out.flush());
}

std::string EncodeMono(const std::vector<double>& samples, uint32_t rate, long bitrate) {
  return media_writer::EncodeOgg(1, rate, static_cast<uint32_t>(samples.size()), [&](uint32_t frame, uint16_t) {
    return static_cast<float>(std::clamp(samples[frame], -1.0, 1.0));
  }, bitrate);
}

// Four bars of C, A minor, F and G at 100 beats a minute. The loop is rendered twice
// and the second pass kept, so the tails of the last notes sound at its start as they
// do when the music loops.
std::string SpringMusic() {
  constexpr double kBeat = 0.6;
  constexpr double kLoop = 16 * kBeat;
  const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  const int arpeggio[8] = {0, 1, 2, 1, 0, 1, 2, 1};
  Track left(kMusicRate, 2 * kLoop);
  Track right(kMusicRate, 2 * kLoop);
  for (int pass = 0; pass < 2; ++pass) {
    for (int bar = 0; bar < 4; ++bar) {
      const double barStart = pass * kLoop + bar * 4 * kBeat;
      for (int note = 0; note < 3; ++note) {
        left.Pad(chords[bar][note], barStart, 4 * kBeat, 0.07);
        right.Pad(chords[bar][note], barStart, 4 * kBeat, 0.07);
      }
      left.Pluck(chords[bar][0] - 24, barStart, 2 * kBeat, 0.22);
      right.Pluck(chords[bar][0] - 24, barStart, 2 * kBeat, 0.22);
      left.Pluck(chords[bar][0] - 17, barStart + 2 * kBeat, 2 * kBeat, 0.16);
      right.Pluck(chords[bar][0] - 17, barStart + 2 * kBeat, 2 * kBeat, 0.16);
      for (int step = 0; step < 8; ++step) {
        Track& side = step % 2 == 0 ? left : right;
        side.Pluck(chords[bar][arpeggio[step]] + 12, barStart + step * kBeat / 2, kBeat, 0.12);
      }
    }
  }
  const auto loopFrames = static_cast<uint32_t>(kLoop * kMusicRate);
  return media_writer::EncodeOgg(2, kMusicRate, loopFrames, [&](uint32_t frame, uint16_t channel) {
    const Track& side = channel == 0 ? left : right;
    return static_cast<float>(std::clamp(side.samples[loopFrames + frame], -1.0, 1.0));
  }, 64000);
}

struct Formants {
  double first, second;
};

Formants VowelFormants(char vowel) {
  switch (vowel) {
    case 'a': return {800, 1200};
    case 'i': return {300, 2300};
    case 'u': return {350, 1300};
    case 'e': return {450, 1900};
    default: return {500, 900};
  }
}

// The strength of a harmonic near the two formants of the vowel.
double FormantGain(double frequency, Formants formants) {
  auto peak = [frequency](double centre, double width) {
    const double d = (frequency - centre) / width;
    return 1.0 / (1.0 + d * d);
  };
  return peak(formants.first, 90) + 0.6 * peak(formants.second, 120);
}

// A line of syllables ("ha", "ru", ...) sung on a falling pitch: each consonant a short
// burst of noise, each vowel the harmonics of the pitch shaped by the vowel's formants.
std::string Voice(const std::vector<std::string>& syllables, double pitch) {
  constexpr double kSyllable = 0.18;
  Track track(kVoiceRate, kSyllable * static_cast<double>(syllables.size()) + 0.3);
  uint32_t noise = 12345;
  for (size_t index = 0; index < syllables.size(); ++index) {
    const std::string& syllable = syllables[index];
    const double start = 0.1 + kSyllable * static_cast<double>(index);
    const double f0 = pitch * (1.0 - 0.15 * static_cast<double>(index) / static_cast<double>(syllables.size()));
    const Formants formants = VowelFormants(syllable.back());
    const bool voicedStart = syllable.size() == 1;
    if (!voicedStart) {
      track.ForEach(start, 0.03, [&](double t) {
        noise = noise * 1103515245 + 12345;
        return 0.08 * (1.0 - t / 0.03) * ((static_cast<double>((noise >> 16) & 0x7FFF) / 16384.0) - 1.0);
      });
    }
    const double vowelStart = voicedStart ? start : start + 0.03;
    const double vowelLength = kSyllable - (vowelStart - start);
    track.ForEach(vowelStart, vowelLength, [&](double t) {
      const double envelope = std::min({1.0, t / 0.02, (vowelLength - t) / 0.03});
      double sum = 0;
      for (int harmonic = 1; harmonic * f0 < 4000; ++harmonic) {
        sum += FormantGain(harmonic * f0, formants) / harmonic * std::sin(kTau * harmonic * f0 * t);
      }
      return 0.35 * envelope * sum;
    });
  }
  return EncodeMono(track.samples, kVoiceRate, 32000);
}

std::string DecideSound() {
  Track track(kVoiceRate, 0.5);
  track.Bell(1320, 0.0, 0.5, 0.25);
  track.Bell(1760, 0.08, 0.42, 0.2);
  return EncodeMono(track.samples, kVoiceRate, 32000);
}

std::string SelectSound() {
  Track track(kVoiceRate, 0.12);
  track.Pluck(96, 0.0, 0.12, 0.3);
  return EncodeMono(track.samples, kVoiceRate, 32000);
}

std::string BellSound() {
  Track track(kVoiceRate, 2.0);
  track.Bell(523.25, 0.0, 2.0, 0.3);
  return EncodeMono(track.samples, kVoiceRate, 32000);
}

// A flute over a plucked bass, eight bars of 3/4.
std::string TuneMidi() {
  constexpr uint32_t kBeatMs = 500;
  const int melody[24] = {76, 74, 72, 74, 76, 76, 74, 74, 76, 79, 77, 76,
                          76, 74, 72, 74, 76, 77, 79, 77, 76, 74, 72, 72};
  const int bass[8] = {48, 43, 45, 41, 48, 43, 41, 48};
  std::vector<media_writer::MidiNote> notes;
  for (uint32_t beat = 0; beat < 24; ++beat) {
    notes.push_back({beat * kBeatMs, kBeatMs - 40, static_cast<uint8_t>(melody[beat]), 96, 73, 0});
  }
  for (uint32_t bar = 0; bar < 8; ++bar) {
    notes.push_back({bar * 3 * kBeatMs, 3 * kBeatMs - 60, static_cast<uint8_t>(bass[bar]), 88, 32, 1});
  }
  return media_writer::MidiFileOf(notes, 24 * kBeatMs + 500);
}

// Dawn over the meadow: the sky brightens, the sun rises, petals fall and the title
// fades in.
constexpr int kMovieWidth = 320;
constexpr int kMovieHeight = 240;
constexpr int kMovieFps = 15;
constexpr int kMovieFrames = 60;
constexpr uint32_t kMovieSoundRate = 11025;

void DrawOpeningFrame(int frame, std::vector<uint32_t>& pixels) {
  const double t = static_cast<double>(frame) / (kMovieFrames - 1);
  Canvas canvas(kMovieWidth, kMovieHeight, {0, 0, 0, 255});
  canvas.VerticalGradient(0, 0, kMovieWidth, kMovieHeight, Mix({20, 24, 64, 255}, {120, 170, 230, 255}, t),
                          Mix({90, 50, 80, 255}, {250, 210, 170, 255}, t));
  canvas.FillEllipse(260, 205 - 75 * t, 24, 24, {255, 236, 180, 255});
  canvas.FillRect(0, 190, kMovieWidth, 50, Mix({30, 50, 30, 255}, {90, 150, 80, 255}, t));
  for (int petal = 0; petal < 14; ++petal) {
    const double x = std::fmod(petal * 53.0 + frame * (1.5 + petal % 3), kMovieWidth + 20) - 10;
    const double y = std::fmod(petal * 37.0 + frame * (2.0 + petal % 4), kMovieHeight + 20) - 10;
    canvas.FillEllipse(x, y, 4, 2.5, {250, 190, 210, 220});
  }
  const auto titleAlpha = static_cast<uint8_t>(std::lround(255 * std::clamp((t - 0.4) / 0.4, 0.0, 1.0)));
  if (titleAlpha > 0) DrawCentredText(canvas, "Haru no Tegami", 28, 0, 60, kMovieWidth, 40, {255, 255, 255, titleAlpha});
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Rgba& p = canvas.pixels[i];
    pixels[i] = static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b;
  }
}

bool WriteOpeningMovie(const std::string& path) {
  media_writer::MovieSpec spec;
  spec.width = kMovieWidth;
  spec.height = kMovieHeight;
  spec.fps = kMovieFps;
  spec.frames = kMovieFrames;
  spec.audioRate = static_cast<int>(kMovieSoundRate);
  spec.quantiser = 10;
  Track sound(kMovieSoundRate, static_cast<double>(kMovieFrames) / kMovieFps);
  for (const int key : {60, 64, 67, 72}) sound.Pad(key, 0.0, static_cast<double>(kMovieFrames) / kMovieFps, 0.1);
  sound.Bell(1046.5, 1.6, 2.4, 0.15);
  std::string error;
  const bool written = media_writer::WriteMovie(
      path, spec, DrawOpeningFrame,
      [&sound](int64_t sample, int) {
        return static_cast<size_t>(sample) < sound.samples.size() ? sound.samples[static_cast<size_t>(sample)] : 0.0;
      },
      error);
  if (!written) std::fprintf(stderr, "demo_media: %s: %s\n", path.c_str(), error.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_media <demo folder>\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const std::pair<const char*, std::string> files[] = {
      {"bgm_spring.ogg", SpringMusic()},
      {"voice_01.ogg", Voice({"ha", "ru", "no", "te", "ga", "mi"}, 260)},
      {"voice_02.ogg", Voice({"o", "ha", "yo", "u"}, 280)},
      {"voice_03.ogg", Voice({"a", "ri", "ga", "to", "u"}, 240)},
      {"se_decide.ogg", DecideSound()},
      {"se_select.ogg", SelectSound()},
      {"se_bell.ogg", BellSound()},
      {"tune.mid", TuneMidi()},
  };
  for (const auto& [name, bytes] : files) {
    if (!WriteFile(folder + name, bytes)) {
      std::fprintf(stderr, "demo_media: cannot write %s%s\n", folder.c_str(), name);
      return 1;
    }
  }
  return WriteOpeningMovie(folder + "opening.avi") ? 0 : 1;
}
