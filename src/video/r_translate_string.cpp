// Translation strings: "start:end=" followed by one of the five forms.

#include <cstring>

#include "console/c_console.h"
#include "core/i_error.h"
#include "core/sc_man.h"
#include "video/r_translate.h"

namespace
{

int GetIndex(FScanner &sc)
{
	sc.MustGetToken(TK_IntConst);
	// The unsigned cast rejects negatives as well as values above 255.
	if (unsigned(sc.IntValue) > 255)
		sc.ScriptError("Palette index out of range");
	return sc.IntValue;
}

// "[r,g,b]" of integers.
void GetColor(FScanner &sc, int rgb[3])
{
	// Commas separate the three values, with none before the first.
	sc.MustGetToken('[');
	for (int k = 0; k < 3; k++)
	{
		if (k > 0)
			sc.MustGetToken(',');
		sc.MustGetToken(TK_IntConst);
		rgb[k] = sc.IntValue;
	}
	sc.MustGetToken(']');
}

// "[r,g,b]" of integers or floating-point numbers.
void GetFactors(FScanner &sc, double rgb[3])
{
	sc.MustGetToken('[');
	for (int k = 0; k < 3; k++)
	{
		if (k > 0)
			sc.MustGetToken(',');
		// Either number kind is taken, so [0.5,1,1] and [1,1,1] both parse.
		sc.MustGetAnyToken();
		if (sc.TokenKind != TK_IntConst)
			sc.TokenMustBe(TK_FloatConst);
		rgb[k] = sc.TokenKind == TK_IntConst ? double(sc.IntValue) : sc.FloatValue;
	}
	sc.MustGetToken(']');
}

} // namespace

bool FRemapTable::AddToTranslation(const char *range)
{
	try
	{
		FScanner sc;
		sc.OpenMem("translation", range, strlen(range));
		sc.SetCMode(true);

		const int start = GetIndex(sc);
		sc.MustGetToken(':');
		const int end = GetIndex(sc);
		sc.MustGetToken('=');
		// The mark after '=' picks the form: % desaturation, # colourisation, @ tint with a
		// per-cent amount before the colour, then a bracket for a colour range, and otherwise two
		// palette indices.
		if (sc.CheckToken('%'))
		{
			double from[3], to[3];
			GetFactors(sc, from);
			sc.MustGetToken(':');
			GetFactors(sc, to);
			return AddDesaturation(start, end, from[0], from[1], from[2], to[0], to[1], to[2]);
		}
		if (sc.CheckToken('#'))
		{
			int rgb[3];
			GetColor(sc, rgb);
			return AddColourisation(start, end, rgb[0], rgb[1], rgb[2]);
		}
		if (sc.CheckToken('@'))
		{
			sc.MustGetToken(TK_IntConst);
			const int amount = sc.IntValue;
			int rgb[3];
			GetColor(sc, rgb);
			return AddTint(start, end, rgb[0], rgb[1], rgb[2], amount);
		}
		// Peeks one token and puts it back, so GetColor reads the bracket itself.
		sc.MustGetAnyToken();
		sc.UnGet();
		if (sc.TokenKind == '[')
		{
			int from[3], to[3];
			GetColor(sc, from);
			sc.MustGetToken(':');
			GetColor(sc, to);
			return AddColorRange(start, end, from[0], from[1], from[2], to[0], to[1], to[2]);
		}
		sc.MustGetToken(TK_IntConst);
		const int pal1 = sc.IntValue;
		sc.MustGetToken(':');
		sc.MustGetToken(TK_IntConst);
		return AddIndexRange(start, end, pal1, sc.IntValue);
	}
	catch (const CRecoverableError &err)
	{
		// Parse errors raised as CRecoverableError end here as a message naming the string, and
		// false.
		Printf("Error in translation '%s':\n%s\n", range, err.GetMessage());
		return false;
	}
}
