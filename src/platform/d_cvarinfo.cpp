// A declaration reads: { attribute } type name [ "=" default ] ";"

#include "platform/d_cvarinfo.h"

#include <strings.h>

#include <cstring>

#include "console/c_cvars.h"
#include "console/gameconfigfile.h"
#include "core/foundationimports.h"
#include "core/sc_man.h"
#include "platform/m_config.h"
#include "resourcefiles/w_wad.h"

namespace
{

struct FCVarAttribute
{
	const char *Name;
	uint32_t Set;
	uint32_t Clear;
};

const FCVarAttribute CVarAttributes[] = {
	{"server", CVF_SERVERINFO, 0},
	{"user", CVF_USERINFO, 0},
	{"noarchive", 0, CVF_ARCHIVE},
	{"cheat", CVF_CHEAT, 0},
	{"latch", CVF_LATCH, 0},
};

struct FCVarTypeToken
{
	int Token;
	ECVarType Type;
};

const FCVarTypeToken CVarTypes[] = {
	{TK_Bool, CVT_Bool},
	{TK_Int, CVT_Int},
	{TK_Float, CVT_Float},
	{TK_String, CVT_String},
	{TK_Color, CVT_Color},
};

// Reads attributes up to the first token that is not an identifier and
// returns the flags they give.
uint32_t ParseAttributes(FScanner &sc)
{
	uint32_t flags = CVF_MODDEFINED | CVF_ARCHIVE;
	while (sc.TokenKind == TK_Identifier)
	{
		const FCVarAttribute *found = nullptr;
		for (const FCVarAttribute &attribute : CVarAttributes)
		{
			if (strcasecmp(sc.TokenText, attribute.Name) == 0)
				found = &attribute;
		}
		if (found == nullptr)
			sc.ScriptError("Unknown cvar attribute '%s'", sc.TokenText);
		flags = (flags | found->Set) & ~found->Clear;
		sc.MustGetAnyToken();
	}
	if (((flags & CVF_SERVERINFO) != 0) == ((flags & CVF_USERINFO) != 0))
		sc.ScriptError("One of 'server' or 'user' must be specified");
	return flags;
}

ECVarType ParseType(FScanner &sc)
{
	for (const FCVarTypeToken &type : CVarTypes)
	{
		if (sc.TokenKind == type.Token)
			return type.Type;
	}
	sc.ScriptError("Bad cvar type '%s'", sc.TokenText);
}

// The text of the default as written: the variable's own text conversion
// reads numbers as the scanner does, and a reprinted float would lose its
// small and its later digits.
FString ParseDefault(FScanner &sc, ECVarType type)
{
	FString value;
	switch (type)
	{
	case CVT_Bool:
		if (!sc.CheckToken(TK_True) && !sc.CheckToken(TK_False))
			sc.ScriptError("Expected true or false");
		value = sc.TokenText;
		break;
	case CVT_Int:
		sc.MustGetNumber();
		// The scanner's name for the largest int is no number to the variable.
		if (strcmp(sc.TokenText, "MAXINT") == 0)
			value.Format("%d", sc.IntValue);
		else
			value = sc.TokenText;
		break;
	case CVT_Float:
		sc.MustGetFloat();
		value = sc.TokenText;
		break;
	default:
		sc.MustGetString();
		value = sc.TokenText;
		break;
	}
	return value;
}

// Returns whether a variable was created; false at the end of the lump.
bool ParseDeclaration(FScanner &sc)
{
	if (!sc.GetToken())
		return false;
	uint32_t flags = ParseAttributes(sc);
	ECVarType type = ParseType(sc);

	sc.MustGetToken(TK_Identifier);
	FString name = sc.TokenText;
	if (FindCVar(name.GetChars()) != nullptr)
		sc.ScriptError("cvar '%s' already exists", name.GetChars());

	bool hasDefault = sc.CheckToken('=');
	FString defaultText;
	if (hasDefault)
		defaultText = ParseDefault(sc, type);

	FBaseCVar *cvar = C_CreateCVar(name.GetChars(), type, flags);
	if (hasDefault)
	{
		UCVarValue value;
		value.AsText = defaultText.GetChars();
		cvar->SetGenericRepDefault(value, CVT_String);
	}
	sc.MustGetToken(';');
	return true;
}

} // namespace

void ParseCVarInfo()
{
	bool created = false;
	int lastlump = 0;
	int lump;
	while ((lump = Wads.FindLump("CVARINFO", &lastlump)) != -1)
	{
		FScanner sc(lump);
		sc.SetCMode(true);
		while (ParseDeclaration(sc))
			created = true;
	}
	if (created && GameConfig != nullptr)
		GameConfig->DoModSetup(FoundationImports.GameInfo.ConfigName->GetChars());
}
