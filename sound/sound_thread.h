#pragma once

// The mixer thread: every period, under SoundLock, it steps each sound manager that
// registered with it (classSoundManager::Tick). It is started first thing in WinMain and
// runs until SoundSystemTerm; the managers register themselves with their first voice.
// Until the first does, the thread steps only a fade of the master volume, and without
// one it only waits.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/core/sync.h"
#include "shell/worker_thread.h"

class classSoundManager;

class classSoundThread : public classThread {
 public:
  static constexpr uint32_t kPeriodMs = 16;
  static constexpr size_t kSlotCount = 10;

  // What a pass does with a manager and the milliseconds since the pass before.
  using TickFunction = void (*)(classSoundManager& manager, uint32_t elapsedMs);

  // A manager is stepped only while enabled is 1.
  struct Slot {
    std::atomic<classSoundManager*> manager{nullptr};
    std::atomic<uint32_t> enabled{0};
  };

  // tick: classSoundManager::Tick unless a test gives its own. Starts no thread.
  explicit classSoundThread(TickFunction tick = nullptr);
  // Stops the thread, waiting at most 1000 ms.
  ~classSoundThread();

  // A manager that has a slot keeps it and its enabled value; with every slot taken,
  // nothing happens. Under SoundLock.
  void ManagerAdd(classSoundManager* manager, uint32_t enabled);
  // Starts the thread unless it runs.
  bool Run();
  // Asks the thread to stop and waits at most timeoutMs.
  void Halt(uint32_t timeoutMs);
  // Fades theMasterVolume (the desktop lock's fade, from the UI thread). The thread
  // steps that fade with or without a manager: the music follows the master volume, and
  // a game may play music and never a voice.
  void MasterVolumeToFade(int32_t target, int32_t ms);

  std::atomic<uint32_t> period{kPeriodMs};
  Slot slots[kSlotCount];
  // Ends the wait for the first manager, and cuts the wait between passes short, so that
  // a stop never waits for a period.
  platform::Event wake{false, false};
  const TickFunction tick;
};

// The one mixer thread; defined with the other long-lived objects.
extern classSoundThread theSoundThread;

uint32_t SoundThreadProc(classThread* holder);

// On theSoundThread.
bool SoundThreadManagerAdd(classSoundManager* manager, uint32_t enabled);
// Once this returns, no pass steps the manager any more.
bool SoundThreadManagerRemove(classSoundManager* manager);

// For WinMain: theSoundThread runs while this lives; SoundSystemTerm stops it earlier on
// the normal way out.
class SoundThreadScope {
 public:
  SoundThreadScope();
  ~SoundThreadScope();
  SoundThreadScope(const SoundThreadScope&) = delete;
  SoundThreadScope& operator=(const SoundThreadScope&) = delete;
};
