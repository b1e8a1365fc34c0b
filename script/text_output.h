#pragma once

// Scenario text put into layers one character or inline code per execution of a text
// instruction: the drawing freeze, the delay per character, the line-head rule, the
// ruby, keep-together and graphic-font codes, the already-read colour and the page
// break. Game thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "script/command_arguments.h"
#include "script/script_engine.h"

class classGraphicLayer;

// The state of the text instruction being printed, set by its first step.
struct TextOutputState {
  // The first step froze drawing, so the last one unfreezes it.
  uint8_t TextFreezeTaken = 0;
  // The game window's wheel notches when last looked at.
  int32_t TextWheelMark = 0;
  // The text is shown in TextAlreadyColor.
  uint8_t TextAlreadyColorActive = 0;
};

extern TextOutputState theTextOutputState;

// What text output asks of the screen, the key waits and the backlog; tests put in
// their own.
class TextOutputHost {
 public:
  virtual ~TextOutputHost() = default;
  // The game window's locked screen update.
  virtual void UpdateScreen();
  // Lets one frame of the frame thread pass.
  virtual void WaitFrame();
  // The key wait before a full page is fed.
  virtual void PageBreakKeyWait(ScriptEngine& engine);
  // Records the text of the text window group and the pending voice text as one
  // backlog page.
  virtual void HistoryStore(ScriptEngine& engine);
};

// Null puts back the default host.
void SetTextOutputHost(TextOutputHost* host);
TextOutputHost& CurrentTextOutputHost();

// The line-head rule: a LineHeadManageCharacter that would begin the line after a wrap
// goes back to the end of the line before, unless the character after it is managed too.
// True when the cursor was moved back.
bool HangLineHead(classGraphicLayer& layer, const char* text);

// How one execution of a text instruction prints.
enum class TextOutputForm {
  Timed,     // StrOut: the player's text speed
  NoWait,    // StrOutNW: no delay
  Centred,   // StrOutNWC: no delay, each text centred on its line at the first step
};

// One execution of StrOut, StrOutNW or StrOutNWC: one step of every text of the
// instruction, each at its own position in the running frame's textPos. Only 16
// texts are printed; the interpreter counts the rest as complete.
void TextOutputExecute(ScriptEngine& engine, const CommandArguments& arguments, TextOutputForm form);

// One execution of NameOut: its one text centred in the name window. Other argument
// counts print nothing and complete at once.
void NameOutExecute(ScriptEngine& engine, const CommandArguments& arguments);

// One step of the text (which starts at the current position) into the layer; returns
// the bytes consumed, at least 1 for a non-empty text unless the key wait of a page
// break left for a sub-menu or area script (then 0, and the page stays). Without a
// layer the whole text is consumed and nothing shown.
int32_t StrOutStep(classGraphicLayer* layer, const char* text, ScriptEngine& engine);

// Each acts on the code at the start of the text and returns its length in bytes; 0
// when the text does not start with "@r(", "@m(" or "@gf(".
int32_t ParseRubyEscape(classGraphicLayer& layer, const char* text);
int32_t ParseKeepTogetherEscape(classGraphicLayer& layer, const char* text);
int32_t ParseGraphicFontEscape(classGraphicLayer& layer, const char* text);

// PF: records the page and clears the text of every layer (no layer numbers) or of the
// layers named.
void PageFeed(ScriptEngine& engine, const int32_t* layers, uint32_t count);
