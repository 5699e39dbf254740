#pragma once
// Compiles the actor classes of the engine archive and of one more archive
// (a mod's YSCRIPT and DECORATE lumps), as start-up does, keeping what the
// compiler said.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/archive_builder.h"
#include "support/engine_archive_load.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"

// Writes the wad as the archive name in dir, opens it after the engine
// archive and compiles both. A failed compile leaves its message in error;
// printed gets every line the compiler printed. The archives stay open.
inline void LoadModArchive(const TempDir &dir, const char *name, const Bytes &wad, std::string &error,
    std::string &printed)
{
	FILE *file = fopen(dir.File(name).c_str(), "wb");
	ASSERT_NE(file, nullptr);
	fwrite(wad.data(), 1, wad.size(), file);
	fclose(file);

	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	files.Push(FString(dir.File(name).c_str()));
	CompileArchives(files, error, printed);
	PClass::bVMOperational = true;
}

// The same with an archive of one YSCRIPT lump holding the script.
inline void LoadScriptArchive(const TempDir &dir, const char *name, const std::string &script, std::string &error,
    std::string &printed)
{
	LoadModArchive(dir, name, WadBuilder().Lump("YSCRIPT", TextBytes(script)).Build(), error, printed);
}
