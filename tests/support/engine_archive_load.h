#pragma once
// Opens archives and compiles their actor classes as start-up does, keeping
// what the compiler said; the engine archive alone is what every start
// compiles before any mod.

#include <string>

#include "core/i_error.h"
#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"
#include "support/program_runner.h"
#include "support/ycc_compile_harness.h"

// Opens the files in their order and compiles them. A failed compile leaves
// its message in error; printed gets every line the compiler printed. The
// archives stay open.
inline void CompileArchives(TArray<FString> &files, std::string &error, std::string &printed)
{
	Wads.InitMultipleFiles(files);
	YCCMessageSink sink;
	try
	{
		LoadActors();
	}
	catch (const CRecoverableError &err)
	{
		error = err.GetMessage();
	}
	for (const std::string &line : sink.Lines())
		printed += line + "\n";
}

// The same with the engine archive alone.
inline void CompileEngineArchive(std::string &error, std::string &printed)
{
	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	CompileArchives(files, error, printed);
}

// The native struct registered under the name in the global namespace. A
// native struct whose name is also a built-in type's ("State") is found
// only this way.
inline PStruct *NativeStructNamed(const char *name)
{
	size_t bucket;
	PType *native = TypeTable.FindType(RUNTIME_CLASS(PNativeStruct), reinterpret_cast<uintptr_t>(Namespaces.RootNamespace),
		uintptr_t(FName(name).GetIndex()), &bucket);
	return static_cast<PStruct *>(native);
}
