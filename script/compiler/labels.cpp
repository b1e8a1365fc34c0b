/*
 * Resolves brace pairs and label positions in compiled code and reports label errors in boxes. One
 * walk stores, in each matched "}" word, the position of its "{", and in each "{" the position
 * that ends its block. Every other standalone word except else gets its own position as a label
 * definition. Command instructions are checked for an if without a following "{" and for label
 * arguments with no definition yet. Those arguments are checked again after the walk, when every
 * definition is known.
 */
#include "script/compiler/labels.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/message_box.h"
#include "script/compiler/compiler_text.h"
#include "script/compiler/expressions.h"

namespace {

// 同一ラベルが重複しています
constexpr char kLabelRepeatedMessage[] =
    "LABEL repetition (\x93\xaf\x88\xea\x83\x89\x83\x78\x83\x8b\x82\xaa\x8f\x64\x95\xa1\x82\xb5\x82\xc4\x82\xa2"
    "\x82\xdc\x82\xb7) \n\nString:[%s]";
// 対応ラベルが見つかりません
constexpr char kLabelNotFoundMessage[] =
    "LABEL not found (\x91\xce\x89\x9e\x83\x89\x83\x78\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82"
    "\xb9\x82\xf1) \n\nString:[%s]";
// 括弧対応エラー
constexpr char kIfBraceMessage[] = "\x8a\x87\x8c\xca\x91\xce\x89\x9e\x83\x47\x83\x89\x81\x5b";

void ShowNameBox(const char* format, std::string_view name) {
  ShowCompilerBox(FormatText(format, std::string(name).c_str()), platform::MB_OK);
}

bool IsWordAt(const CompileState& state, const CodeWords& code, size_t at, std::string_view name) {
  return at < code.size() && state.IsWord(code[at], name);
}

bool IsUncheckedWord(std::string_view name) {
  // Operators, braces and else appear as word arguments without being labels, so they are never
  // reported as missing.
  for (std::string_view word : {"{", "}", "=", "+", "-", "/", "*", "%", "<", ">", "else"}) {
    if (name == word) return true;
  }
  return false;
}

bool TakesLabelOfAnotherFile(std::string_view command) {
  // The second argument of these commands is not checked as a label.
  return command.starts_with("ScriptJump") || command.starts_with("ScriptCall");
}

// The label arguments of the instruction at `at` that have no definition yet; one
// defined further on is seen to when the walk has ended.
void CollectUndefinedArguments(const CompileState& state, const CodeWords& code, size_t at,
                               std::vector<uint32_t>& undefined) {
  const std::string_view command = state.NameOf(code[at]);
  const size_t end = NextItem(state, code, at);
  for (size_t argument = at + 2; argument < end; ++argument) {
    const uint32_t operand = code[argument];
    // Only Word operands with no value yet, meaning below 0, are candidates.
    if (state.Operand(operand).kind != ScriptOperandKind::Word || state.ValueOf(operand) >= 0) continue;
    // at + 3 is the second argument word, after the command word and its count.
    if (IsUncheckedWord(state.NameOf(operand)) || (argument == at + 3 && TakesLabelOfAnotherFile(command))) continue;
    undefined.push_back(operand);
  }
}

}  // namespace

// One walk of the code does both, so that a long script's code and operands are read
// once; the label arguments are checked as they come and only those still undefined
// are looked at again.
void ResolveBracesAndLabels(CompileState& state, const CodeWords& code) {
  std::vector<size_t> openBraces;
  std::vector<uint32_t> undefinedArguments;
  for (size_t at = 0; at < code.size(); at = NextItem(state, code, at)) {
    const uint32_t operand = code[at];
    if (state.IsCommand(operand)) {
      // An if whose next item is not a "{" word shows a box, but compiling goes on.
      if (state.NameOf(operand) == "if" && !IsWordAt(state, code, NextItem(state, code, at), "{")) {
        ShowCompilerBox(kIfBraceMessage, platform::MB_OK);
      }
      CollectUndefinedArguments(state, code, at, undefinedArguments);
      continue;
    }
    if (state.Operand(operand).kind != ScriptOperandKind::Word) continue;
    const std::string_view name = state.NameOf(operand);
    if (name == "{") {
      openBraces.push_back(at);
    } else if (name == "}") {
      // A "}" with no open brace is left unresolved, and no box is shown.
      if (openBraces.empty()) continue;
      const size_t open = openBraces.back();
      openBraces.pop_back();
      state.SetValue(operand, static_cast<int32_t>(open));
      // When "} else {" follows, the opening brace points at the else block's "{" instead of its
      // own "}". For example, with "{" at 10, "}" at 20 and else at 21, the "{" gets 22 and the
      // "}" gets 10.
      const bool elseFollows = IsWordAt(state, code, at + 1, "else") && IsWordAt(state, code, at + 2, "{");
      state.SetValue(code[open], static_cast<int32_t>(elseFollows ? at + 2 : at));
    } else if (name != "else") {
      // A word met again as a definition keeps its first position and shows the repetition box.
      if (state.ValueOf(operand) >= 0) {
        ShowNameBox(kLabelRepeatedMessage, name);
      } else {
        state.SetValue(operand, static_cast<int32_t>(at));
      }
    }
  }
  // Arguments whose label is defined further on were collected too, so each is checked again now
  // that every definition has a position.
  for (const uint32_t operand : undefinedArguments) {
    if (state.ValueOf(operand) < 0) ShowNameBox(kLabelNotFoundMessage, state.NameOf(operand));
  }
}
