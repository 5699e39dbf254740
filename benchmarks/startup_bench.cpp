// The program's start to the point where it would begin to run
// ("-norun" on the test game), against a process that only starts SDL and
// exits, both as processor time (user + system) of the child process.
// "ratio" is the program's time over the reference's, from the medians of
// the same run; each iteration starts both once, by turns, so that the load
// of the machine falls on both alike.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace
{

// The child's processor time in seconds; a failed start ends the benchmark.
double StartupRunChild(const std::vector<std::string> &args, int expectedexit)
{
	std::vector<char *> argv;
	for (const std::string &arg : args)
		argv.push_back(const_cast<char *>(arg.c_str()));
	argv.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	pid_t pid = 0;
	const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (error != 0)
		throw std::runtime_error("cannot start " + args[0]);

	int status = 0;
	rusage usage{};
	if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != expectedexit)
		throw std::runtime_error(args[0] + " did not end as expected");
	auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
	return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double StartupMedian(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0. : values[values.size() / 2];
}

void BM_StartNoRunAgainstBareSDL(benchmark::State &state)
{
	// The program's settings go to a home of its own, made afresh.
	char home[] = "/tmp/startup_bench_XXXXXX";
	if (mkdtemp(home) == nullptr)
	{
		state.SkipWithError("cannot make a home for the program");
		return;
	}
	setenv("HOME", home, 1);
	const std::string build = THYRREL_BUILD_DIR;
	// "-norun" ends the program with the exit code of a fatal error.
	const std::vector<std::string> program = {build + "/thyrrel", "-iwad", build + "/testgame.wad", "-norun"};
	const std::vector<std::string> reference = {build + "/benchmarks/sdl_start_reference"};

	std::vector<double> programtimes, referencetimes;
	try
	{
		for (auto _ : state)
		{
			programtimes.push_back(StartupRunChild(program, 255));
			referencetimes.push_back(StartupRunChild(reference, 0));
			state.SetIterationTime(programtimes.back());
		}
	}
	catch (const std::exception &e)
	{
		state.SkipWithError(e.what());
		return;
	}
	const double ours = StartupMedian(programtimes), bare = StartupMedian(referencetimes);
	state.counters["norun_cpu_ms"] = ours * 1e3;
	state.counters["bare_sdl_cpu_ms"] = bare * 1e3;
	state.counters["ratio"] = bare > 0 ? ours / bare : 0.;
}
BENCHMARK(BM_StartNoRunAgainstBareSDL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace
