/*
 * Compiles expressions and argument lists into flat code words. An expression is tokenised and
 * each token becomes an operand item. Indexed variables, command calls and parenthesised groups
 * emit their own code first and leave an operand behind, so nested work comes before the
 * instruction that uses it. The items are then assigned with one [result] ["="] [n] [items...]
 * instruction into a new temporary. CompileState carries the nesting depth, the operand table and
 * the once-per-compilation depth box, while NextItem lets every walker step over whole
 * instructions.
 */
#include "script/compiler/expressions.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/ui/message_box.h"
#include "script/command_table.h"
#include "script/compiler/compiler_text.h"
#include "script/compiler/tokens.h"

namespace {

// 括弧の入れ子が深すぎます
constexpr char kNestingMessage[] =
    "Nesting Depth Error (\x8a\x87\x8c\xca\x82\xcc\x93\xfc\x82\xea\x8e\x71\x82\xaa\x90\x5b\x82\xb7\x82\xac"
    "\x82\xdc\x82\xb7) \n\nString:[%s]";
// The expression text shown in the nesting box is cut to this many bytes, at a character boundary.
constexpr size_t kShownExpressionBytes = 128;

// Raises the depth for its own lifetime, so every return path of CompileExpression lowers it
// again.
class NestingLevel {
 public:
  explicit NestingLevel(CompileState& state) : state_(state) { ++state_.depth; }
  ~NestingLevel() { --state_.depth; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  CompileState& state_;
};

uint32_t TooDeep(CompileState& state, std::string_view expression) {
  // Only the first too-deep expression of a compilation shows a box, but each one still compiles
  // to a fresh constant 0.
  if (!state.depthBoxShown) {
    state.depthBoxShown = true;
    const std::string shown(CutToChars(expression, kShownExpressionBytes));
    ShowCompilerBox(FormatText(kNestingMessage, shown.c_str()), platform::MB_OK);
  }
  return state.AddIntConstOperand(0);
}

// [target] ["="] [n] [items...]
void AppendAssignment(CompileState& state, CodeWords& code, uint32_t target, const std::vector<uint32_t>& items) {
  code.push_back(target);
  AppendInstruction(code, state.FindOrAddCommandOperand("="), items);
}

bool IsGroup(std::string_view token, char open) { return !token.empty() && token[0] == open; }

bool IsNameToken(std::string_view token) {
  // A token that starts with a digit is never a name, so a number followed by a bracket group is
  // not taken as an indexed variable.
  return !token.empty() && !IsSeparator(token[0]) && !StartsWithDigit(token);
}

// x when the code ends with [result] ["="] [1] [x], a temporary that only copies x.
std::optional<uint32_t> TrailingCopy(const CompileState& state, const CodeWords& code, uint32_t result) {
  size_t previous = code.size();
  size_t last = code.size();
  // The walk leaves last at the final item's start and previous at the one before. With fewer than
  // two items, previous stays at code.size() and nothing matches.
  for (size_t at = 0; at < code.size(); at = NextItem(state, code, at)) {
    previous = last;
    last = at;
  }
  if (previous == code.size() || code[previous] != result ||
      state.Operand(result).kind != ScriptOperandKind::EmptyTemporary) {
    return std::nullopt;
  }
  // The last item must be exactly an "=" instruction with one argument, which makes 4 words with
  // the result word. For example, code ending [T] ["="] [1] [x] gives x.
  if (last + 3 != code.size() || !state.IsCommand(code[last]) || state.NameOf(code[last]) != "=" ||
      code[last + 1] != 1) {
    return std::nullopt;
  }
  return code[last + 2];
}

void Append(CodeWords& code, const CodeWords& more) { code.insert(code.end(), more.begin(), more.end()); }

// A command call inside an expression: [T] ["="] [0] [command] [n] [arguments...],
// whose value is T, the pending target that receives the command's result.
uint32_t CompileCall(CompileState& state, std::string_view name, std::string_view group, CodeWords& code) {
  // The arguments' code is appended before the assignment and the call, so their values are ready
  // when the call runs.
  const uint32_t command = state.FindOrAddCommandOperand(name);
  const std::vector<uint32_t> arguments = CompileArguments(state, group, code);
  const uint32_t result = state.AddTempOperand();
  AppendAssignment(state, code, result, {});
  AppendInstruction(code, command, arguments);
  return result;
}

// A parenthesised group among other tokens: its one argument, or 0 in a new constant.
uint32_t CompileGroupItem(CompileState& state, std::string_view group, CodeWords& code) {
  const std::vector<uint32_t> arguments = CompileArguments(state, group, code);
  // (x) with one argument is x itself; () or (a, b) becomes a constant 0, written as [K] ["="]
  // [0].
  if (arguments.size() == 1) return arguments[0];
  const uint32_t constant = state.AddIntConstOperand(0);
  AppendAssignment(state, code, constant, {});
  return constant;
}

// The list split at the commas outside quotes and nested parentheses.
std::vector<std::string_view> SplitArguments(std::string_view list) {
  std::vector<std::string_view> pieces;
  int depth = 0;
  size_t start = 0;
  for (size_t at = 0; at < list.size();) {
    const char c = list[at];
    if (c == '"') {
      // Quoted text is skipped whole, so commas and brackets inside quotes never split the list.
      at = QuotedEnd(list, at);
      continue;
    }
    if (c == '(') ++depth;
    // An unmatched ")" keeps the depth at 0. For example, `a, f(b, c), "x,y"` splits into three
    // pieces.
    if (c == ')') depth = std::max(depth - 1, 0);
    if (c == ',' && depth == 0) {
      pieces.push_back(list.substr(start, at - start));
      start = at + 1;
    }
    at += CharLength(list, at);
  }
  // The last piece is pushed after the loop, so an empty list still yields one empty piece.
  pieces.push_back(list.substr(start));
  return pieces;
}

}  // namespace

size_t NextItem(const CompileState& state, const CodeWords& code, size_t at) {
  if (state.IsCommand(code[at]) && at + 1 < code.size()) {
    // The min keeps a bad count from stepping past the end. A command word in the last position is
    // stepped over as a single word.
    return std::min<size_t>(code.size(), at + 2 + code[at + 1]);
  }
  return at + 1;
}

void ReplaceStandaloneWord(const CompileState& state, CodeWords& code, uint32_t from, uint32_t to) {
  for (size_t at = 0; at < code.size(); at = NextItem(state, code, at)) {
    // NextItem steps over the words inside instructions, so only standalone words can match, and
    // only the first match is changed.
    if (code[at] == from && !state.IsCommand(code[at])) {
      code[at] = to;
      return;
    }
  }
}

void AppendInstruction(CodeWords& code, uint32_t command, const std::vector<uint32_t>& arguments) {
  code.push_back(command);
  code.push_back(static_cast<uint32_t>(arguments.size()));
  Append(code, arguments);
}

void ApplyIndex(CompileState& state, uint32_t variable, uint32_t index) {
  ScriptOperand& operand = state.Operand(variable);
  // Only integer-family and text-variable operands become indexed; any other kind is left as it
  // is.
  if (operand.kind == ScriptOperandKind::IntegerFamily) {
    operand.kind = ScriptOperandKind::IndexedInteger;
  } else if (operand.kind == ScriptOperandKind::TextVariable) {
    operand.kind = ScriptOperandKind::IndexedText;
  } else {
    return;
  }
  // extra records the index operand's valueOffset, not its operand number.
  operand.extra = state.Operand(index).valueOffset;
}

uint32_t CompileIndex(CompileState& state, std::string_view index, CodeWords& code, bool statementShape) {
  CodeWords local;
  const uint32_t value = CompileExpression(state, index, local);
  // An index that needs no code, such as a constant or a plain variable, is used directly.
  if (local.empty()) return value;
  const uint32_t slot = state.AddIntConstOperand(0);
  // For example, index i+1 compiles to [T] ["="] [3] [i] [+] [1]. The statement form appends that
  // code and then [K] ["="] [1] [T]. The other form rewrites the leading T to K, so the index code
  // writes into K with no extra copy.
  if (statementShape) {
    Append(code, local);
    AppendAssignment(state, code, slot, {value});
  } else {
    ReplaceStandaloneWord(state, local, value, slot);
    Append(code, local);
  }
  return slot;
}

uint32_t CompileExpression(CompileState& state, std::string_view expression, CodeWords& code) {
  // The depth is checked before a new level is entered. Past kMaxExpressionNesting, the expression
  // becomes 0 and emits no code.
  if (state.depth >= kMaxExpressionNesting) return TooDeep(state, expression);
  const NestingLevel level(state);
  const std::vector<std::string> tokens = MergeSigns(TokeniseExpression(SpaceOutTokens(expression)));
  // An empty expression and a single token emit no code of their own: a lone bracketed group is
  // compiled as its inside, and any other token is its own operand.
  if (tokens.empty()) return state.AddIntConstOperand(0);
  if (tokens.size() == 1) {
    if (IsGroup(tokens[0], '(')) return CompileExpression(state, GroupInside(tokens[0], '(', ')'), code);
    return CompileOperand(state, tokens[0]);
  }
  std::vector<uint32_t> items;
  bool startsWithCall = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    const std::string_view following = i + 1 < tokens.size() ? std::string_view(tokens[i + 1]) : "";
    // A name directly followed by a [...] group is an indexed variable. The index code is emitted
    // first, and both tokens are consumed.
    if (IsNameToken(token) && IsGroup(following, '[')) {
      const uint32_t index = CompileIndex(state, GroupInside(following, '[', ']'), code, false);
      const uint32_t variable = CompileOperand(state, token);
      ApplyIndex(state, variable, index);
      items.push_back(variable);
      ++i;
    } else if (token != "=" && IsCommandName(token) && IsGroup(following, '(')) {
      items.push_back(CompileCall(state, token, following, code));
      startsWithCall = startsWithCall || i == 0;
      ++i;
    } else if (token == "=") {
      // An "=" inside an expression is stored as a label operand named "=", not as a command
      // operand.
      items.push_back(state.FindOrAddLabelOperand("="));
    } else if (IsGroup(token, '(')) {
      items.push_back(CompileGroupItem(state, token, code));
    } else {
      items.push_back(CompileOperand(state, token));
    }
  }
  // A call that is the only item needs no copy, since its target already holds the value; any
  // other mix gets a new temporary assigned from all the items.
  if (startsWithCall && items.size() == 1) return items[0];
  const uint32_t result = state.AddTempOperand();
  AppendAssignment(state, code, result, items);
  return result;
}

std::vector<uint32_t> CompileArguments(CompileState& state, std::string_view group, CodeWords& code) {
  const std::vector<std::string_view> pieces = SplitArguments(GroupInside(group, '(', ')'));
  std::vector<uint32_t> arguments;
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string_view piece = pieces[i];
    // Leading spaces are dropped. An empty last piece is skipped, so f() and f(a,) add no empty
    // argument, but an empty piece elsewhere compiles to constant 0.
    piece.remove_prefix(std::min(piece.find_first_not_of(' '), piece.size()));
    if (piece.empty() && i + 1 == pieces.size()) break;
    CodeWords local;
    uint32_t argument = CompileExpression(state, piece, local);
    // When the argument's code ends by copying x into its temporary, the 4 copy words are dropped
    // and x is passed directly.
    if (const std::optional<uint32_t> copied = TrailingCopy(state, local, argument)) {
      local.resize(local.size() - 4);
      argument = *copied;
    }
    Append(code, local);
    arguments.push_back(argument);
  }
  return arguments;
}
