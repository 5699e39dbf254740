#include "core/args.h"

DArgs *Args;

DArgs::DArgs(int argc, char **argv)
{
	for (int i = 0; i < argc; ++i)
		Argv.push_back(FString(argv[i]));
}

const char *DArgs::GetArg(int arg) const
{
	return arg >= 0 && arg < NumArgs() ? Argv[arg].GetChars() : nullptr;
}

void DArgs::AppendArg(FString arg)
{
	Argv.push_back(arg);
}
