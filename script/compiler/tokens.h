#pragma once

// Cutting normalised script text into names, groups and expression tokens.

#include <string>
#include <string_view>
#include <vector>

// The 23 characters that end a name: blank + - * = / ( ) " ? ^ | & ! % [ ] > < ; : { }
bool IsSeparator(char c);
// The characters that stand alone as expression tokens: + - < > = * / ) ^ %
bool IsOperatorCharacter(char c);
bool StartsWithDigit(std::string_view token);

// Just past the double-quoted text at `at` (its closing quote, or the end).
size_t QuotedEnd(std::string_view text, size_t at);
// Just past the group that opens at `at`, counting `open` and `close` and stepping over
// quoted texts; the end of the text when it does not close.
size_t GroupEnd(std::string_view text, size_t at, char open, char close);
// The text inside a group token: without its opening character and, when the group
// closes at its end, without the closing one.
std::string_view GroupInside(std::string_view group, char open, char close);
// Just past the name at `at`: up to the next separator; double-byte characters are part
// of the name.
size_t NameEnd(std::string_view text, size_t at);

// The expression with every token standing alone between blanks.
std::string SpaceOutTokens(std::string_view expression);
// The tokens of a spaced-out expression: groups, operator characters, quoted texts with
// their quotes, runs up to a separator or comma, and any other separator on its own.
std::vector<std::string> TokeniseExpression(std::string_view spaced);
// A sign directly after an operator token, or alone before a number, joins the number.
std::vector<std::string> MergeSigns(std::vector<std::string> tokens);
