#pragma once
// The real program on the project's test game with a mod, in a sandbox: the
// run that program tests of mods repeat, and what a clean end of it is.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/program_runner.h"

struct ModRun
{
	ProgramResult Result;
	// Everything it printed, standard output then standard error.
	std::string Said;
};

// Runs the program on the test game with the mod file loaded after it and
// the arguments after that (a "-warp" and console commands, say), with
// SDL's dummy video and without the leak check, plus the extra environment.
ModRun RunTestGameWithMod(const ProgramSandbox &sandbox, const std::string &mod, const std::vector<std::string> &args,
    const std::map<std::string, std::string> &env = {});

// Success when the run ended by itself with code 0 and printed no report of
// the sanitizers; otherwise a failure that shows what it printed.
::testing::AssertionResult EndedCleanly(const ModRun &run);
