/*
 * Runs the real program in a sandbox on the test game with a mod and gathers all its output into
 * one string. EndedCleanly then judges the run by its signal, its exit code and that text.
 */
#include "support/testgame_mod_run.h"

ModRun RunTestGameWithMod(const ProgramSandbox &sandbox, const std::string &mod, const std::vector<std::string> &args,
    const std::map<std::string, std::string> &env)
{
	std::map<std::string, std::string> environment = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}};
	// The caller's entries are applied last, so they replace the defaults of the same key.
	for (const auto &[key, value] : env)
		environment[key] = value;
	std::vector<std::string> all = {"-iwad", ProgramSandbox::TestGamePath(), "-file", mod};
	all.insert(all.end(), args.begin(), args.end());
	ModRun run;
	run.Result = sandbox.Run(all, environment);
	run.Said = run.Result.out + run.Result.err;
	return run;
}

::testing::AssertionResult EndedCleanly(const ModRun &run)
{
	const char *fault = nullptr;
	// The checks go in this order and the first that matches names the fault, so a run ended by a
	// signal is reported as such even when its output also holds a sanitizer report.
	if (run.Result.termsignal != 0)
		fault = "it was ended by a signal";
	else if (run.Result.exitcode != 0)
		fault = "it exited with a code other than 0";
	else if (run.Said.find("runtime error") != std::string::npos)
		fault = "it reported undefined behaviour";
	else if (run.Said.find("AddressSanitizer") != std::string::npos)
		fault = "it reported a memory error";
	if (fault == nullptr)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << fault << " (signal " << run.Result.termsignal << ", code "
	                                     << run.Result.exitcode << "):\n"
	                                     << run.Said;
}
