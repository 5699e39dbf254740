// The string table's reader of LANGUAGE lumps and the "language" variable.
// The table itself is core; reading it from the game data needs the lump
// directory and the chosen game, so its loaders live here.

#include "core/stringtable.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "console/c_console.h"
#include "core/sc_man.h"
#include "gameflow/g_level.h"
#include "platform/i_language.h"
#include "resourcefiles/w_wad.h"
#include "video/gi.h"

// Reloading the table also renews the title of a level already shown under
// the old language.
CUSTOM_CVAR(String, language, "auto", CVF_ARCHIVE)
{
	SetLanguageIDs();
	GStrings.LoadStrings(false);
	if (level.MapName.IsNotEmpty())
	{
		level_info_t *info = FindLevelInfo(level.MapName, false);
		if (info != nullptr)
			level.LevelName = info->LookupLevelName();
	}
}

namespace
{

// Language ids hold up to three letters, the first in the lowest byte.
constexpr uint32_t ID_DEFAULT = 0x2A2A; // "**": the default texts
constexpr uint32_t ID_ANY = 0x2A;       // "*": texts for every language
// Family matching compares the first two letters only: the third byte is
// forced to 0xFF on both sides.
constexpr uint32_t FAMILY_MASK = 0xFF0000;

// The id of one header code; false when the text is no language code.
bool HeaderCodeId(const char *text, size_t len, uint32_t &id)
{
	if (len == 2 || len == 3)
	{
		id = 0;
		for (size_t i = 0; i < len; i++)
			id |= uint32_t(uint8_t(tolower(uint8_t(text[i])))) << (8 * i);
		return true;
	}
	if (len == 1 && text[0] == '*')
	{
		id = ID_ANY;
		return true;
	}
	if (len == 7 && strcasecmp(text, "default") == 0)
	{
		id = ID_DEFAULT;
		return true;
	}
	return false;
}

} // namespace

void FStringTable::LoadStrings(bool enuonly)
{
	FreeNonDehackedStrings();

	int lastlump = 0, lump;
	while ((lump = Wads.FindLump("LANGUAGE", &lastlump)) != -1)
	{
		if (!enuonly)
		{
			LoadLanguage(lump, ID_ANY, true, 1);
			for (int i = 0; i < 4; i++)
			{
				LoadLanguage(lump, LanguageIDs[i], true, i * 3 + 2);
				LoadLanguage(lump, LanguageIDs[i] & 0xFFFF, true, i * 3 + 3);
				LoadLanguage(lump, LanguageIDs[i], false, i * 3 + 4);
			}
		}
		LoadLanguage(lump, ID_DEFAULT, true, enuonly ? 1 : 14);
	}
}

void FStringTable::LoadLanguage(int lumpnum, uint32_t code, bool exactMatch, int passnum)
{
	static bool errordone = false;
	const uint32_t orMask = exactMatch ? 0 : FAMILY_MASK;
	code |= orMask;
	bool headerSeen = false;
	bool skip = true;

	FScanner sc(lumpnum);
	sc.SetCMode(true);
	while (sc.GetString())
	{
		if (sc.Compare("["))
		{
			// A section is read only when one of its codes is the wanted
			// language and no "~" code excludes it.
			bool negate = false;
			bool matched = false;
			bool excluded = false;
			// The first token is always a code, so that "[]" is reported
			// as the code "]".
			sc.MustGetString();
			do
			{
				if (sc.Compare("~"))
				{
					negate = true;
					sc.MustGetString();
					continue;
				}
				uint32_t id;
				if (!HeaderCodeId(sc.TokenText, size_t(sc.TokenLength), id))
				{
					sc.ScriptError("The language code must be 2 or 3 characters long.\n'%s' is %lu characters long.",
						sc.TokenText, (unsigned long)sc.TokenLength);
				}
				if ((id | orMask) == code)
				{
					if (negate)
						excluded = true;
					else
						matched = true;
				}
				negate = false;
				sc.MustGetString();
			} while (!sc.Compare("]"));
			if (negate)
				sc.ScriptError("You must specify a language after ~");
			headerSeen = true;
			skip = !matched || excluded;
			continue;
		}

		if (!headerSeen)
		{
			// Old games shipped a binary lump of this name; it is not ours.
			if (!sc.isText())
			{
				if (!errordone)
					Printf("Skipping binary 'LANGUAGE' lump.\n");
				errordone = true;
				return;
			}
			sc.ScriptError("Found a string without a language specified.");
		}

		bool skipEntry = skip;
		if (sc.Compare("$"))
		{
			sc.MustGetStringName("ifgame");
			sc.MustGetStringName("(");
			sc.MustGetString();
			// No game is chosen before the game info is read.
			const char *game = GameTypeName(gameinfo.gametype);
			if (game == nullptr || !sc.Compare(game))
				skipEntry = true;
			sc.MustGetStringName(")");
			sc.MustGetString();
		}
		FString name(sc.TokenText, size_t(sc.TokenLength));
		sc.MustGetStringName("=");
		FString text;
		sc.MustGetString();
		do
		{
			FString part(sc.TokenText, size_t(sc.TokenLength));
			size_t partlen = ProcessEscapes(part.LockBuffer());
			part.UnlockBuffer();
			text.AppendCStrPart(part.GetChars(), partlen);
			sc.MustGetString();
		} while (!sc.Compare(";"));

		if (!skipEntry)
			StoreText(name.GetChars(), text.GetChars(), text.Len(), passnum);
	}
}
