#pragma once
// Starts the built program in a sandbox of its own (a fresh HOME and working
// folder) and collects what it printed, its exit status and its files.

#include <sys/types.h>

#include <map>
#include <memory>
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

// A run of the program that goes on while the test looks at it (a window,
// say). Its output goes to files of the sandbox's home folder. A program
// still running when this is destroyed is killed.
class RunningProgram
{
public:
	~RunningProgram();
	RunningProgram(const RunningProgram &) = delete;
	RunningProgram &operator=(const RunningProgram &) = delete;

	pid_t GetPid() const { return Pid; }
	// False once the program has ended.
	bool Running();
	// What it has printed to standard output so far.
	std::string OutputSoFar() const;
	// And to standard error.
	std::string ErrorsSoFar() const;
	// Sends the signal (unless it has ended already), waits for the end and
	// gives what it printed and how it ended.
	ProgramResult Stop(int signal);

private:
	friend class ProgramSandbox;
	RunningProgram(pid_t pid, std::string outpath, std::string errpath);

	pid_t Pid;
	std::string OutPath, ErrPath;
	ProgramResult Ended;
};

class ProgramSandbox
{
public:
	ProgramSandbox();

	// Runs the program with these arguments (argv[0] is supplied) and extra
	// environment variables; HOME points at the sandbox's home folder.
	ProgramResult Run(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {},
	    const std::string &argv0 = "") const;

	// Starts the program as Run does and returns while it runs.
	std::unique_ptr<RunningProgram> Start(const std::vector<std::string> &args,
	    const std::map<std::string, std::string> &env = {}) const;

	// Runs the program bound by the files' modes even when the tests run as
	// the superuser, so that a folder it may not write stops it there too.
	void BindFilePermissions() { FilePermissionsBind = true; }

	const std::string &Home() const { return home.Path(); }
	const std::string &WorkDir() const { return work.Path(); }

	// argv[0] for a run whose program folder offers no base game: a folder
	// of the sandbox that holds only a link to the engine archive. No file
	// has that name, so the program takes the folder as its own as given,
	// and the test game built beside the real program is not found.
	std::string BareProgramArgv0() const;

	// The path of the built program, and of the engine's archive built
	// next to it.
	static std::string ProgramPath();
	static std::string EngineArchivePath();
	// The test game the build writes beside the program, and its generator.
	static std::string TestGamePath();
	static std::string TestGameGeneratorPath();

private:
	// In the forked child: the sandbox's folder and environment, then the
	// program.
	[[noreturn]] void ExecInSandbox(std::vector<std::string> &argstore, const std::map<std::string, std::string> &env) const;
	static std::vector<std::string> ArgumentList(const std::vector<std::string> &args, const std::string &argv0);

	TempDir home;
	TempDir work;
	bool FilePermissionsBind = false;
};
