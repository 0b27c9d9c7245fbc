// Runs the built quoralt binary in a scratch directory with given files,
// arguments and standard input, and captures what it writes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quoralt {

struct BinaryRun {
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
  int status = -1;  // exit status; 128 + signal when killed
};

// The program run for `binary`: for the built quoralt, the stand-in that
// QUORALT_TEST_BINARY names when it is set (scripts/windows runs the tests
// so, with quoralt.exe under Wine).
std::string ProgramFor(const std::string& binary);

// True when the tests run quoralt.exe (QUORALT_TEST_WINDOWS is set). An
// interrupt then comes to it as Ctrl-C, and Windows has no SIGTERM.
bool TestingWindowsBuild();

// The status of a run that an interrupt (SIGINT) ended, as RunBinary gives
// it: 130, or on Windows STATUS_CONTROL_C_EXIT, whose low byte (58) is the
// status that Wine passes on.
int InterruptedStatus();

// The bytes of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// `files` are written into a fresh directory, which is the working
// directory of the run; `stdoutPath`, when given, replaces the capture of
// standard output (for example /dev/full). Under Wine, a run that Wine's
// client could not start (it lost its server) is run again, up to twice.
BinaryRun RunBinary(const std::string& binary, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& files, const std::string& input,
                    const std::string& stdoutPath = "");

// Runs like RunBinary, with standard output a pipe that is left unread
// until it is full, so that the binary is held in the middle of a write;
// then sends `signal` and reads the pipe to its end.
BinaryRun RunBinaryInterrupted(const std::string& binary, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& files,
                               const std::string& input, int signal);

}  // namespace quoralt
