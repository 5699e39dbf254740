// Response files: "@name" on the command line stands for the arguments
// written in the file name, so that command lines longer than a shell or a
// launcher allows can still be given.

#include <cstdio>
#include <string>

#include "console/c_console.h"
#include "core/fstring.h"
#include "core/tarray.h"
#include "objects/dargs.h"
#include "platform/m_misc.h"

namespace
{

// A file naming itself would otherwise expand for ever.
constexpr int ResponseFileLimit = 100;

bool ReadWhole(FILE *file, std::string &text)
{
	char piece[4096];
	size_t got;
	while ((got = fread(piece, 1, sizeof(piece), file)) > 0)
		text.append(piece, got);
	return !ferror(file);
}

bool IsSeparator(char c)
{
	return static_cast<unsigned char>(c) <= 32;
}

// Splits the text as a command line: blanks and control characters
// separate; a quoted argument runs to the next quote, with \" standing for
// a quote; an unquoted one also ends at a quote.
TArray<FString> ParseCommandLine(const std::string &text)
{
	TArray<FString> args;
	size_t p = 0;
	const size_t end = text.size();
	while (p < end)
	{
		if (IsSeparator(text[p]))
		{
			++p;
			continue;
		}
		std::string arg;
		if (text[p] == '"')
		{
			for (++p; p < end && text[p] != '"'; ++p)
			{
				if (text[p] == '\\' && p + 1 < end && text[p + 1] == '"')
					++p;
				arg += text[p];
			}
			if (p < end)
				++p; // the closing quote
		}
		else
		{
			for (; p < end && !IsSeparator(text[p]) && text[p] != '"'; ++p)
				arg += text[p];
		}
		args.Push(FString(arg.c_str(), arg.size()));
	}
	return args;
}

// Puts the list in place of argument i.
void ReplaceArg(int i, const TArray<FString> &inserted)
{
	TArray<FString> args;
	for (int index = 0; index < i; ++index)
		args.Push(Args->GetArg(index));
	for (const FString &arg : inserted)
		args.Push(arg);
	for (int index = i + 1; index < Args->NumArgs(); ++index)
		args.Push(Args->GetArg(index));
	Args->FlushArgs();
	Args->AppendArgs(int(args.Size()), args.Data());
}

} // namespace

void M_FindResponseFile()
{
	int added_stuff = 0;

	// Every replacement, and every removal, puts a new argument at i: it is
	// looked at next, so a response file may name further ones.
	for (int i = 1; i < Args->NumArgs();)
	{
		const char *arg = Args->GetArg(i);
		if (arg[0] != '@')
		{
			++i;
			continue;
		}
		FString name = arg + 1;

		TArray<FString> fileargs;
		if (added_stuff >= ResponseFileLimit)
		{
			Printf("Ignored response file %s.\n", name.GetChars());
		}
		else if (FILE *handle = fopen(name.GetChars(), "rb"); handle == nullptr)
		{
			Printf("No such response file (%s)!\n", name.GetChars());
		}
		else
		{
			Printf("Found response file %s!\n", name.GetChars());
			std::string text;
			// An unreadable file (a folder) gives no arguments.
			if (ReadWhole(handle, text))
				fileargs = ParseCommandLine(text);
			fclose(handle);
		}

		if (fileargs.Size() == 0)
		{
			Args->RemoveArg(i);
			continue;
		}
		ReplaceArg(i, fileargs);
		if (++added_stuff == ResponseFileLimit)
			Printf("Response file limit of %d hit.\n", ResponseFileLimit);
	}

	if (added_stuff > 0)
	{
		Printf("Added %d response file%s, now have %d command-line args:\n", added_stuff,
		    added_stuff > 1 ? "s" : "", Args->NumArgs());
		for (int i = 1; i < Args->NumArgs(); ++i)
			Printf("%s\n", Args->GetArg(i));
	}
}
