#pragma once
// Starts the built program in a sandbox of its own (a fresh HOME and working
// folder) and collects what it printed, its exit status and its files.

#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct ProgramResult
{
	std::string out;
	std::string err;
	int exitcode = -1;   // exit status, or -1 when ended by a signal
	int termsignal = 0;  // the signal that ended it, or 0
};

class ProgramSandbox
{
public:
	ProgramSandbox();

	// Runs the program with these arguments (argv[0] is supplied) and extra
	// environment variables; HOME points at the sandbox's home folder.
	ProgramResult Run(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {},
	    const std::string &argv0 = "") const;

	const std::string &Home() const { return home.Path(); }
	const std::string &WorkDir() const { return work.Path(); }

	// The path of the built program, and of the engine's archive built
	// next to it.
	static std::string ProgramPath();
	static std::string EngineArchivePath();

private:
	TempDir home;
	TempDir work;
};
