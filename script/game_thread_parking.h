#pragma once

// Holding the game thread still while the UI thread reads the engine (the menu save).
// The game thread is parked where no instruction is half done: at the run gate before
// an instruction, in a selecter wait, or in a send of the save, load and font menus
// (whose pick runs inside the send). A parked game thread does not leave that place
// until every hold has ended.

#include <atomic>

#include "platform/core/sync.h"
#include "script/script_engine.h"

// Game thread: the scope is a park place. Its end waits while a hold lasts, so a wait
// that ends meanwhile (a time-out, a decision) goes on only after the hold.
class GameThreadParkPlace {
 public:
  GameThreadParkPlace();
  ~GameThreadParkPlace();
  GameThreadParkPlace(const GameThreadParkPlace&) = delete;
  GameThreadParkPlace& operator=(const GameThreadParkPlace&) = delete;
};

// The number of holds asked for, 0 when none; read before every instruction without
// the parking's lock.
extern std::atomic<int> gameThreadHoldsSeen;

// Game thread: waits at the closed run gate, a park place while a hold lasts.
void ParkAtRunGate(ScriptEngine& engine);

// Game thread, before every instruction: passes the open run gate at the cost of two
// loads, hence inline. A gate closed after this look is seen at the next instruction.
inline void PassRunGate(ScriptEngine& engine) {
  if (gameThreadHoldsSeen.load() == 0 && engine.runGate->IsSet()) return;
  ParkAtRunGate(engine);
}

// UI thread: closes the run gate and serves messages until the game thread is parked;
// true then, with a hold that lasts until ReleaseGameThread. A quit (a request to quit or
// close, or the end of the message loop) ends the wait with false and no hold.
bool WaitGameThreadParked(ScriptEngine& engine);
// Ends the hold and opens the run gate again once no other hold lasts.
void ReleaseGameThread(ScriptEngine& engine);

// The hold of WaitGameThreadParked for the life of the object, when it was had.
class GameThreadHold {
 public:
  explicit GameThreadHold(ScriptEngine& engine);
  ~GameThreadHold();
  GameThreadHold(const GameThreadHold&) = delete;
  GameThreadHold& operator=(const GameThreadHold&) = delete;
  bool Held() const { return held_; }

 private:
  ScriptEngine& engine_;
  bool held_;
};
