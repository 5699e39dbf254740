#pragma once
// Exec files (text files of console commands, one per line) and the
// "+command" arguments of the command line. At start-up both are collected
// into one exec list, whose commands run once the game data is loaded and
// whose "pullin" lines name extra game-data files to load.

#include "core/fstring.h"
#include "core/tarray.h"

class FCommandLine;

// Exec files that reach further exec files through "exec" lines are read
// this many levels deep at most, so that a file that execs itself ends.
constexpr int MAX_EXEC_NESTING = 16;

struct FExecList
{
	TArray<FString> CommandTexts;
	TArray<FString> PullinNames;

	// Files one line: "pullin" lines (only with a file path) give pullin
	// names, "exec" lines are read at once into this list, anything else is
	// a command.
	void AddCommand(const char *cmd, const char *file = nullptr);
	void ExecCommands() const;
	// Adds every pullin name to the file list, each looked up first.
	void AddPullins(TArray<FString> &wads) const;
};

// Reads an exec file into the list, which is made when it is null and the
// file gives a line; returns the list.
FExecList *C_ParseExecFile(const char *file, FExecList *exec);
// Parses an exec file and runs it at once; whether it gave a list.
bool C_ExecFile(const char *file);
// Adds the "+command" arguments of Args; returns the list (made when needed).
FExecList *C_ParseCmdLineParams(FExecList *exec);
void C_SearchForPullins(FExecList *exec, const char *file, FCommandLine &args);
// Joins command-line arguments back into one command text.
FString BuildString(int argc, const FString *argv);
