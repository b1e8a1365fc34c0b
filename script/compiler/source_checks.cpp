/*
 * Checks a script for unclosed texts, unbalanced pairs, misplaced brackets, doubled operators and
 * the byte pair 0x81 0x40, and rewrites its blanks before compiling. CodeScan is the shared
 * reader. Outside texts it skips comments, it hides each double quote while toggling inText, and
 * it counts line feeds so that a box can name a line. Each check runs its own CodeScan. For the
 * pair checks, RememberedLine keeps where an unbalanced opening began, and ShowSymmetryBox turns
 * that into a box. RunSourceChecks tries the silent one-pass check first and repeats the
 * box-showing checks only when that fails.
 */
#include "script/compiler/source_checks.h"

#include <cstring>
#include <string>

#include "platform/core/huge_pages.h"
#include "platform/ui/message_box.h"
#include "script/compiler/compiler_text.h"

namespace {

// The most bytes of source text put into a box.
constexpr size_t kLineTextBytes = 511;

// クォーテーション対応エラー
constexpr char kQuotationMessage[] =
    "Quotation Symmetry Error\x81\x69\x83\x4e\x83\x48\x81\x5b\x83\x65\x81\x5b\x83\x56\x83\x87"
    "\x83\x93\x91\xce\x89\x9e\x83\x47\x83\x89\x81\x5b\x81\x6a\nLine:  [%12d]\nString:[%s]";
// 括弧()対応エラー, 括弧[]対応エラー, 括弧{}対応エラー
constexpr char kParenthesisTitle[] =
    "Parenthesis Symmetry Error\x81\x69\x8a\x87\x8c\xca()\x91\xce\x89\x9e\x83\x47\x83\x89\x81\x5b\x81\x6a";
constexpr char kBracketTitle[] =
    "Parenthesis Symmetry Error\x81\x69\x8a\x87\x8c\xca[]\x91\xce\x89\x9e\x83\x47\x83\x89\x81\x5b\x81\x6a";
constexpr char kBraceTitle[] =
    "Parenthesis Symmetry Error\x81\x69\x8a\x87\x8c\xca{}\x91\xce\x89\x9e\x83\x47\x83\x89\x81\x5b\x81\x6a";
// Flag識別子エラー []の前に"Flag""GlobalFlag"等が見つかりません
constexpr char kFlagNameTitle[] =
    "Flag Discrimination search Error\x81\x69" "Flag\x8e\xaf\x95\xca\x8e\x71\x83\x47\x83\x89\x81\x5b []"
    "\x82\xcc\x91\x4f\x82\xc9\"Flag\"\"GlobalFlag\"\x93\x99\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc"
    "\x82\xb9\x82\xf1\x81\x6a";
constexpr char kSymmetryDetails[] =
    "\nSymmetry Difference Count:[%12d]\nLine:                     [%12d]\nString:                   [%s]";
// 計算記号エラー
constexpr char kOperatorMessage[] =
    "Calculation Method Error\x81\x69\x8c\x76\x8e\x5a\x8b\x4c\x8d\x86\x83\x47\x83\x89\x81\x5b\x81\x6a"
    "\nLine:  [%12d]\nString:[%c%c]";
// 全角スペースエラー
constexpr char kDoubleByteSpaceMessage[] =
    "Double-byte Space Character Error\x81\x69\x91\x53\x8a\x70\x83\x58\x83\x79\x81\x5b\x83\x58\x83\x47"
    "\x83\x89\x81\x5b\x81\x6a\nLine:  [%12d]\nString:[%s]";

// Requires at < text.size(); the first byte is read without a check.
bool IsCommentStart(std::string_view text, size_t at) {
  return text[at] == '/' && at + 1 < text.size() && text[at + 1] == '/';
}

// The line feed that ends the comment at `at` (not part of it), or the end.
size_t CommentEnd(std::string_view text, size_t at) {
  const size_t lineFeed = text.find('\n', at);
  return lineFeed == std::string_view::npos ? text.size() : lineFeed;
}

// The characters of a script outside comments, except the double quotes, which only
// toggle inText. Line feeds are counted before they are visited.
class CodeScan {
 public:
  // When textEndsAtLineFeed is set, each line feed closes an open text, so one missing quote
  // cannot hide the rest of the script; the double-byte space check sets it.
  explicit CodeScan(std::string_view text, bool textEndsAtLineFeed = false)
      : text_(text), textEndsAtLineFeed_(textEndsAtLineFeed) {}

