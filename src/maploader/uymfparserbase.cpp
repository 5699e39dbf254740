// One UYMF assignment at a time: the key, the value with its sign, the type
// checks of the keys that read it, and the skipping of unknown keys.

#include "maploader/uymfparserbase.h"

#include <cmath>

#include "console/g_state.h"

namespace
{

// A turn in binary angle units.
constexpr double TURN = 4294967296.0;

// Degrees to a binary angle (to the nearest unit, modulo a turn) and back:
// angles read from text land on the same grid as angles from binary maps.
double NormalizeAngle(double degrees)
{
	double units = std::nearbyint(degrees * (TURN / 360.0));
	if (!std::isfinite(units))
		return 0;
	units = std::fmod(units, TURN);
	if (units < 0)
		units += TURN;
	return double(uint32_t(units)) * (360.0 / TURN);
}

} // namespace

FName UYMFParserBase::ParseKey(bool checkblock, bool *isblock)
{
	sc.MustGetString();
	FName key = sc.TokenText;
	if (checkblock && sc.CheckToken('{'))
	{
		if (isblock != nullptr)
			*isblock = true;
		return key;
	}
	if (isblock != nullptr)
		*isblock = false;

	sc.MustGetToken('=');
	sc.IntValue = 0;
	sc.FloatValue = 0;
	sc.MustGetAnyToken();
	if (sc.TokenKind == '-' || sc.TokenKind == '+')
	{
		const bool negate = sc.TokenKind == '-';
		sc.MustGetAnyToken();
		if (sc.TokenKind != TK_IntConst && sc.TokenKind != TK_FloatConst)
			sc.ScriptMessage("Numeric constant expected");
		if (negate)
		{
			// Through unsigned: the most negative integer stays itself.
			sc.IntValue = int(0u - unsigned(sc.IntValue));
			sc.FloatValue = -sc.FloatValue;
		}
	}
	if (sc.TokenKind == TK_StringConst)
		valueString = sc.TokenText;
	// The ";" replaces the value's kind, which the callers read.
	const int valuekind = sc.TokenKind;
	sc.MustGetToken(';');
	sc.TokenKind = valuekind;
	return key;
}

void UYMFParserBase::Skip()
{
	if (developer >= 2)
		sc.ScriptMessage("Ignoring unknown UYMF key \"%s\".", sc.TokenText);
	if (sc.CheckToken('{'))
	{
		int depth = 1;
		while (sc.GetToken())
		{
			if (sc.TokenKind == '{')
				depth++;
			else if (sc.TokenKind == '}' && --depth == 0)
				return;
		}
		return;
	}
	sc.MustGetToken('=');
	while (sc.GetToken() && sc.TokenKind != ';')
	{
	}
}

int UYMFParserBase::CheckInt(FName key)
{
	if (sc.TokenKind != TK_IntConst)
		sc.ScriptMessage("Integer value expected for key '%s'", key.GetChars());
	return sc.IntValue;
}

double UYMFParserBase::CheckFloat(FName key)
{
	if (sc.TokenKind != TK_IntConst && sc.TokenKind != TK_FloatConst)
		sc.ScriptMessage("Floating point value expected for key '%s'", key.GetChars());
	return sc.FloatValue;
}

double UYMFParserBase::CheckAngle(FName key)
{
	return NormalizeAngle(CheckFloat(key));
}

bool UYMFParserBase::CheckBool(FName key)
{
	if (sc.TokenKind == TK_True)
		return true;
	if (sc.TokenKind != TK_False)
		sc.ScriptMessage("Boolean value expected for key '%s'", key.GetChars());
	return false;
}

FString UYMFParserBase::CheckString(FName key)
{
	if (sc.TokenKind != TK_StringConst)
		sc.ScriptMessage("String value expected for key '%s'", key.GetChars());
	return valueString;
}
