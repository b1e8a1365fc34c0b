#include "script/text_window.h"

void BindTextWindowLayer(ScriptEngine&, int32_t) {}

classGraphicLayer* TextWindowLayer(ScriptEngine&) { return nullptr; }
