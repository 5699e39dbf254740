#pragma once
// Runs a piece of the test program in a child process whose standard input
// and output are a pseudo-terminal, as when the program runs in a terminal.

#include <functional>
#include <string>

struct PtyResult
{
	std::string output; // everything the child wrote to the terminal
	int exitcode = -1;  // the child's exit status, -1 when a signal ended it
};

// Types input into the terminal (end of input is sent after it when
// endInput is set), runs body in the child and exits with its result.
PtyResult RunInPty(const std::function<int()> &body, const std::string &input, bool endInput = true);
