#pragma once
// Runs a tool of the system (zip, unzip, 7zz) through the shell for tests
// that check the project's files against it.

#include <string>
#include <utility>

// The exit status (-1 when it did not exit normally) and everything the
// command wrote to standard output and standard error.
std::pair<int, std::string> RunCommand(const std::string &command);