  bool Next() {
    while (position_ < text_.size()) {
      const size_t here = position_;
      // The position moves past the whole character first, so a trail byte is never examined on
      // its own.
      position_ += CharLength(text_, here);
      if (!inText && IsCommentStart(text_, here)) {
        // The scan resumes at the line feed itself, so lines inside and after comments are still
        // counted.
        position_ = CommentEnd(text_, here);
        continue;
      }
      const char character = text_[here];
      if (character == '"') {
        inText = !inText;
        continue;
      }
      if (character == '\n') {
        ++line;
        lineStart = position_;
        // This happens before returning, so the line feed itself is already reported as outside a
        // text.
        if (textEndsAtLineFeed_) inText = false;
      }
      at = here;
      c = character;
      return true;
    }
    return false;
  }

  size_t at = 0;
  char c = 0;
  bool inText = false;
  int line = 0;          // line feeds so far
  size_t lineStart = 0;  // after the last line feed

 private:
  std::string_view text_;
  bool textEndsAtLineFeed_;
  size_t position_ = 0;
};

// Runs from start to the end of the text, not just to the line feed, cut to kLineTextBytes.
std::string LineText(std::string_view text, size_t start) {
  return std::string(CutToChars(text.substr(start), kLineTextBytes));
}

// The line where the last unbalanced opening began: moved on at each line feed while
// the count is 0.
struct RememberedLine {
  // Called after the count is updated. If "(" opens on the line that begins after the third line
  // feed and never closes, the count is 0 only at that line feed, so line stays 3.
  void Update(const CodeScan& scan, int count) {
    if (scan.c == '\n' && count == 0) {
      line = scan.line;
      start = scan.lineStart;
    }
  }
  int line = 0;
  size_t start = 0;
};

void ShowSymmetryBox(const char* title, int count, const RememberedLine& remembered,
                     std::string_view source) {
  // The title comes first, so the format's arguments are count, line and text, in that order.
  const std::string format = std::string(title) + kSymmetryDetails;
  ShowCompilerBox(FormatText(format.c_str(), count, remembered.line,
                             LineText(source, remembered.start).c_str()),
                  platform::MB_OK);
}

// Checks 2 and 4: the pair counts inside texts too.
bool CheckPairSymmetry(std::string_view source, char open, char close, const char* title) {
  CodeScan scan(source);
  RememberedLine remembered;
  int count = 0;
  while (scan.Next()) {
    if (scan.c == open) ++count;
    if (scan.c == close) --count;
    remembered.Update(scan, count);
  }
  if (count == 0) return true;
  ShowSymmetryBox(title, count, remembered, source);
  return false;
}

// The name must end right before "[", with no blank between. Any name ending in one of these
// passes, so "MyFlag[" does too, and "GlobalFlag" also matches through "Flag".
bool FollowsIndexableName(std::string_view source, size_t at) {
  for (const char* name : {"GlobalFlag", "Flag", "GlobalString", "String"}) {
    const size_t length = std::strlen(name);
    if (length <= at && source.substr(at - length, length) == name) return true;
  }
  return false;
}

bool IsOperator(char c) { return std::string_view("+-*=/%<>").find(c) != std::string_view::npos; }
// "+" and "-" may follow an operator, so "a=-1" passes while "a==b", "a+=b" and "a<=b" fail.
bool IsBadAfterOperator(char c) { return std::string_view("*=/%<>").find(c) != std::string_view::npos; }
bool IsLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first character from `at` that is neither white space nor in a comment, or the end.
size_t NextSignificant(std::string_view source, size_t at) {
  while (at < source.size()) {
    if (IsCommentStart(source, at)) {
      at = CommentEnd(source, at);
    } else if (IsLineSpace(source[at])) {
      ++at;
    } else {
      break;
    }
  }
  return at;
}

}  // namespace

