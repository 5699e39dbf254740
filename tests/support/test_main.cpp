// The entry point of every test program. Each program gets a home folder of
// its own, so that whatever the engine writes under HOME (configuration,
// saves, logs) can never meet another test running at the same time, nor the
// user's own files.

#include <cstdlib>

#include <gtest/gtest.h>

#include "objects/dobject.h"
#include "support/temp_dir.h"

// The native classes a test program defines itself sit in the program's own
// record section, apart from the engine library's. An empty slot (walkers
// skip them) gives every program such a section, so its bounds always exist.
__attribute__((section("creg"), used)) ClassReg *const NoProgramClass = nullptr;
extern ClassReg *const ProgramClassesStart[] __asm__("__start_creg") __attribute__((visibility("hidden")));
extern ClassReg *const ProgramClassesStop[] __asm__("__stop_creg") __attribute__((visibility("hidden")));

int main(int argc, char **argv)
{
	ClassReg::AddSection(ProgramClassesStart, ProgramClassesStop);

	// Static, so the folder is removed even when a test ends the process
	// through exit().
	static TempDir home;
	setenv("HOME", home.Path().c_str(), 1);
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
