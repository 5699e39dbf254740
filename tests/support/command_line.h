#pragma once
// Engine command lines for tests.

#include <string>
#include <vector>

#include "objects/dargs.h"

// A command line of these words, the program's name first; the engine keeps
// its own copies of them.
inline DArgs *NewArgs(std::vector<std::string> words)
{
	std::vector<char *> argv;
	for (std::string &word : words)
		argv.push_back(word.data());
	return new DArgs(int(argv.size()), argv.data());
}
