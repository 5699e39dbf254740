#pragma once
// The class system of a case that compiles the engine archive and a script
// of its own onto the native classes. The archive's declarations give the
// native classes script fields, virtual tables and defaults, whose
// functions end with the case (its FScopedFunctions), so the class system
// is restarted both when the scope starts, for the case to compile into the
// native classes alone whatever the case before left, and when it ends, for
// no later case to find the declarations of functions that are gone. The
// compiler's error and warning counters and the cached override slots start
// and end afresh with it.
//
// A fixture holds one as a member declared before its FScopedFunctions, so
// that it is taken before SetUp and ends after TearDown and the functions.

#include <string>

#include "core/sc_man.h"
#include "objects/dobjtype.h"
#include "objects/objects_testing.h"
#include "objects/types.h"
#include "playsim/actor_virtual.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/vm.h"
#include "support/native_records.h"
#include "support/script_archive.h"
#include "support/temp_dir.h"

class FScriptedClassesScope
{
public:
	FScriptedClassesScope() { Restart(); }
	~FScriptedClassesScope()
	{
		Restart();
		PClass::bVMOperational = false;
	}
	FScriptedClassesScope(const FScriptedClassesScope &) = delete;
	FScriptedClassesScope &operator=(const FScriptedClassesScope &) = delete;

	// Compiles the engine archive and an archive of the script under name in
	// dir, then closes the archives; the new classes' override slots are
	// looked up afresh. Errors and the compiler's lines as LoadScriptArchive
	// gives them.
	static void Compile(const TempDir &dir, const char *name, const std::string &script, std::string &error,
	    std::string &printed)
	{
		LoadScriptArchive(dir, name, script, error, printed);
		Wads.DeleteAll();
		ForgetVirtualSlots();
	}

private:
	static void Restart()
	{
		if (RUNTIME_CLASS(DObject) != nullptr)
		{
			FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
			RestartClassesAndTypes();
		}
		ForgetVirtualSlots();
		FScriptPosition::ErrorCounter = 0;
		FScriptPosition::WarnCounter = 0;
	}
};
