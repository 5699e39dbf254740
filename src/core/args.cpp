// The command-line argument list.

#include "core/args.h"

#include <strings.h>

#include <cstring>

FArgs::FArgs(int argc, char **argv)
{
	SetArgs(argc, argv);
}

FArgs::FArgs(int argc, const FString *argv)
{
	AppendArgs(argc, argv);
}

FArgs &FArgs::operator=(const FArgs &other)
{
	// Self-assignment is skipped.
	if (&other != this)
		Argv = other.Argv;
	return *this;
}

bool FArgs::IsValue(const FString &arg)
{
	return arg[0] != '-' && arg[0] != '+';
}

void FArgs::SetArgs(int argc, char **argv)
{
	Argv.Clear();
	for (int i = 0; i < argc; ++i)
		Argv.Push(FString(argv[i]));
}

void FArgs::FlushArgs()
{
	Argv.Clear();
}

int FArgs::CheckParm(const char *check, int start) const
{
	for (unsigned i = unsigned(start < 0 ? 0 : start); i < Argv.Size(); ++i)
	{
		if (strcasecmp(check, Argv[i].GetChars()) == 0)
			return int(i);
	}
	// 0 also means absent, because index 0 holds the program name.
	return 0;
}

int FArgs::CheckParmList(const char *check, FString **strings, int start) const
{
	unsigned parmat = unsigned(CheckParm(check, start));
	if (parmat == 0)
	{
		if (strings != nullptr)
			*strings = nullptr;
		return 0;
	}
	// parmat moves to the first value. For "prog -file a b -x", CheckParm gives 1, the values
	// start at 2, i stops at 4, and the count is 2.
	unsigned i = ++parmat;
	while (i < Argv.Size() && IsValue(Argv[i]))
		++i;
	if (strings != nullptr)
		*strings = Argv.Data() + parmat;
	return int(i - parmat);
}

const char *FArgs::CheckValue(const char *check) const
{
	int i = CheckParm(check);
	// Requiring i < NumArgs() - 1 guarantees that an argument follows the option.
	if (i > 0 && i < NumArgs() - 1 && IsValue(Argv[i + 1]))
		return Argv[i + 1].GetChars();
	return nullptr;
}

FString FArgs::TakeValue(const char *check)
{
	int i = CheckParm(check);
	FString out;
	if (i > 0)
	{
		if (i < NumArgs() - 1 && IsValue(Argv[i + 1]))
		{
			out = Argv[i + 1];
			// Deletes the option and its value in one step.
			Argv.Delete(i, 2);
		}
		else
		{
			Argv.Delete(i);
		}
	}
	return out;
}

void FArgs::RemoveArgs(const char *check)
{
	int i = CheckParm(check);
	if (i > 0)
	{
		Argv.Delete(i);
		// Each deletion shifts the next argument into slot i, so i stays put until a non-value
		// appears.
		while (i < NumArgs() && IsValue(Argv[i]))
			Argv.Delete(i);
	}
}

const char *FArgs::GetArg(int arg) const
{
	return arg >= 0 && arg < NumArgs() ? Argv[arg].GetChars() : nullptr;
}

FString *FArgs::GetArgList(int arg) const
{
	return arg >= 0 && arg < NumArgs() ? &Argv[arg] : nullptr;
}

void FArgs::AppendArg(FString arg)
{
	Argv.Push(arg);
}

void FArgs::AppendArgs(int argc, const FString *argv)
{
	if (argv == nullptr || argc <= 0)
		return;
	// The strings may be this list's own (a GatherFiles of itself): take
	// copies before the array can move.
	TArray<FString> copies;
	for (int i = 0; i < argc; ++i)
		copies.Push(argv[i]);
	for (const FString &arg : copies)
		Argv.Push(arg);
}

void FArgs::RemoveArg(int argindex)
{
	if (argindex >= 0 && argindex < NumArgs())
		Argv.Delete(argindex);
}

void FArgs::CollectFiles(const char *param, const char *extension)
{
	TArray<FString> work;
	size_t extlen = extension == nullptr ? 0 : strlen(extension);

	// Loose arguments before the first option or command.
	unsigned i = 1;
	// Starts at 1 to skip the program name, and i only advances past arguments that are kept.
	while (i < Argv.Size() && IsValue(Argv[i]))
	{
		bool useit = true;
		if (extlen > 0)
		{
			size_t len = Argv[i].Len();
			// A case-insensitive suffix test, so "MAP.WAD" matches ".wad".
			useit = len >= extlen && strcasecmp(Argv[i].GetChars() + len - extlen, extension) == 0;
		}
		if (useit)
		{
			work.Push(Argv[i]);
			Argv.Delete(i);
		}
		else
		{
			i++;
		}
	}

	// The values of every occurrence of the parameter.
	while ((i = unsigned(CheckParm(param, int(i)))) > 0)
	{
		Argv.Delete(i);
		while (i < Argv.Size() && IsValue(Argv[i]))
		{
			work.Push(Argv[i]);
			Argv.Delete(i);
		}
	}

	if (work.Size() > 0)
	{
		// The gathered files go to the end as a single occurrence of param followed by its values.
		Argv.Push(FString(param));
		AppendArgs(int(work.Size()), work.Data());
	}
}
