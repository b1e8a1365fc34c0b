#pragma once

// The checks a text script passes before it is compiled, and the two passes that turn
// it into one line of blank-separated statements.
//
// Every scan reads the text up to its end (callers cut it at its first NUL), takes a
// lead byte with its trail byte as one character, toggles "inside a text" at each double
// quote and, outside texts, skips "//" comments up to their line feed. Each failing
// check explains itself in a compiler box; the Retry/Cancel ones scan on after Retry.

#include <string>
#include <string_view>

// A text still open at a line feed or the end. Retry/Cancel.
bool CheckQuotationSymmetry(std::string_view source);
// "(" and ")" balance, counted inside texts too.
bool CheckParenthesisSymmetry(std::string_view source);
// "[" and "]" balance outside texts, and each "[" follows a Flag or String name.
bool CheckBracketSymmetry(std::string_view source);
// "{" and "}" balance, counted inside texts too.
bool CheckBraceSymmetry(std::string_view source);
// No operator followed by "*", "=", "/", "%", "<" or ">". Retry/Cancel.
bool CheckOperatorPairs(std::string_view source);
// No full-width space outside texts and comments. Retry/Cancel.
bool CheckDoubleByteSpace(std::string_view source);

// The six checks in order, up to the first that fails. A source that passes them all
// without a box is seen as such in one scan; only one that does not is checked again,
// check by check.
bool RunSourceChecks(std::string_view source);
// The six checks in one scan, showing nothing: true exactly when they would all pass
// without a box.
bool SourceChecksPassSilently(std::string_view source);

// Comments removed; outside texts carriage returns, line feeds and tabs become blanks.
std::string StripComments(std::string_view source);
// Outside texts every run of blanks becomes one blank; done in the text's own buffer.
std::string CollapseSpaces(std::string text);
// CollapseSpaces(StripComments(source)), in one pass over the source.
std::string NormaliseSource(std::string_view source);
