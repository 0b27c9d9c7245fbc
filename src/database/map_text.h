// Line-oriented text shared by the CIM capture and warpspec readers: lines
// split at any line end with terminal escape sequences taken out, and the
// test for a line of whitespace-separated decimal numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quoralt {

// The lines of `bytes`: a line ends at CR LF, LF or CR. ANSI escape
// sequences (ESC [ parameters final byte, or ESC and one byte) are
// removed, and so are other control characters except tab. Element i is
// line i + 1 of the file.
std::vector<std::string> SplitMapLines(std::string_view bytes);

// True when the line holds nothing but blanks and tabs.
bool IsBlankLine(std::string_view line);

// Splits `line` at blanks and tabs. True when it holds at least one token
// and every token is a decimal number; `numbers` then holds them (a number
// too long to be a sector is stored as -1, which no range accepts).
bool ReadNumberLine(std::string_view line, std::vector<long long>& numbers);

// The whitespace-separated tokens of `line`.
std::vector<std::string_view> SplitTokens(std::string_view line);

// A whole token of decimal digits, optionally signed, as a number; false
// when it is anything else or too long.
bool ParseDecimal(std::string_view token, long long& value);

}  // namespace quoralt
