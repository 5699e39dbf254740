/*
 * Starts the built program in a forked child whose working folder, HOME and environment belong to
 * the sandbox, either waiting for its end (Run) or leaving it running (Start). Run collects
 * standard output and error through two pipes polled together, then reaps the child and records
 * how it ended. Start sends both streams to files in the home folder, which RunningProgram rereads
 * on every call, so a test can watch output while the program runs. RunningProgram reaps its child
 * with a non-blocking wait in Running(), after which Pid is -1 and Ended holds the exit code or
 * signal.
 */
#include "support/program_runner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <linux/capability.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

ProgramSandbox::ProgramSandbox() = default;

std::string ProgramSandbox::ProgramPath()
{
	// Scenarios that play the program as a person would also run against
	// another build of it (the release build's), named by the environment
	// variable THYRREL_TEST_PROGRAM; its test game and engine archive are
	// the ones beside it.
	const char *other = getenv("THYRREL_TEST_PROGRAM");
	// An empty THYRREL_TEST_PROGRAM counts as unset.
	return other != nullptr && *other != '\0' ? std::string(other) : std::string(THYRREL_PROGRAM);
}

std::string ProgramSandbox::EngineArchivePath()
{
	std::string program = ProgramPath();
	// The folder is everything before the last slash: "/b/bin/thyrrel" gives "/b/bin/thyrrel.pk3".
	return program.substr(0, program.rfind('/')) + "/thyrrel.pk3";
}

std::string ProgramSandbox::TestGamePath()
{
	std::string program = ProgramPath();
	return program.substr(0, program.rfind('/')) + "/testgame.wad";
}

std::string ProgramSandbox::TestGameGeneratorPath()
{
	return THYRREL_TESTGAME_GENERATOR;
}

std::string ProgramSandbox::BareProgramArgv0() const
{
	const std::string folder = work.File("bare-program");
	const std::string archive = folder + "/thyrrel.pk3";
	// EEXIST is accepted, so a second call on the same sandbox reuses the folder and the link.
	if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
		throw std::runtime_error("cannot make " + folder + ": " + strerror(errno));
	if (symlink(EngineArchivePath().c_str(), archive.c_str()) != 0 && errno != EEXIST)
		throw std::runtime_error("cannot link " + archive + ": " + strerror(errno));
	return folder + "/thyrrel";
}

namespace
{
void SetEnd(ProgramResult &result, int status)
{
	// Only one field is set; after a signal exitcode keeps its default of -1.
	if (WIFEXITED(status))
		result.exitcode = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		result.termsignal = WTERMSIG(status);
}

std::string ReadWhole(const std::string &path)
{
	std::string contents;
	int fd = open(path.c_str(), O_RDONLY);
	// A file that cannot be opened, such as one the child has not created yet, reads as an empty
	// string.
	if (fd < 0)
		return contents;
	char buffer[4096];
	for (ssize_t got; (got = read(fd, buffer, sizeof(buffer))) > 0;)
		contents.append(buffer, size_t(got));
	close(fd);
	return contents;
}

// Reads both pipes to their ends without letting either fill up.
void Drain(int outfd, int errfd, std::string &out, std::string &err)
{
	pollfd fds[2] = {{outfd, POLLIN, 0}, {errfd, POLLIN, 0}};
	std::string *sinks[2] = {&out, &err};
	int open = 2;
	char buffer[4096];
	while (open > 0)
	{
		if (poll(fds, 2, -1) < 0)
		{
			if (errno == EINTR)
				continue;
			throw std::runtime_error("poll failed");
		}
		for (int i = 0; i < 2; ++i)
		{
			// A finished stream's descriptor is set to -1, which poll ignores, so only the open
			// pipe keeps the loop going.
			if (fds[i].fd < 0 || fds[i].revents == 0)
				continue;
			ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
			if (n > 0)
				sinks[i]->append(buffer, size_t(n));
			else if (n == 0 || errno != EINTR)
			{
				close(fds[i].fd);
				fds[i].fd = -1;
				--open;
			}
		}
	}
}
}

ProgramResult ProgramSandbox::Run(const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
    const std::string &argv0) const
{
	int outpipe[2], errpipe[2];
	if (pipe(outpipe) != 0 || pipe(errpipe) != 0)
		throw std::runtime_error("pipe failed");

	std::vector<std::string> argstore = ArgumentList(args, argv0);
	pid_t pid = fork();
	if (pid < 0)
		throw std::runtime_error("fork failed");
	if (pid == 0)
	{
		// Both write ends become descriptors 1 and 2 and all four originals are closed, so the
		// child holds no extra pipe descriptors.
		dup2(outpipe[1], 1);
		dup2(errpipe[1], 2);
		close(outpipe[0]);
		close(errpipe[0]);
		close(outpipe[1]);
		close(errpipe[1]);
		ExecInSandbox(argstore, env);
	}
	// The parent must drop its write ends, or Drain would never see end of file.
	close(outpipe[1]);
	close(errpipe[1]);

	ProgramResult result;
	// Draining comes before waitpid because a child that fills a pipe blocks until it is read, so
	// waiting first could hang both processes.
	Drain(outpipe[0], errpipe[0], result.out, result.err);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
	{
	}
	SetEnd(result, status);
	return result;
}

