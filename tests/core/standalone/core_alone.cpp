// A program of core's objects alone, and nothing of any later folder: if core
// called up into another subsystem it would not link. It also checks that
// core's own defaults stand in for what later folders fill at start-up.

#include <cstdio>
#include <cstring>

#include "core/fstring.h"
#include "core/i_error.h"
#include "core/printhook.h"

int main()
{
	FString text;
	text.Format("%d %s", 42, "core");
	if (strcmp(text.GetChars(), "42 core") != 0)
	{
		fprintf(stderr, "formatting gave \"%s\"\n", text.GetChars());
		return 1;
	}

	// With no console, core's messages still reach standard output.
	if (CorePrintf("core stands alone\n") <= 0)
	{
		fprintf(stderr, "the default print hook printed nothing\n");
		return 1;
	}

	try
	{
		I_Error("recoverable %d", 7);
	}
	catch (const CRecoverableError &error)
	{
		if (strcmp(error.GetMessage(), "recoverable 7") != 0)
		{
			fprintf(stderr, "the error carried \"%s\"\n", error.GetMessage());
			return 1;
		}
		return 0;
	}
	fprintf(stderr, "I_Error returned\n");
	return 1;
}
