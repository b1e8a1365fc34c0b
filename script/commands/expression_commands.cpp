/*
 * Evaluates the script's expression, random-number, trigonometry, text-length, flag-reset and
 * index commands, each returning an integer result, a text result, an empty result or nothing.
 * CommandEvaluate chooses a path by the first argument's kind. A value, an operator and a value go
 * through EvaluateBinary. Longer integer forms go through EvaluateIntegers, which keeps operands
 * and operators on two fixed stacks. Text forms go through EvaluateTexts, which joins texts and
 * compares them across an "=". Apply does all integer arithmetic.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/core/crt.h"
#include "script/commands/commands.h"
#include "shell/shared_helpers.h"

namespace {

// Higher binds tighter: in 1 + 2 * 3 the product is taken first, giving 7, and comparisons bind
// loosest, so 1 + 1 = 2 gives 1.
int PrecedenceOf(char op) {
  switch (op) {
    case '%':
    case '*':
    case '/':
      return 9;
    case '+':
    case '-':
      return 8;
    case '<':
    case '=':
    case '>':
      return 7;
    default:
      return 0;
  }
}

// 0 for a word that is no operator, which is then passed over.
int PrecedenceOf(const char* word) { return word[0] != '\0' && word[1] == '\0' ? PrecedenceOf(word[0]) : 0; }

// 32-bit signed arithmetic with wrap-around; division and remainder by 0 give 0, and
// so does a division of 0.
int32_t Apply(char op, int32_t left, int32_t right) {
  // Working in unsigned makes overflow wrap rather than be undefined, so INT32_MAX + 1 gives
  // INT32_MIN.
  const uint32_t l = static_cast<uint32_t>(left);
  const uint32_t r = static_cast<uint32_t>(right);
  switch (op) {
    case '+':
      return static_cast<int32_t>(l + r);
    case '-':
      return static_cast<int32_t>(l - r);
    case '*':
      return static_cast<int32_t>(l * r);
    case '/':
      if (left == 0 || right == 0) return 0;
      // Negating through unsigned lets INT32_MIN / -1 wrap to INT32_MIN instead of overflowing;
      // other quotients truncate toward zero, so -7 / 2 is -3.
      return right == -1 ? static_cast<int32_t>(0u - l) : left / right;
    case '%':
      // A remainder by -1 is always 0, and returning it directly avoids INT32_MIN % -1; otherwise
      // the sign follows the left side, so -7 % 3 is -1.
      return right == 0 || right == -1 ? 0 : left % right;
    case '<':
      return left < right ? 1 : 0;
    case '=':
      return left == right ? 1 : 0;
    // Only characters with nonzero precedence reach Apply, so this case handles '>'.
    default:  // '>'
      return left > right ? 1 : 0;
  }
}

// A stack as deep as an instruction has arguments, so that an evaluation allocates
// nothing.
template <typename T>
class ArgumentStack {
 public:
  // There are no bounds checks: each argument pushes at most one item, so a stack never holds more
  // than the argument count. Top and Pop need a stack that is not empty.
  bool Empty() const { return size_ == 0; }
  T Top() const { return items_[size_ - 1]; }
  void Push(T item) { items_[size_++] = item; }
  T Pop() { return items_[--size_]; }

 private:
  uint32_t size_ = 0;
  T items_[CommandArguments::kCapacity];
};

// A missing operand is 0, so a leading minus negates.
int32_t PopOr0(ArgumentStack<int32_t>& values) { return values.Empty() ? 0 : values.Pop(); }

void ApplyTop(ArgumentStack<int32_t>& values, ArgumentStack<char>& operators) {
  // The right operand is popped first because it was pushed last, so "- 5" gives 0 - 5 = -5.
  const int32_t right = PopOr0(values);
  const int32_t left = PopOr0(values);
  values.Push(Apply(operators.Pop(), left, right));
}

int32_t EvaluateIntegers(const CommandArguments& arguments) {
  ArgumentStack<int32_t> values;
  ArgumentStack<char> operators;
  for (uint32_t i = 0; i < arguments.count; ++i) {
    const CommandArgument& argument = arguments.At(i);
    if (IsIntegerKind(argument.kind)) {
      // An integer-kind argument that holds no integer value counts as 0.
      values.Push(argument.value == ArgumentValue::Integer ? argument.integer : 0);
      continue;
    }
    // Texts and other non-word arguments are skipped.
    if (argument.kind != ScriptOperandKind::Word) continue;
    const int precedence = PrecedenceOf(argument.name);
    if (precedence == 0) continue;
    // Using >= makes equal-precedence operators left-associative: 8 - 3 - 2 is (8 - 3) - 2 = 3.
    while (!operators.Empty() && PrecedenceOf(operators.Top()) >= precedence) {
      ApplyTop(values, operators);
    }
    operators.Push(argument.name[0]);
  }
  while (!operators.Empty()) ApplyTop(values, operators);
  // Surplus operands leave the last one on top, so "1 2" gives 2.
  return values.Empty() ? 0 : values.Top();
}

// The commonest expression, a value, an operator and a value, without the stacks; the
// same result as EvaluateIntegers. False for any other form.
bool EvaluateBinary(const CommandArguments& arguments, int32_t* value) {
  if (arguments.count != 3 || !IsIntegerKind(arguments.Kind(0)) || arguments.Kind(1) != ScriptOperandKind::Word ||
      !IsIntegerKind(arguments.Kind(2)) || PrecedenceOf(arguments.Name(1)) == 0) {
    return false;
  }
  *value = Apply(arguments.Name(1)[0], arguments.Int(0), arguments.Int(2));
  return true;
}

bool IsEqualsWord(const CommandArguments& arguments, uint32_t i) {
  return arguments.Kind(i) == ScriptOperandKind::Word && std::strcmp(arguments.Name(i), "=") == 0;
}

// Texts before the first "=" are joined into parts[0] and texts after it into parts[1], and null
// or non-text arguments are skipped. For example, "ab" "c" = "abc" gives 1.
CommandResult EvaluateTexts(const CommandArguments& arguments) {
  std::string parts[2];
  int part = 0;
  bool compare = false;
  // Scanning stops at a second "=", so "a = a = b" compares only "a" with "a".
  for (uint32_t i = 0; i < arguments.count && part < 2; ++i) {
    if (IsEqualsWord(arguments, i)) {
      compare = true;
      ++part;
    } else if (IsTextKind(arguments.Kind(i)) && arguments.TextOrNull(i) != nullptr) {
      parts[part] += arguments.Text(i);
    }
  }
  if (compare) return IntegerResult(parts[0] == parts[1] ? 1 : 0);
  if (parts[0].empty()) return nullptr;
  return TextResult(parts[0].c_str());
}

// The generator's values run 0..32767; draws at or above the largest multiple of the
// range are thrown away so that every result is equally likely.
int32_t DrawBelow(int64_t range) {
  // For a range of 10, 32767 % 10 is 7, so the limit is 32760 and draws 0..32759 give each
  // remainder 3276 times. The caller passes ranges of 1 to 32767 only.
  const int64_t limit = 32767 - 32767 % range;
  int64_t value;
  do {
    value = platform::rand();
  } while (value >= limit);
  return static_cast<int32_t>(value % range);
}

CommandResult Trigonometric(const CommandArguments& arguments, double (*function)(double)) {
  if (arguments.count != 1) return nullptr;
  // Degrees become radians and the result is scaled by 1000, then 0.4 is added before truncating.
  // For example, sin 30 comes to about 499.9999, plus 0.4 truncates to 500.
  const double value = std::trunc(function(arguments.Int(0) * 3.141592 / 180) * 1000 + 0.4);
  // Out of range (tan near 90 degrees) gives what the x86 conversion gives.
  if (!(value >= INT32_MIN && value <= INT32_MAX)) return IntegerResult(INT32_MIN);
  return IntegerResult(static_cast<int32_t>(value));
}

}  // namespace

CommandResult CommandEvaluate(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count == 0) return nullptr;
  const ScriptOperandKind first = arguments.Kind(0);
  if (arguments.count == 1) {
    // A single argument is passed through: an integer as itself, a text as a text result, anything
    // else as an empty result.
    if (IsIntegerKind(first)) return IntegerResult(arguments.Int(0));
    if (!IsTextKind(first)) return EmptyResult();
    const char* text = arguments.TextOrNull(0);
    return text != nullptr ? TextResult(text) : nullptr;
  }
  // A leading operator word is treated as an integer expression, so "- 5" gives -5.
  if (IsIntegerKind(first) || first == ScriptOperandKind::Word) {
    int32_t value;
    return IntegerResult(EvaluateBinary(arguments, &value) ? value : EvaluateIntegers(arguments));
  }
  if (IsTextKind(first)) return EvaluateTexts(arguments);
  return EmptyResult();
}

CommandResult CommandRandom(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count == 0) return IntegerResult(platform::rand());
  if (arguments.count > 2) return EmptyResult();
  // Int64 keeps high - low + 1 from overflowing; for example, INT32_MIN to INT32_MAX gives 2^32.
  const int64_t low = arguments.count == 2 ? arguments.Int(0) : 0;
  const int64_t high = arguments.Int(arguments.count - 1);
  const int64_t range = high - low + 1;
  // Reversed bounds such as 5, 2 give an empty result.
  if (range <= 0) return EmptyResult();
  if (range > 32767) return IntegerResult(RandomRange(static_cast<int32_t>(low), static_cast<int32_t>(high)));
  // For Random 1, 6 the range is 6, so DrawBelow yields 0..5 and the result is 1..6.
  return IntegerResult(static_cast<int32_t>(low + DrawBelow(range)));
}

CommandResult CommandSin(ScriptEngine&, const CommandArguments& arguments) {
  // The lambda picks the double overload of std::sin and converts to the plain function pointer
  // that Trigonometric takes.
  return Trigonometric(arguments, [](double x) { return std::sin(x); });
}

CommandResult CommandCos(ScriptEngine&, const CommandArguments& arguments) {
  return Trigonometric(arguments, [](double x) { return std::cos(x); });
}

CommandResult CommandTan(ScriptEngine&, const CommandArguments& arguments) {
  return Trigonometric(arguments, [](double x) { return std::tan(x); });
}

CommandResult CommandStringLength(ScriptEngine&, const CommandArguments& arguments) {
  return IntegerResult(static_cast<int32_t>(std::strlen(arguments.Text(0))));
}

CommandResult CommandFlagReset(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 0) return nullptr;
  // Every flag is set to 0 before the history is cleared, and only when the command has no
  // arguments.
  std::fill(std::begin(engine.Flag), std::end(engine.Flag), 0);
  HistoryClear(engine);
  return nullptr;
}

CommandResult CommandNumberToString(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count != 1) return nullptr;
  return TextResult(std::to_string(arguments.Int(0)).c_str());
}

CommandResult CommandIndex(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  // Reset runs before the count is checked, so no argument leaves the index text empty, while more
  // than one argument returned earlier and left it unchanged.
  engine.indexText.Reset();
  if (arguments.count == 1) engine.indexText.Set(arguments.Text(0));
  return nullptr;
}
