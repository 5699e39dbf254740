// The start-up compile at the size of large mods: the engine archive and a
// generated mod of N classes go through LoadActors as every start does. The
// cost must grow with the text, not with its square: the time per KB of mod
// text at 16,000 classes, the size of the largest mods, should stay within
// one and a half times that at 1,000.
//
// LoadActors runs once per class system, so every compile runs in a child
// forked from a process whose type system is set up and nothing compiled.
// The child times its own compile in processor time and measures what it
// grew: the peak of its resident memory above where it started, and the
// fresh pages it touched (minor faults), both per KB of mod text. The zero-class run is the engine
// archive alone, the fixed part of every figure.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_scripts.h"
#include "actors/sprites.h"
#include "core/i_error.h"
#include "core/sc_man.h"
#include "objects/dargs.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"

namespace
{

// What one child reports through its pipe.
struct ModCompileResult
{
	double Seconds = 0;
	double PeakGrowthKB = 0;
	double MinorFaults = 0;
	int Errors = 0;
};

std::string ModCompileProgramDir()
{
	char path[4096];
	const ssize_t len = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (len <= 0)
		std::abort();
	path[len] = 0;
	std::string dir = path;
	return dir.substr(0, dir.rfind('/'));
}

// The engine archive is built beside the program, one folder above the
// benchmarks.
std::string ModCompileEngineArchive()
{
	const std::string dir = ModCompileProgramDir();
	return dir.substr(0, dir.rfind('/')) + "/thyrrel.pk3";
}

void ModCompileSetUp()
{
	static bool done = false;
	if (done)
		return;
	done = true;
	PClass::StaticInit();
	PType::StaticInit();
	for (const char *name : {"TNT1", "----", "####"})
	{
		spritedef_t def = {};
		memcpy(def.name, name, 4);
		sprites.Push(def);
	}
	Args = new DArgs();
}

// The child's processor time: on a shared machine its wall time says more
// about the neighbours than about the compile.
double ModCompileCpuSeconds()
{
	timespec now = {};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

long ModCompileStatusKB(const char *key)
{
	FILE *status = fopen("/proc/self/status", "r");
	if (status == nullptr)
		return 0;
	char line[256];
	long value = 0;
	const size_t keylen = strlen(key);
	while (fgets(line, sizeof(line), status) != nullptr)
	{
		if (strncmp(line, key, keylen) == 0)
			value = strtol(line + keylen, nullptr, 10);
	}
	fclose(status);
	return value;
}

// The child's side: opens both archives, compiles, reports and exits
// without running the exit functions of a half torn-down engine.
[[noreturn]] void ModCompileChild(const std::string &modpath, int out)
{
	// What start-up prints would drown the figures.
	if (FILE *quiet = freopen("/dev/null", "w", stdout))
		(void)quiet;
	// The peak starts at what the child has now.
	if (FILE *refs = fopen("/proc/self/clear_refs", "w"))
	{
		fputs("5", refs);
		fclose(refs);
	}
	ModCompileResult result;
	const long startkb = ModCompileStatusKB("VmRSS:");
	rusage before = {};
	getrusage(RUSAGE_SELF, &before);

	TArray<FString> files;
	files.Push(FString(ModCompileEngineArchive().c_str()));
	if (!modpath.empty())
		files.Push(FString(modpath.c_str()));
	double start = ModCompileCpuSeconds();
	try
	{
		Wads.InitMultipleFiles(files);
		start = ModCompileCpuSeconds();
		LoadActors();
	}
	catch (const CYelkError &err)
	{
		fprintf(stderr, "%s\n", err.GetMessage());
		result.Errors = 1;
	}
	result.Seconds = ModCompileCpuSeconds() - start;

	rusage after = {};
	getrusage(RUSAGE_SELF, &after);
	result.PeakGrowthKB = double(ModCompileStatusKB("VmHWM:") - startkb);
	result.MinorFaults = double(after.ru_minflt - before.ru_minflt);
	if (write(out, &result, sizeof(result)) != ssize_t(sizeof(result)))
		_exit(2);
	_exit(0);
}

ModCompileResult ModCompileOnce(const std::string &modpath)
{
	int fds[2];
	if (pipe(fds) != 0)
		std::abort();
	fflush(nullptr);
	const pid_t child = fork();
	if (child < 0)
		std::abort();
	if (child == 0)
	{
		close(fds[0]);
		ModCompileChild(modpath, fds[1]);
	}
	close(fds[1]);
	ModCompileResult result;
	result.Errors = 1;
	if (read(fds[0], &result, sizeof(result)) != ssize_t(sizeof(result)))
		result.Errors = 1;
	close(fds[0]);
	int status = 0;
	waitpid(child, &status, 0);
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		result.Errors = 1;
	return result;
}

void BM_ModCompile(benchmark::State &state)
{
	ModCompileSetUp();
	const int classes = int(state.range(0));
	const std::string text = classes > 0 ? BenchClassScript("ModBench", classes) : std::string();
	const std::string path = classes > 0 ? WriteBenchWad("YSCRIPT", text, "yscript-mod-bench") : std::string();
	const double kb = double(text.size()) / 1024.0;

	double seconds = 0, peak = 0, faults = 0;
	for (auto _ : state)
	{
		const ModCompileResult result = ModCompileOnce(path);
		if (result.Errors != 0)
		{
			state.SkipWithError("the compile failed");
			break;
		}
		state.SetIterationTime(result.Seconds);
		seconds += result.Seconds;
		peak += result.PeakGrowthKB;
		faults += result.MinorFaults;
	}
	if (!path.empty())
		unlink(path.c_str());

	const double runs = double(state.iterations());
	state.counters["mod_KB"] = kb;
	if (runs > 0 && kb > 0)
	{
		state.counters["us_per_KB"] = seconds / runs * 1e6 / kb;
		state.counters["peak_KB_per_KB"] = peak / runs / kb;
		state.counters["pages_per_KB"] = faults / runs / kb;
	}
	else if (runs > 0)
	{
		state.counters["peak_KB"] = peak / runs;
		state.counters["pages"] = faults / runs;
	}
}
BENCHMARK(BM_ModCompile)->Arg(0)->Arg(1000)->Arg(4000)->Arg(16000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
