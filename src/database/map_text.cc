/*
 * Turns raw bytes into cleaned lines, lines into tokens and tokens into numbers, each step usable
 * without the others. Tokens are views into the line they came from, so that line must outlive
 * them.
 */
#include "database/map_text.h"

namespace quoralt {
namespace {

constexpr char kEscape = 27;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitMapLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(current));
      // A moved-from string has no guaranteed content, so it is emptied before reuse.
      current.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    if (c == kEscape) {
      if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
        // Parameters and intermediates run up to a final byte 0x40..0x7E.
        std::size_t j = i + 2;
        while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E) && bytes[j] != '\r' &&
               bytes[j] != '\n') {
          ++j;
        }
        // On a final byte, i stops there and the loop steps past it. At a line end or the end of
        // input it stops one short, so a cut-off sequence cannot join two lines.
        i = j < bytes.size() && bytes[j] != '\r' && bytes[j] != '\n' ? j : j - 1;
      } else if (i + 1 < bytes.size() && bytes[i + 1] != '\r' && bytes[i + 1] != '\n') {
        ++i;
      }
      continue;
    }
    // The cast keeps bytes above 127, which would be negative where char is signed, from being
    // dropped as control characters.
    if (static_cast<unsigned char>(c) < 32 && c != '\t') continue;
    current += c;
  }
  // Text after the last line end still forms a line, but "a\n" gives one line, not a second empty
  // one.
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

bool IsBlankLine(std::string_view line) {
  for (char c : line) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

std::vector<std::string_view> SplitTokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

bool ParseDecimal(std::string_view token, long long& value) {
  std::size_t i = 0;
  bool negative = false;
  if (!token.empty() && (token[0] == '-' || token[0] == '+')) {
    negative = token[0] == '-';
    i = 1;
  }
  // Refuses a lone sign, and more than 12 digits, so the sum below cannot overflow a long long.
  if (i == token.size() || token.size() - i > 12) return false;
  long long v = 0;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
    v = v * 10 + (token[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

// On false, `numbers` may hold the tokens before the bad one: "1 2a" leaves 1.
bool ReadNumberLine(std::string_view line, std::vector<long long>& numbers) {
  numbers.clear();
  for (std::string_view token : SplitTokens(line)) {
    // Signs are refused here because ParseDecimal() would accept them. With digits alone, only
    // length can make it fail.
    for (char c : token) {
      if (c < '0' || c > '9') return false;
    }
    long long value = -1;
    if (!ParseDecimal(token, value)) value = -1;
    numbers.push_back(value);
  }
  return !numbers.empty();
}

}  // namespace quoralt
