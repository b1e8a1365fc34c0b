/*
 * Runs the mixer thread's loop over a fixed table of manager slots. Managers join through
 * ManagerAdd and leave through SoundThreadManagerRemove, both under SoundLock. Pass holds that
 * same lock for its whole walk over the slots. While no slot holds a manager and the master volume
 * is not fading, the loop sleeps on wake with no timeout; otherwise it waits one period and runs a
 * Pass with the time measured since the last one. A first manager, a master fade and Halt each set
 * wake.
 */
#include "sound/sound_thread.h"

#include <mutex>

#include "platform/core/clock.h"
#include "sound/sound_locks.h"
#include "sound/sound_manager.h"

namespace {

constexpr uint32_t kStopWaitMs = 1000;

// Tick's result is not needed here.
void ManagerTick(classSoundManager& manager, uint32_t elapsedMs) { manager.Tick(elapsedMs); }

bool HasManager(const classSoundThread& self) {
  for (const classSoundThread::Slot& slot : self.slots) {
    if (slot.manager.load() != nullptr) return true;
  }
  return false;
}

bool Idle(const classSoundThread& self) {
  // Under SoundLock because the UI thread starts master fades and the slots change under that
  // lock.
  std::lock_guard lock(SoundLock);
  return !HasManager(self) && !theMasterVolume.Fading();
}

void Pass(classSoundThread& self, uint32_t elapsedMs) {
  std::lock_guard lock(SoundLock);
  bool stepped = false;
  for (classSoundThread::Slot& slot : self.slots) {
    classSoundManager* manager = slot.manager.load();
    // A slot whose enabled is not 1 keeps its manager but is skipped. If every slot is skipped,
    // the master fade is stepped below.
    if (manager == nullptr || slot.enabled.load() != 1) continue;
    self.tick(*manager, elapsedMs);
    stepped = true;
  }
  // A manager's step moves the master's fade; without one it moves here.
  if (!stepped) MasterFadeStep(elapsedMs);
}

}  // namespace

classSoundThread::classSoundThread(TickFunction tickFunction)
    : classThread(SoundThreadProc), tick(tickFunction != nullptr ? tickFunction : ManagerTick) {}

classSoundThread::~classSoundThread() { Halt(kStopWaitMs); }

void classSoundThread::ManagerAdd(classSoundManager* manager, uint32_t enabled) {
  std::lock_guard lock(SoundLock);
  // Checked first, so a manager that is already listed keeps its slot and its enabled value.
  for (const Slot& slot : slots) {
    if (slot.manager.load() == manager) return;
  }
  // Taken before the store: only a thread that is waiting with no timeout needs the wake.
  const bool idle = !HasManager(*this);
  for (Slot& slot : slots) {
    if (slot.manager.load() != nullptr) continue;
    slot.enabled.store(enabled);
    slot.manager.store(manager);
    if (idle) wake.Set();
    return;
  }
}

bool classSoundThread::Run() {
  if (thread && thread->Running()) return true;
  // Drops a signal left over from before the start.
  wake.Reset();
  return Start();
}

void classSoundThread::MasterVolumeToFade(int32_t target, int32_t ms) {
  std::lock_guard lock(SoundLock);
  theMasterVolume.VolumeToFade(target, ms);
  wake.Set();
}

void classSoundThread::Halt(uint32_t timeoutMs) {
  // Set before the wake, so the woken thread sees it at its check after Wait.
  stop = 1;
  wake.Set();
  Stop(timeoutMs);
}

uint32_t SoundThreadProc(classThread* holder) {
  auto& self = static_cast<classSoundThread&>(*holder);
  uint32_t last = platform::timeGetTime();
  while (!self.stop) {
    // With nothing to step the thread waits for a manager or a master fade without
    // waking every period.
    if (Idle(self)) {
      self.wake.Wait(platform::INFINITE);
      // The idle time is not counted: after 5 s asleep, the first pass would otherwise step fades
      // by 5000 ms.
      last = platform::timeGetTime();
      continue;
    }
    // Returns early on wake, and the elapsed time is measured, so an early pass steps by less.
    self.wake.Wait(self.period);
    if (self.stop) break;
    const uint32_t now = platform::timeGetTime();
    // Unsigned subtraction survives timeGetTime wrapping: last 0xFFFFFFF0 and now 0x10 give 32.
    Pass(self, now - last);
    // Every pass, so that a manager's first step gets one period and not the time since
    // the thread started.
    last = now;
  }
  return 0;
}

bool SoundThreadManagerAdd(classSoundManager* manager, uint32_t enabled) {
  theSoundThread.ManagerAdd(manager, enabled);
  return true;
}

bool SoundThreadManagerRemove(classSoundManager* manager) {
  // Pass holds this lock for all of its steps, so no step of this manager can still be running
  // after this returns.
  std::lock_guard lock(SoundLock);
  for (classSoundThread::Slot& slot : theSoundThread.slots) {
    if (slot.manager.load() != manager) continue;
    slot.manager.store(nullptr);
    slot.enabled.store(0);
  }
  return true;
}

SoundThreadScope::SoundThreadScope() { theSoundThread.Run(); }

SoundThreadScope::~SoundThreadScope() { theSoundThread.Halt(kStopWaitMs); }
