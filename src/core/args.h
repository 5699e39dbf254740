#pragma once
// The program's command-line argument list.

#include <vector>

#include "core/fstring.h"

class DArgs
{
public:
	DArgs() = default;
	DArgs(int argc, char **argv);

	int NumArgs() const { return int(Argv.size()); }
	// Null beyond the end.
	const char *GetArg(int arg) const;
	void AppendArg(FString arg);

private:
	std::vector<FString> Argv;
};

extern DArgs *Args;