bool CheckQuotationSymmetry(std::string_view source) {
  CodeScan scan(source);
  bool passed = true;
  // Each call marks the check as failed; the result is false only when Cancel was pressed, and
  // Retry scans on.
  auto report = [&] {
    passed = false;
    return ShowCompilerBox(FormatText(kQuotationMessage, scan.line, LineText(source, scan.lineStart).c_str()),
                           platform::MB_RETRYCANCEL) != platform::IDCANCEL;
  };
  while (scan.Next()) {
    // The text stays open across lines until another quote, so one missing quote gives a box at
    // every line feed. Each box shows the line that starts after that line feed.
    if (scan.c == '\n' && scan.inText && !report()) return false;
  }
  // An open text at the end reports once more, and the button pressed no longer matters.
  if (scan.inText) report();
  return passed;
}

bool CheckParenthesisSymmetry(std::string_view source) {
  return CheckPairSymmetry(source, '(', ')', kParenthesisTitle);
}

bool CheckBracketSymmetry(std::string_view source) {
  CodeScan scan(source);
  RememberedLine remembered;
  int count = 0;
  bool passed = true;
  while (scan.Next()) {
    // Unlike parentheses and braces, brackets count only outside texts.
    if (!scan.inText && scan.c == '[') {
      ++count;
      if (!FollowsIndexableName(source, scan.at)) {
        passed = false;
        // The box shows the remembered line and the count that includes this "[", not the position
        // of the "[" itself.
        ShowSymmetryBox(kFlagNameTitle, count, remembered, source);
      }
    }
    if (!scan.inText && scan.c == ']') --count;
    remembered.Update(scan, count);
  }
  // An imbalance at the end gets a single OK box.
  if (count != 0) {
    passed = false;
    ShowSymmetryBox(kBracketTitle, count, remembered, source);
  }
  return passed;
}

bool CheckBraceSymmetry(std::string_view source) {
  return CheckPairSymmetry(source, '{', '}', kBraceTitle);
}

bool CheckOperatorPairs(std::string_view source) {
  CodeScan scan(source);
  bool passed = true;
  while (scan.Next()) {
    if (scan.inText || !IsOperator(scan.c)) continue;
    const size_t next = NextSignificant(source, scan.at + 1);
    // An operator with nothing significant after it is not an error.
    if (next >= source.size() || !IsBadAfterOperator(source[next])) continue;
    passed = false;
    // Retry looks for the next pair, and Cancel stops with false.
    if (ShowCompilerBox(FormatText(kOperatorMessage, scan.line, scan.c, source[next]),
                        platform::MB_RETRYCANCEL) == platform::IDCANCEL) {
      return false;
    }
  }
  return passed;
}

bool CheckDoubleByteSpace(std::string_view source) {
  CodeScan scan(source, /*textEndsAtLineFeed=*/true);
  bool passed = true;
  while (scan.Next()) {
    // CodeScan steps whole characters, so a 0x81 seen here is a lead byte, never a trail byte.
    if (scan.inText || scan.c != '\x81' || scan.at + 1 >= source.size() || source[scan.at + 1] != '\x40') {
      continue;
    }
    passed = false;
    const std::string_view rest = source.substr(scan.lineStart);
    // Unlike LineText, the shown text stops at the first carriage return or line feed.
    const std::string line(CutToChars(rest.substr(0, rest.find_first_of("\r\n")), kLineTextBytes));
    if (ShowCompilerBox(FormatText(kDoubleByteSpaceMessage, scan.line, line.c_str()),
                        platform::MB_RETRYCANCEL) == platform::IDCANCEL) {
      return false;
    }
  }
  return passed;
}

bool RunSourceChecks(std::string_view source) {
  // The && chain stops at the first check that fails, so later checks show no box after a failure.
  return SourceChecksPassSilently(source) ||
         (CheckQuotationSymmetry(source) && CheckParenthesisSymmetry(source) && CheckBracketSymmetry(source) &&
          CheckBraceSymmetry(source) && CheckOperatorPairs(source) && CheckDoubleByteSpace(source));
}

