/*
 * Coordinates the UI thread's holds with the game thread's park places through a pair of counters
 * under one mutex. The UI thread raises holds, closes the run gate and serves messages until the
 * game thread is inside a park place. Leaving a park place blocks on the condition variable until
 * holds drops to zero. ReleaseGameThread lowers holds and, at zero, reopens the gate and wakes the
 * parked thread.
 */
#include "script/game_thread_parking.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/ui/message_queue.h"
#include "script/script_engine.h"
#include "shell/system_data.h"

namespace {

// One game thread: its park places and the UI thread's holds meet here.
struct Parking {
  std::mutex mutex;
  std::condition_variable released;
  int parked = 0;
  int holds = 0;
};

Parking& TheParking() {
  static Parking parking;
  return parking;
}

bool QuitAsked() {
  const SystemData& data = theSystemData;
  return data.QuitRequested == 1 || data.AppClosing == 1;
}

bool Parked() {
  Parking& parking = TheParking();
  std::lock_guard lock(parking.mutex);
  return parking.parked > 0;
}

}  // namespace

// A copy of holds, updated under the lock, so that PassRunGate can check it without taking the
// mutex.
std::atomic<int> gameThreadHoldsSeen{0};

GameThreadParkPlace::GameThreadParkPlace() {
  Parking& parking = TheParking();
  std::lock_guard lock(parking.mutex);
  ++parking.parked;
}

GameThreadParkPlace::~GameThreadParkPlace() {
  Parking& parking = TheParking();
  std::unique_lock lock(parking.mutex);
  // Even when the wait inside the place ended on its own, the game thread stays here until every
  // hold is released.
  parking.released.wait(lock, [&] { return parking.holds == 0; });
  --parking.parked;
}

void ParkAtRunGate(ScriptEngine& engine) {
  const GameThreadParkPlace place;
  // The gate stays closed until ReleaseGameThread sets it once no hold is left.
  engine.runGate->Wait(platform::INFINITE);
}

bool WaitGameThreadParked(ScriptEngine& engine) {
  Parking& parking = TheParking();
  {
    std::lock_guard lock(parking.mutex);
    ++parking.holds;
    gameThreadHoldsSeen = parking.holds;
  }
  engine.runGate->Reset();
  const bool looped = platform::RunUntil([] { return QuitAsked() || Parked(); });
  // On a quit the hold taken above is given back, so the caller owns nothing on false.
  if (looped && !QuitAsked()) return true;
  ReleaseGameThread(engine);
  return false;
}

void ReleaseGameThread(ScriptEngine& engine) {
  Parking& parking = TheParking();
  std::lock_guard lock(parking.mutex);
  // With nested holds, only the last release reopens the gate.
  if (--parking.holds > 0) return;
  gameThreadHoldsSeen = 0;
  engine.runGate->Set();
  parking.released.notify_all();
}

GameThreadHold::GameThreadHold(ScriptEngine& engine) : engine_(engine), held_(WaitGameThreadParked(engine)) {}

GameThreadHold::~GameThreadHold() {
  if (held_) ReleaseGameThread(engine_);
}