std::vector<std::string> ProgramSandbox::ArgumentList(const std::vector<std::string> &args, const std::string &argv0)
{
	std::vector<std::string> argstore;
	argstore.push_back(argv0.empty() ? ProgramPath() : argv0);
	argstore.insert(argstore.end(), args.begin(), args.end());
	return argstore;
}

void ProgramSandbox::ExecInSandbox(std::vector<std::string> &argstore, const std::map<std::string, std::string> &env) const
{
	std::string program = ProgramPath();
	// _exit rather than exit, so the child runs none of the parent's exit handlers and flushes no
	// copied stdio buffers.
	if (chdir(work.Path().c_str()) != 0)
		_exit(127);
	// Without these a superuser's program passes over every file's mode;
	// a user's program never had them, and the drop fails harmlessly.
	if (FilePermissionsBind)
	{
		prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
		prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
	}
	setenv("HOME", home.Path().c_str(), 1);
	unsetenv("THYRREL_TEST_HOOK");
	// No window and no sound device in a sandbox, and no display of the
	// test's own (a server a case started and may have stopped since).
	unsetenv("DISPLAY");
	unsetenv("WAYLAND_DISPLAY");
	unsetenv("SDL_RENDER_DRIVER");
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	// The caller's variables are set last, so they override the defaults above, as
	// SDL_VIDEODRIVER=x11 does for a window.
	for (const auto &[key, value] : env)
		setenv(key.c_str(), value.c_str(), 1);
	std::vector<char *> argv;
	for (auto &a : argstore)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	// The file executed is always ProgramPath(); only argv[0] may name another place, which is how
	// BareProgramArgv0 moves the folder the program treats as its own.
	execv(program.c_str(), argv.data());
	_exit(127);
}

std::unique_ptr<RunningProgram> ProgramSandbox::Start(const std::vector<std::string> &args,
    const std::map<std::string, std::string> &env) const
{
	std::string outpath = home.Path() + "/program.out";
	std::string errpath = home.Path() + "/program.err";
	std::vector<std::string> argstore = ArgumentList(args, "");
	pid_t pid = fork();
	if (pid < 0)
		throw std::runtime_error("fork failed");
	if (pid == 0)
	{
		// O_TRUNC empties the output of an earlier Start on the same sandbox.
		int out = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (out < 0 || err < 0)
			_exit(127);
		dup2(out, 1);
		dup2(err, 2);
		close(out);
		close(err);
		ExecInSandbox(argstore, env);
	}
	// Returns without waiting, so the output files may not exist yet and OutputSoFar is then
	// empty.
	return std::unique_ptr<RunningProgram>(new RunningProgram(pid, outpath, errpath));
}

RunningProgram::RunningProgram(pid_t pid, std::string outpath, std::string errpath)
	: Pid(pid), OutPath(std::move(outpath)), ErrPath(std::move(errpath))
{
}

RunningProgram::~RunningProgram()
{
	if (Pid > 0)
	{
		// After Running() has seen the end, Pid is -1 and no signal is sent.
		kill(Pid, SIGKILL);
		while (waitpid(Pid, nullptr, 0) < 0 && errno == EINTR)
		{
		}
	}
}

bool RunningProgram::Running()
{
	if (Pid <= 0)
		return false;
	int status = 0;
	// Any result but the pid, 0 while it runs or -1 on error, counts as still running.
	if (waitpid(Pid, &status, WNOHANG) != Pid)
		return true;
	Pid = -1;
	SetEnd(Ended, status);
	return false;
}

ProgramResult RunningProgram::Stop(int signal)
{
	if (Running())
	{
		kill(Pid, signal);
		// A program that does not end on the signal within half a minute
		// is killed, so that a hung run fails instead of hanging the suite.
		for (int waited = 0; Running() && waited < 300; waited++)
			usleep(100 * 1000);
		if (Running())
		{
			kill(Pid, SIGKILL);
			for (int waited = 0; Running() && waited < 100; waited++)
				usleep(100 * 1000);
		}
	}
	// A child still running here leaves Ended at its defaults, -1 and 0.
	ProgramResult result = Ended;
	result.out = ReadWhole(OutPath);
	result.err = ReadWhole(ErrPath);
	return result;
}

std::string RunningProgram::OutputSoFar() const
{
	return ReadWhole(OutPath);
}

std::string RunningProgram::ErrorsSoFar() const
{
	return ReadWhole(ErrPath);
}
