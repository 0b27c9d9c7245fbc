// The one error type of the program: a failure that ends the run.
//
// Readers and the driver throw it with a message that says what was wrong and
// where (file and line, or which question was being answered); the driver
// catches it at the top, prints "quoralt: " and the message as one line, and
// exits with status 1.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quoralt {

class RunError : public std::runtime_error {
 public:
  explicit RunError(const std::string& message) : std::runtime_error(message) {}
};

// Throws RunError "<where>: <what> <value> is outside <lo>..<hi>".
[[noreturn]] inline void ThrowOutside(const std::string& where, std::string_view what,
                                      long long value, long long lo, long long hi) {
  throw RunError(where + ": " + std::string(what) + " " + std::to_string(value) + " is outside " +
                 std::to_string(lo) + ".." + std::to_string(hi));
}

}  // namespace quoralt
