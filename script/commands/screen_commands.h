#pragma once

// What the choices, saving and loading a game need of the screen and timer commands.

#include <array>
#include <cstdint>

#include "script/script_engine.h"

constexpr int kScriptTimerCount = 16;

// Each timer as the time since it started, counted back from now (timer - now); 0 for a
// timer not started.
std::array<uint32_t, kScriptTimerCount> TimersForSave(uint32_t now);
// The timers started again relative to now. A stored 0 stays unstarted; a start that
// would read 0 is 1, which is never "not started".
void RestoreTimers(const std::array<uint32_t, kScriptTimerCount>& stored, uint32_t now);

// Only a scene the running script lets the player skip may have its transition cut
// short by a click or the skip key.
void SetTransitionSkippable(const ScriptEngine& engine);

// Whether the drawing is frozen (between DrawStop and the transition) as a save is made.
bool DrawingFrozenForSave();
// A save made while frozen shows the loaded scene by a transition: the next DrawStart,
// Transition or choice plays it.
void RestoreLoadTransition(ScriptEngine& engine, bool storedFrozen);
// That transition: type 1 with its default duration over the whole screen.
bool TransitionAfterLoad();
