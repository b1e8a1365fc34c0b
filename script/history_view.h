#pragma once

// The backlog viewer: the recorded pages shown again, one at a time on their own
// layers or stacked in the history window, paged by keys, wheel and click areas, their
// voices replayed. Game thread only; it waits through CurrentKeyWaitHost.

#include <cstdint>

class ScriptEngine;

// Area ids of the viewer's selecter.
constexpr int32_t kHistoryLeaveAnywhereId = 0;
constexpr int32_t kHistoryEraseId = 1;
constexpr int32_t kHistoryLineBackId = 2;
constexpr int32_t kHistoryLineForwardId = 3;
constexpr int32_t kHistoryWheelUpId = 4;
constexpr int32_t kHistoryWheelDownId = 5;
constexpr int32_t kHistoryExitId = 6;
constexpr int32_t kHistoryRightButtonId = 7;
constexpr int32_t kHistoryPageBackId = 8;
constexpr int32_t kHistoryPageForwardId = 9;
constexpr int32_t kHistoryHeadId = 10;
constexpr int32_t kHistoryLastId = 11;
constexpr int32_t kHistoryScrollBarHId = 12;
constexpr int32_t kHistoryScrollBarVId = 13;
constexpr int32_t kHistoryIndicationBaseId = 14;
constexpr int32_t kHistoryVoiceIconBaseId = 10000;

// Runs the viewer until the player or a request leaves it; at once when there is
// nothing to show. Everything it changed on the text window group, the menu and the
// save-enable switch is given back, whatever ends it.
void HistoryView(ScriptEngine& engine);

// The sound number of a new replay voice: the one HistorySoundNumberSet fixed, else
// one past the last voice's (voices ascend), the highest free number past INT32_MAX,
// 0 without voices. Under SoundLock.
int32_t HistoryReplayNumber(ScriptEngine& engine);
