/*
 * Cuts script expression text into tokens in three passes meant to run in order. SpaceOutTokens
 * puts blanks around operators and names, copying quoted texts and bracket groups whole.
 * TokeniseExpression then splits that text at blanks and commas, keeping groups, quoted texts and
 * runs of name characters as single tokens. MergeSigns joins a plus or minus sign onto the number
 * after it. Group scanning steps over quoted texts, so brackets inside quotes are not counted, and
 * names advance by CharLength so a double-byte character is never split.
 */
#include "script/compiler/tokens.h"

#include <algorithm>

#include "script/compiler/compiler_text.h"

namespace {

bool IsIn(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

bool IsSign(std::string_view token) { return token == "+" || token == "-"; }

bool IsMergeOperator(std::string_view token) {
  // Only single-character operators count, so a name or number before a sign is not one: in "a -
  // 5" the minus stays its own token.
  return token.size() == 1 && IsIn("<>=*/+-%&|^", token[0]);
}

}  // namespace

bool IsSeparator(char c) { return IsIn(" +-*=/()\"?^|&!%[]><;:{}", c); }

bool IsOperatorCharacter(char c) { return IsIn("+-<>=*/)^%", c); }

bool StartsWithDigit(std::string_view token) {
  return !token.empty() && token[0] >= '0' && token[0] <= '9';
}

size_t QuotedEnd(std::string_view text, size_t at) {
  // Without a closing quote the text runs to the end of the input.
  const size_t close = text.find('"', at + 1);
  return close == std::string_view::npos ? text.size() : close + 1;
}

namespace {

// Just past the close of the group at `at`, or npos when it does not close.
size_t GroupClose(std::string_view text, size_t at, char open, char close) {
  // Depth counts opens against closes. For "(a(b))c" at 0 it goes 1, 2, back to 1, then to 0 at
  // index 5, giving 6.
  int depth = 0;
  while (at < text.size()) {
    const char c = text[at];
    // A quoted text is skipped whole, so brackets inside it are not counted; an unclosed quote
    // jumps to the end, and the group then does not close.
    if (c == '"') {
      at = QuotedEnd(text, at);
      continue;
    }
    if (c == open) ++depth;
    if (c == close && --depth == 0) return at + 1;
    at += CharLength(text, at);
  }
  return std::string_view::npos;
}

}  // namespace

size_t GroupEnd(std::string_view text, size_t at, char open, char close) {
  // An unclosed group runs to the end of the text rather than giving npos.
  return std::min(GroupClose(text, at, open, close), text.size());
}

std::string_view GroupInside(std::string_view group, char open, char close) {
  // The group counts as closed only when its matching close is its last character; both "(ab)" and
  // the unclosed "(ab" give "ab".
  const bool closed = GroupClose(group, 0, open, close) == group.size();
  return group.substr(1, group.size() - (closed ? 2 : 1));
}

size_t NameEnd(std::string_view text, size_t at) {
  while (at < text.size() && !IsSeparator(text[at])) at += CharLength(text, at);
  return at;
}

std::string SpaceOutTokens(std::string_view expression) {
  std::string spaced;
  spaced.reserve(expression.size() * 2);
  // Example: "a+(b)" becomes "a" plus a blank, then " + ", then "(b)" plus a blank, so every token
  // has blanks around it.
  for (size_t at = 0; at < expression.size();) {
    const char c = expression[at];
    size_t end = at + 1;
    if (c == '"' || c == '(' || c == '[') {
      // A quoted text or bracket group is copied unchanged, so operators inside it are not spaced
      // here.
      end = c == '"' ? QuotedEnd(expression, at) : GroupEnd(expression, at, c, c == '(' ? ')' : ']');
      spaced.append(expression.substr(at, end - at)) += ' ';
    } else if (c == ';' || c == ':') {
      // Semicolons and colons are dropped and only separate, since end stays at + 1.
      spaced += ' ';
    } else if (IsOperatorCharacter(c)) {
      ((spaced += ' ') += c) += ' ';
    } else if (IsSeparator(c)) {
      // Other separators, such as a blank or "!", are copied without padding.
      spaced += c;
    } else {
      end = NameEnd(expression, at);
      spaced.append(expression.substr(at, end - at));
      // No blank is added after a name that ends the expression.
      if (end < expression.size()) spaced += ' ';
    }
    at = end;
  }
  return spaced;
}

std::vector<std::string> TokeniseExpression(std::string_view spaced) {
  std::vector<std::string> tokens;
  for (size_t at = 0; at < spaced.size();) {
    const char c = spaced[at];
    // Blanks and commas only separate tokens and never become tokens themselves.
    if (c == ' ' || c == ',') {
      ++at;
      continue;
    }
    size_t end = at + 1;
    // Groups are taken whole, nested brackets and quoted texts included.
    if (c == '(' || c == '[') {
      end = GroupEnd(spaced, at, c, c == '(' ? ')' : ']');
    } else if (c == '"') {
      end = QuotedEnd(spaced, at);
    } else if (!IsSeparator(c)) {
      end = at;
      // A run also stops at a comma, which is not a separator but still splits arguments.
      while (end < spaced.size() && !IsSeparator(spaced[end]) && spaced[end] != ',') {
        end += CharLength(spaced, end);
      }
    }
    tokens.emplace_back(spaced.substr(at, end - at));
    at = end;
  }
  return tokens;
}

std::vector<std::string> MergeSigns(std::vector<std::string> tokens) {
  if (tokens.size() == 2) {
    // With exactly two tokens, a sign followed by a number is merged: "-", "5" gives "-5".
    if (IsSign(tokens[0]) && StartsWithDigit(tokens[1])) return {tokens[0] + tokens[1]};
    return tokens;
  }
  std::vector<std::string> merged;
  merged.reserve(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    // A sign joins the number after it only when an operator precedes it: "3", "*", "-", "2" gives
    // "3", "*", "-2". A leading sign in a longer list stays apart because merged is still empty.
    if (!merged.empty() && IsMergeOperator(merged.back()) && IsSign(tokens[i]) && i + 1 < tokens.size() &&
        StartsWithDigit(tokens[i + 1])) {
      merged.push_back(tokens[i] + tokens[i + 1]);
      // Skip the number just merged.
      ++i;
    } else {
      merged.push_back(std::move(tokens[i]));
    }
  }
  return merged;
}
