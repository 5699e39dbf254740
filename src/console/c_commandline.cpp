// Splitting one command into its arguments.

#include <cassert>
#include <cstring>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"

namespace
{

// In console text every byte that is at most 32 as a signed byte separates
// words: control characters, the space and all of 0x80 to 0xFF.
inline bool IsCommandLineBlank(char c)
{
	return static_cast<signed char>(c) <= 32;
}

// Walks the tokens once. With out null it only counts; otherwise it writes
// each argument with its NUL at out and its start into argv. Returns the
// number of characters, NULs included.
int ParseCommandLine(const char *args, int *argc, char **argv, char *out, bool no_escapes)
{
	int count = 0;
	int chars = 0;
	auto emit = [&](char c) {
		if (out != nullptr)
			out[chars] = c;
		chars++;
	};

	for (;;)
	{
		while (*args != '\0' && IsCommandLineBlank(*args))
			args++;
		if (*args == '\0')
			break;

		if (argv != nullptr)
			argv[count] = out + chars;

		if (*args == '"')
		{
			// Quoted: to the next quote, which also ends the token.
			args++;
			while (*args != '\0' && *args != '"')
			{
				char c = *args;
				if (!no_escapes && c == '\\' && (args[1] == '"' || args[1] == '\\' || args[1] == 'c'))
				{
					args++;
					c = *args == 'c' ? '\x1c' : *args;
				}
				emit(c);
				args++;
			}
			if (*args == '"')
				args++;
		}
		else
		{
			const char *start = args;
			while (*args != '\0' && !IsCommandLineBlank(*args) && *args != '"')
				args++;
			int len = int(args - start);

			FBaseCVar *var = nullptr;
			if (*start == '$')
				var = FindCVarSub(start + 1, len - 1);
			if (var != nullptr)
			{
				// The value is one argument, spaces and all.
				for (const char *value = var->GetGenericRep(CVT_String).AsText; *value != '\0'; value++)
					emit(*value);
			}
			else
			{
				for (int i = 0; i < len; i++)
					emit(start[i]);
			}
		}
		emit('\0');
		count++;
	}
	*argc = count;
	return chars;
}

} // namespace

FCommandLine::FCommandLine(const char *commandline, bool no_escapes)
    : SourceText(commandline), NoEscapes(no_escapes)
{
}

FCommandLine::~FCommandLine()
{
	delete[] ArgVector;
}

// Two walks over the text: the first counts arguments and characters, the
// second splits into one block of that size. Nothing runs between them, so a
// "$variable" substitutes the same value both times and the second walk fits
// the block exactly.
void FCommandLine::Parse()
{
	CharCount = ParseCommandLine(SourceText, &ArgCount, nullptr, nullptr, NoEscapes);
	size_t slots = size_t(ArgCount) + (size_t(CharCount) + sizeof(char *) - 1) / sizeof(char *);
	ArgVector = new char *[slots];
	char *chars = reinterpret_cast<char *>(ArgVector + ArgCount);
	int count;
	[[maybe_unused]] int written = ParseCommandLine(SourceText, &count, ArgVector, chars, NoEscapes);
	assert(count == ArgCount && written == CharCount);
}

int FCommandLine::argc()
{
	if (ArgVector == nullptr)
		Parse();
	return ArgCount;
}

char *FCommandLine::operator[](int i)
{
	if (ArgVector == nullptr)
		Parse();
	return ArgVector[i];
}

void FCommandLine::Shift()
{
	if (ArgVector == nullptr)
		Parse();
	if (ArgCount > 1)
		memmove(ArgVector, ArgVector + 1, (ArgCount - 1) * sizeof(char *));
}
