// The test build loads the engine as one shared library; whatever registers
// itself from a global constructor or a linker section in any subsystem must
// still be there when a program that names none of it starts.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "objects/dobject.h"
#include "scripting/vm/vm.h"

namespace
{

bool HasCommand(const char *name)
{
	return FindNameInHashTable(Commands, name, strlen(name)) != nullptr;
}

bool HasClassRecord(const char *name)
{
	bool found = false;
	ClassReg::ForEach([&](ClassReg *reg) { found |= strcmp(reg->RegName, name) == 0; });
	return found;
}

bool HasNativeRecord(const char *cls, const char *func)
{
	for (const AFuncDesc *const *reg = ARegHead; reg < ARegTail; ++reg)
	{
		if (*reg != nullptr && strcmp((*reg)->ClassName, cls) == 0 && strcmp((*reg)->FuncName, func) == 0)
			return true;
	}
	return false;
}

TEST(EngineLibrary, ConsoleVariablesOfEverySubsystemAreRegistered)
{
	for (const char *name : {"lookspring", "queryiwad", "dmflags2", "uiscale", "deathmatch", "show_messages"})
		EXPECT_NE(FindCVar(name), nullptr) << name;
}

TEST(EngineLibrary, ConsoleCommandsOfEverySubsystemAreRegistered)
{
	for (const char *name : {"alias", "md5sum", "rngseed", "dumpclasses", "writeini", "menu_main"})
		EXPECT_TRUE(HasCommand(name)) << name;
}

TEST(EngineLibrary, NativeClassRecordsOfEverySubsystemArePresent)
{
	for (const char *name : {"DObject", "DCanvas", "DStaticEventHandler", "AActor", "DSectorEffect", "ABasicArmor",
	         "DInterpolation", "DBaseStatusBar", "DMenu", "DIntermissionController", "DSeqNode", "DACSThinker"})
		EXPECT_TRUE(HasClassRecord(name)) << name;
}

TEST(EngineLibrary, NativeFunctionRecordsOfEverySubsystemArePresent)
{
	EXPECT_TRUE(HasNativeRecord("DObject", "MSTime"));
	EXPECT_TRUE(HasNativeRecord("_Console", "HideConsole"));
	EXPECT_TRUE(HasNativeRecord("DOptionMenuItemCommand", "DoCommand"));
	EXPECT_FALSE(HasNativeRecord("DObject", "NoSuchNative"));
}

} // namespace
