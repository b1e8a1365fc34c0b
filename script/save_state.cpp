#include "script/save_state.h"

void SaveStateWrite(ScriptEngine&, std::vector<uint8_t>&) {}
