#include "script/compiler/statements.h"

#include <optional>
#include <string>

#include "platform/ui/message_box.h"
#include "script/command_table.h"
#include "script/compiler/compiler_text.h"
#include "script/compiler/expressions.h"
#include "script/compiler/tokens.h"

namespace {

// 引数エリアに対する命令が見つかりません
constexpr char kCommandNotFoundMessage[] =
    "Command not found (\x88\xf8\x90\x94\x83\x47\x83\x8a\x83\x41\x82\xc9\x91\xce\x82\xb7\x82\xe9\x96\xbd\x97\xdf"
    "\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1) \n\nBeforeString:[%s]\nAfter String:[%s]";
// 命令に対する引数エリアが見つかりません
constexpr char kParameterNotFoundMessage[] =
    "Command Parameter not found (\x96\xbd\x97\xdf\x82\xc9\x91\xce\x82\xb7\x82\xe9\x88\xf8\x90\x94\x83\x47\x83\x8a"
    "\x83\x41\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1) \n\nString:[%s]";
constexpr size_t kShownTextBytes = 128;

bool IsVariableName(std::string_view name) { return IsIntVarName(name) || IsStringVarName(name); }

// Where the right-hand side of an assignment that starts at `at` ends: at a statement
// separator, a comma or a brace outside groups and quotes, at the end, at a name that is
// no command or variable, or at a command or variable name whose nearest token before
// it, blanks aside, is no expression operator. Numbers and texts never end it.
// A parenthesised or bracketed group is one token, no operator, so a name after a call
// or a group starts the next statement, as one after a text, "&", "|" or "!" does.
size_t RightHandSideEnd(std::string_view text, size_t at) {
  bool afterOperator = true;  // the "=" itself
  while (at < text.size()) {
    const char c = text[at];
    if (std::string_view(";:,{}").find(c) != std::string_view::npos) return at;
    size_t end = at + 1;
    bool operatorLast = IsOperatorCharacter(c);
    if (c == '"') {
      end = QuotedEnd(text, at);
    } else if (c == '(' || c == '[') {
      end = GroupEnd(text, at, c, c == '(' ? ')' : ']');
      operatorLast = false;
    } else if (!IsSeparator(c)) {
      end = NameEnd(text, at);
      const std::string_view name = text.substr(at, end - at);
      if (!StartsWithDigit(name) && (!(IsCommandName(name) || IsVariableName(name)) || !afterOperator)) {
        return at;
      }
      operatorLast = false;
    }
    if (c != ' ') afterOperator = operatorLast;
    at = end;
  }
  return at;
}

class StatementCompiler {
 public:
  StatementCompiler(CompileState& state, std::string_view text, CodeWords& code)
      : state_(state), text_(text), code_(code) {}

  void Run() {
    for (size_t at = 0; at < text_.size();) at = Step(at);
    EndStatement();
  }

 private:
  // Handles what starts at `at`; returns where the next step starts.
  size_t Step(size_t at) {
    const char c = text_[at];
    if (c == ';' || c == ':') {
      EndStatement();
    } else if (c == '[' && pending_) {
      const size_t end = GroupEnd(text_, at, '[', ']');
      const uint32_t index = CompileIndex(state_, GroupInside(text_.substr(at, end - at), '[', ']'), code_, true);
      ApplyIndex(state_, *pending_, index);
      return end;
    } else if (c == '=' && pending_ && !state_.IsCommand(*pending_)) {
      const size_t end = RightHandSideEnd(text_, at + 1);
      CompileAssignment(text_.substr(at + 1, end - at - 1));
      return end;
    } else if (c == '(') {
      const size_t end = GroupEnd(text_, at, '(', ')');
      CompileCallOrReport(at, end);
      return end;
    } else if (c == '{' || c == '}') {
      Flush();
      code_.push_back(state_.AddLabelOperand(text_.substr(at, 1)));
    } else if (!IsSeparator(c)) {
      const size_t end = NameEnd(text_, at);
      CompileName(text_.substr(at, end - at));
      return end;
    }
    return at + 1;
  }

  void CompileName(std::string_view name) {
    Flush();
    lastName_ = name;
    if (IsCommandName(name)) {
      pending_ = state_.FindOrAddCommandOperand(name);
    } else if (IsIntVarName(name)) {
      pending_ = state_.AddIntVarOperand(name);
    } else if (IsStringVarName(name)) {
      pending_ = state_.AddStringVarOperand(name);
    } else {
      code_.push_back(state_.FindOrAddLabelOperand(name));
    }
  }

  void CompileAssignment(std::string_view expression) {
    const uint32_t target = *pending_;
    pending_.reset();
    CodeWords local;
    const uint32_t value = CompileExpression(state_, expression, local);
    if (local.empty()) {
      code_.push_back(target);
      AppendInstruction(code_, state_.FindOrAddCommandOperand("="), {value});
      return;
    }
    ReplaceStandaloneWord(state_, local, value, target);
    code_.insert(code_.end(), local.begin(), local.end());
  }

  void CompileCallOrReport(size_t at, size_t end) {
    if (!pending_ || !state_.IsCommand(*pending_)) {
      const std::string after(CutToChars(text_.substr(at), kShownTextBytes));
      ShowCompilerBox(FormatText(kCommandNotFoundMessage, lastName_.c_str(), after.c_str()), platform::MB_OK);
      return;
    }
    const uint32_t command = *pending_;
    pending_.reset();
    const std::vector<uint32_t> arguments = CompileArguments(state_, text_.substr(at, end - at), code_);
    state_.Operand(command).valueOffset = static_cast<uint32_t>(code_.size());
    AppendInstruction(code_, command, arguments);
  }

  // A command left without its argument list stays in the code as a word of its own,
  // which runs as nothing.
  void EmitInertWord(uint32_t operand) {
    const std::string name(state_.NameOf(operand));
    if (state_.IsCommand(operand)) {
      ShowCompilerBox(FormatText(kParameterNotFoundMessage, name.c_str()), platform::MB_OK);
    }
    code_.push_back(state_.AddLabelOperand(name));
  }

  // Before a brace or a new name: a pending variable becomes the target of what
  // follows.
  void Flush() {
    if (!pending_) return;
    const uint32_t operand = *pending_;
    pending_.reset();
    if (state_.IsCommand(operand)) {
      EmitInertWord(operand);
    } else {
      code_.push_back(operand);
    }
  }

  // At ";", ":" and the end: nothing follows for a pending name to act on.
  void EndStatement() {
    if (!pending_) return;
    const uint32_t operand = *pending_;
    pending_.reset();
    EmitInertWord(operand);
  }

  CompileState& state_;
  std::string_view text_;
  CodeWords& code_;
  std::optional<uint32_t> pending_;
  std::string lastName_;
};

}  // namespace

void CompileStatements(CompileState& state, std::string_view text, CodeWords& code) {
  StatementCompiler(state, text, code).Run();
}
