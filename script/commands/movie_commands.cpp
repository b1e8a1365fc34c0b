#include "graphics/graphic_layer_list.h"
#include "graphics/window.h"
#include "script/commands/commands.h"
#include "sound/movie.h"

// The composer rests while the movie covers the window, and the scene is drawn again
// whole once it is gone.
CommandResult CommandMoviePlay(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 1) return nullptr;
  const bool skippable = engine.frameTop != nullptr && engine.frameTop->skipMode != 0;
  theGameWindow.updatesPaused = 1;
  theMovie.Play(theGameWindow, arguments.Text(0), skippable);
  theGameWindow.updatesPaused = 0;
  if (engine.layerList) engine.layerList->AddDirtyArea(0, 0, theGameWindow.width, theGameWindow.height);
  theGameWindow.UpdateScreenLocked();
  return nullptr;
}

// MovieVolumeSet and MovieVolumeGet alike.
CommandResult CommandMovieVolume(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  if (arguments.count == 1) theMovie.volume = arguments.Int(0);
  return IntegerResult(theMovie.volume);
}
