// The entry point of every test program. Each program gets a home folder of
// its own, so that whatever the engine writes under HOME (configuration,
// saves, logs) can never meet another test running at the same time, nor the
// user's own files.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "gameflow/g_mapinfo.h"
#include "objects/dobject.h"
#include "program/d_interfaces.h"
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
	// A case that starts the sound back end opens SDL's silent device, never
	// the machine's sound card (whose library may talk on stderr); cases that
	// need another driver set their own.
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	// As the program's entry does, before any case calls up across a layer.
	D_FillInterfaces();
	// Tests read back what the canvases were asked to draw.
	DCanvas::RecordDrawCalls = true;
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
