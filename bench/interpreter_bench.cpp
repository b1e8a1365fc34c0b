// The interpreter's time per statement: a loop of three flag assignments, an if and a
// jump back to its label, run through ScriptRun as the game thread runs a frame (a
// layer list, read marks, the run gate), against the same loop in Lua 5.4 with a
// global table for the flags and a goto for the jump.
#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/graphic_layer_list.h"
#include "platform/ui/message_box.h"
#include "script/compiler/compile_script.h"
#include "script/interpreter.h"
#include "shell/already_data.h"

namespace {

constexpr int kRounds = 1000;
// Five statements per round: the three assignments, the if and the ScriptJump.
constexpr int kStatementsPerRound = 5;

const std::string kRoundsText = std::to_string(kRounds);

// When Flag[1] starts at 0, the loop makes exactly kRounds passes and leaves Flag[1] at kRounds
// and Flag[3] at 3x - x = 2 * kRounds, which is what the check after the loop expects.
const std::string kOurLoop =
    "LOOP:\r\n"
    "Flag[1] = Flag[1] + 1;\r\n"
    "Flag[2] = Flag[1] * 3;\r\n"
    "Flag[3] = Flag[2] - Flag[1];\r\n"
    "if(Flag[1] < " + kRoundsText + "){ ScriptJump(LOOP); }\r\n";

const std::string kLuaLoop =
    "::LOOP::\n"
    "Flag[1] = Flag[1] + 1\n"
    "Flag[2] = Flag[1] * 3\n"
    "Flag[3] = Flag[2] - Flag[1]\n"
    "if Flag[1] < " + kRoundsText + " then goto LOOP end\n";

void PerStatement(benchmark::State& state) {
  // The iteration-invariant rate multiplies 5000 statements by the iterations and divides by the
  // time, and kInvert turns the result into seconds per statement: 50 µs per iteration gives 10
  // ns.
  state.counters["per_statement"] = benchmark::Counter(
      kRounds * kStatementsPerRound, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OurLoop(benchmark::State& state) {
  // Any message box the interpreter raises ends the process, so an error cannot sit waiting for a
  // click that never comes.
  const platform::ScopedMessageBoxResponder noBoxes([](const platform::MessageBoxRequest&) {
    std::abort();
    return platform::IDOK;
  });
  CompiledScript compiled;
  if (!CompileScript(reinterpret_cast<const uint8_t*>(kOurLoop.data()), kOurLoop.size(), compiled)) {
    state.SkipWithError("the loop does not compile");
    return;
  }
  auto engine = std::make_unique<ScriptEngine>();
  classGraphicLayerList layers;
  // Cleared again below because layers, declared after engine, is destroyed first.
  engine->layerList = &layers;
  ScriptFrame* frame = ScriptFramePush(*engine);
  FillFrame(*frame, compiled);
  frame->fileName.Set("loop.txt");
  // The read marks are a block sized to the compiled statement count, as the game thread sets up a
  // frame.
  frame->readMarks = theAlreadyData.GetBlock("loop.txt", static_cast<uint32_t>(frame->codeCount));
  for (auto _ : state) {
    // Only Flag[1] and ip need resetting: Flag[2] and Flag[3] are recomputed from Flag[1] on every
    // pass.
    engine->Flag[1] = 0;
    frame->ip = 0;
    ScriptRun(*engine);
  }
  if (engine->Flag[1] != kRounds || engine->Flag[3] != 2 * kRounds) state.SkipWithError("the loop went wrong");
  engine->layerList = nullptr;
  PerStatement(state);
}

void BM_LuaLoop(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  lua_newtable(lua);
  lua_setglobal(lua, "Flag");
  if (luaL_loadstring(lua, kLuaLoop.c_str()) != LUA_OK) {
    state.SkipWithError(lua_tostring(lua, -1));
    lua_close(lua);
    return;
  }
  // luaL_ref pops the loaded chunk into the registry; it is pushed again on each iteration because
  // lua_pcall consumes the function.
  const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    // Flag[1] = 0, set raw on the global table, which is then popped to keep the stack balanced.
    lua_getglobal(lua, "Flag");
    lua_pushinteger(lua, 0);
    lua_rawseti(lua, -2, 1);
    lua_pop(lua, 1);
    lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
    if (lua_pcall(lua, 0, 0, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(lua, -1));
      // break rather than return, so that lua_close still runs.
      break;
    }
  }
  lua_close(lua);
  PerStatement(state);
}

const bool registered = [] {
  for (auto* benchmark : {benchmark::RegisterBenchmark("Interpreter/ours", BM_OurLoop),
                          benchmark::RegisterBenchmark("Interpreter/lua", BM_LuaLoop)}) {
    benchmark->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
