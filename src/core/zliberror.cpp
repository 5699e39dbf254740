// The text of a zlib result code.

#include "core/zliberror.h"

#include "core/fstring.h"

FString M_ZLibError(int zerr)
{
	if (zerr >= 0)
	{
		return "OK";
	}
	// Codes below -6 come back as their number: -7 gives "-7".
	if (zerr < -6)
	{
		FString out;
		out.Format("%d", zerr);
		return out;
	}
	static const char *const errs[6] = {
		"Errno",
		"Stream Error",
		"Data Error",
		"Memory Error",
		"Buffer Error",
		"Version Error",
	};
	// Code -1 maps to index 0, so -6 reaches index 5, the last entry.
	return errs[-zerr - 1];
}
