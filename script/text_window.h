#pragma once

// The engine's text window: the layer that text output writes into.

#include <cstdint>

class ScriptEngine;
class classGraphicLayer;
struct TextWindowGroup;

// Remembers the layer with this number of the current layer list as the text window.
void BindTextWindowLayer(ScriptEngine& engine, int32_t number);

// The text window's layer, never one that has left the current layer list: the bound
// object while the list holds it, else the list's layer with the text-window number,
// else null.
classGraphicLayer* TextWindowLayer(ScriptEngine& engine);

// The layer with that number in the engine's current layer list; null without a list.
classGraphicLayer* EngineLayer(const ScriptEngine& engine, int32_t number);

// Appends the number unless the group holds it already or is full (16 numbers).
void JoinTextWindowGroup(TextWindowGroup& group, int32_t number);
