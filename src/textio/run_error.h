// The one error type of the program: a failure that ends the run.
//
// Readers and the driver throw it with a message that says what was wrong and
// where (file and line, or which question was being answered); the driver
// catches it at the top, prints "quoralt: " and the message as one line, and
// exits with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace quoralt {

class RunError : public std::runtime_error {
 public:
  explicit RunError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quoralt
