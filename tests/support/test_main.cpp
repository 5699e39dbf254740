// The entry point of every test program. Each program gets a home folder of
// its own, so that whatever the engine writes under HOME (configuration,
// saves, logs) can never meet another test running at the same time, nor the
// user's own files.

#include <fnmatch.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "gameflow/g_mapinfo.h"
#include "objects/dobject.h"
#include "scripting/vm/vm.h"
#include "video/v_video.h"

// The native classes a test program defines itself sit in the program's own
// record section, apart from the engine library's. An empty slot (walkers
// skip them) gives every program such a section, so its bounds always exist.
__attribute__((section("creg"), used)) ClassReg *const NoProgramClass = nullptr;
extern ClassReg *const ProgramClassesStart[] __asm__("__start_creg") __attribute__((visibility("hidden")));
extern ClassReg *const ProgramClassesStop[] __asm__("__stop_creg") __attribute__((visibility("hidden")));
// The same for the native functions, fields and properties a test defines.
__attribute__((section("areg"), used, retain)) const AFuncDesc *const NoProgramFunction = nullptr;
__attribute__((section("freg"), used, retain)) const FieldDesc *const NoProgramField = nullptr;
__attribute__((section("greg"), used, retain)) const FPropertyInfo *const NoProgramProperty = nullptr;
extern const AFuncDesc *const ProgramFunctionsStart[] __asm__("__start_areg") __attribute__((visibility("hidden")));
extern const AFuncDesc *const ProgramFunctionsStop[] __asm__("__stop_areg") __attribute__((visibility("hidden")));
extern const FieldDesc *const ProgramFieldsStart[] __asm__("__start_freg") __attribute__((visibility("hidden")));
extern const FieldDesc *const ProgramFieldsStop[] __asm__("__stop_freg") __attribute__((visibility("hidden")));
extern const FPropertyInfo *const ProgramPropertiesStart[] __asm__("__start_greg") __attribute__((visibility("hidden")));
extern const FPropertyInfo *const ProgramPropertiesStop[] __asm__("__stop_greg") __attribute__((visibility("hidden")));
// And for the map keys a test defines.
__attribute__((section("yreg"), used, retain)) const FMapOptionRecord *const NoProgramMapOption = nullptr;
extern const FMapOptionRecord *const ProgramMapOptionsStart[] __asm__("__start_yreg") __attribute__((visibility("hidden")));
extern const FMapOptionRecord *const ProgramMapOptionsStop[] __asm__("__stop_yreg") __attribute__((visibility("hidden")));

// The process that ran main. A death test's forked child ends in the middle
// of a case, with whatever the cases before it left in the engine; what it
// holds then is not a leak, so the leak check at its exit is skipped.
static const pid_t ProgramProcess = getpid();
static bool DeathTestChild = false;

extern "C" int __lsan_is_turned_off()
{
	return DeathTestChild || getpid() != ProgramProcess;
}

namespace
{

// Removed at exit by the process that made it only: a death test's forked
// child that exits must not take its parent's home away.
class ProgramHome
{
public:
	ProgramHome()
	{
		const char *base = getenv("TMPDIR");
		std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/thyrrel-home-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr)
		{
			perror("cannot create the test program's home folder");
			exit(1);
		}
		path = pattern;
	}
	~ProgramHome()
	{
		if (getpid() != owner)
			return;
		std::error_code ec;
		std::filesystem::remove_all(path, ec);
	}
	const std::string &Path() const { return path; }

private:
	std::string path;
	pid_t owner = getpid();
};

// A death test run as a new process of this program keeps the home of the
// test that started it.
bool IsDeathTestChild(int argc, char **argv)
{
	for (int i = 1; i < argc; i++)
	{
		if (strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
			return true;
	}
	return false;
}

// Splits a list of gtest patterns separated by ':'.
std::vector<std::string> SplitPatterns(const std::string &list)
{
	std::vector<std::string> patterns;
	size_t start = 0;
	while (start <= list.size())
	{
		size_t end = list.find(':', start);
		if (end == std::string::npos)
			end = list.size();
		if (end > start)
			patterns.push_back(list.substr(start, end - start));
		start = end + 1;
	}
	return patterns;
}

bool MatchesAny(const std::vector<std::string> &patterns, const std::string &name)
{
	for (const std::string &pattern : patterns)
	{
		if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
			return true;
	}
	return false;
}

// "--cases-of=FILE" keeps, of the cases the filter selects, those that FILE
// defines: the files of a folder share one program, and a file whose cases
// still lean on the engine's state as it is at start runs in a process of
// its own. Answers false when FILE defines no selected case.
bool KeepCasesOf(int argc, char **argv)
{
	constexpr std::string_view option = "--cases-of=";
	std::string file;
	for (int i = 1; i < argc; i++)
	{
		if (std::string_view(argv[i]).substr(0, option.size()) == option)
			file = "/" + std::string(argv[i] + option.size());
	}
	if (file.size() <= 1)
		return true;

	std::string filter = GTEST_FLAG_GET(filter);
	std::string positive = filter, negative;
	if (size_t dash = filter.find('-'); dash != std::string::npos)
	{
		positive = filter.substr(0, dash);
		negative = filter.substr(dash + 1);
	}
	std::vector<std::string> wanted = SplitPatterns(positive.empty() ? "*" : positive);
	std::vector<std::string> unwanted = SplitPatterns(negative);

	std::string kept;
	const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
	for (int s = 0; s < unit.total_test_suite_count(); s++)
	{
		const testing::TestSuite &suite = *unit.GetTestSuite(s);
		for (int t = 0; t < suite.total_test_count(); t++)
		{
			const testing::TestInfo &test = *suite.GetTestInfo(t);
			std::string_view where = test.file();
			if (where.size() < file.size() || where.substr(where.size() - file.size()) != file)
				continue;
			std::string name = std::string(suite.name()) + "." + test.name();
			if (!MatchesAny(wanted, name) || MatchesAny(unwanted, name))
				continue;
			kept += kept.empty() ? name : ":" + name;
		}
	}
	if (kept.empty())
	{
		fprintf(stderr, "no case of %s is selected\n", file.c_str() + 1);
		return false;
	}
	GTEST_FLAG_SET(filter, kept);
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	ClassReg::AddSection(ProgramClassesStart, ProgramClassesStop);
	FRecordSections<AFuncDesc>::Add(ProgramFunctionsStart, ProgramFunctionsStop);
	FRecordSections<FieldDesc>::Add(ProgramFieldsStart, ProgramFieldsStop);
	FRecordSections<FPropertyInfo>::Add(ProgramPropertiesStart, ProgramPropertiesStop);
	FRecordSections<FMapOptionRecord>::Add(ProgramMapOptionsStart, ProgramMapOptionsStop);

	DeathTestChild = IsDeathTestChild(argc, argv);
	if (!DeathTestChild)
	{
		// Static, so the folder is removed even when a test ends the
		// process through exit().
		static ProgramHome home;
		setenv("HOME", home.Path().c_str(), 1);
	}
	// Tests read back what the canvases were asked to draw.
	DCanvas::RecordDrawCalls = true;
	::testing::InitGoogleTest(&argc, argv);
	if (!KeepCasesOf(argc, argv))
		return 1;
	return RUN_ALL_TESTS();
}