// Until a text is found open at a line feed, where the quotation check fails, the texts
// of the double-byte space check (which end at line feeds) are those of the others, so
// one scan serves all six.
bool SourceChecksPassSilently(std::string_view source) {
  CodeScan scan(source);
  int parentheses = 0;
  int brackets = 0;
  int braces = 0;
  while (scan.Next()) {
    // These are counted before the inText test, so they include texts, as in CheckPairSymmetry.
    parentheses += (scan.c == '(') - (scan.c == ')');
    braces += (scan.c == '{') - (scan.c == '}');
    if (scan.inText) {
      // This is where CheckQuotationSymmetry would show its first box.
      if (scan.c == '\n') return false;
      continue;
    }
    // The same rule as CheckBracketSymmetry, tested only outside texts.
    if (scan.c == '[' && !FollowsIndexableName(source, scan.at)) return false;
    brackets += (scan.c == '[') - (scan.c == ']');
    if (IsOperator(scan.c)) {
      const size_t next = NextSignificant(source, scan.at + 1);
      if (next < source.size() && IsBadAfterOperator(source[next])) return false;
    }
    if (scan.c == '\x81' && scan.at + 1 < source.size() && source[scan.at + 1] == '\x40') return false;
  }
  // A text still open at the end would fail the quotation check.
  return !scan.inText && parentheses == 0 && brackets == 0 && braces == 0;
}

std::string StripComments(std::string_view source) {
  std::string text;
  text.reserve(source.size());
  platform::AdviseHugePages(text.data(), text.capacity());
  bool inText = false;
  for (size_t at = 0; at < source.size();) {
    // Only the comment's text is dropped; its line feed is read next and becomes a blank.
    if (!inText && IsCommentStart(source, at)) {
      at = CommentEnd(source, at);
      continue;
    }
    const char c = source[at];
    const size_t length = CharLength(source, at);
    // The quote toggles before the blank test and is copied itself.
    if (c == '"') inText = !inText;
    // Each such byte becomes its own blank, and spaces are kept, so "a\r\nb" gives "a  b" until
    // CollapseSpaces joins the blanks.
    if (!inText && (c == '\r' || c == '\n' || c == '\t')) {
      text += ' ';
    } else {
      text.append(source.substr(at, length));
    }
    at += length;
  }
  return text;
}

std::string NormaliseSource(std::string_view source) {
  std::string text;
  text.reserve(source.size());
  platform::AdviseHugePages(text.data(), text.capacity());
  bool inText = false;
  // The last character kept is a blank outside a text, which the next such blank joins.
  bool afterBlank = false;
  for (size_t at = 0; at < source.size();) {
    if (!inText && IsCommentStart(source, at)) {
      at = CommentEnd(source, at);
      continue;
    }
    const char c = source[at];
    const size_t length = CharLength(source, at);
    if (c == '"') inText = !inText;
    // Unlike StripComments, spaces count too. "a //x\n b" gives "a b", because the blank before
    // the comment, the line feed and the space become one blank.
    if (!inText && (c == ' ' || c == '\r' || c == '\n' || c == '\t')) {
      if (!afterBlank) text += ' ';
      afterBlank = true;
    } else {
      text.append(source.data() + at, length);
      afterBlank = false;
    }
    at += length;
  }
  return text;
}

std::string CollapseSpaces(std::string text) {
  // In place: the write position never passes the read position.
  size_t out = 0;
  bool inText = false;
  for (size_t at = 0; at < text.size();) {
    const size_t length = CharLength(text, at);
    if (text[at] == '"') inText = !inText;
    // A blank is dropped only when the next byte is also a blank, so the last blank of a run
    // stays: "a   b" becomes "a b".
    if (inText || text[at] != ' ' || at + 1 >= text.size() || text[at + 1] != ' ') {
      // Copies the whole character; since nothing grows, out never passes at.
      for (size_t i = 0; i < length; ++i) text[out++] = text[at + i];
    }
    at += length;
  }
  // Cuts the buffer to the bytes written.
  text.resize(out);
  return text;
}
