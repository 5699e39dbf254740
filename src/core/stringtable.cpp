// The localised string table and the LANGUAGE lump reader.

#include "core/stringtable.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "console/c_console.h"
#include "core/m_alloc.h"
#include "core/sc_man.h"
#include "core/superfasthash.h"
#include "gameflow/g_level.h"
#include "gameflow/gi.h"
#include "platform/i_language.h"
#include "resourcefiles/w_wad.h"

FStringTable GStrings;
uint32_t LanguageIDs[4];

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

// The current game's name for "$ifgame", or null before a game is chosen.
const char *GameTypeName()
{
	int type = gameinfo.gametype;
	if (type < 0 || size_t(type) >= sizeof(GameNames) / sizeof(GameNames[0]))
		return nullptr;
	return GameNames[type];
}

} // namespace

FStringTable::FStringTable()
{
	for (StringEntry *&head : Buckets)
		head = nullptr;
}

FStringTable::~FStringTable()
{
	FreeData();
}

void FStringTable::FreeData()
{
	for (StringEntry *&head : Buckets)
	{
		while (head != nullptr)
		{
			StringEntry *next = head->Next;
			M_Free(head);
			head = next;
		}
	}
}

void FStringTable::FreeNonDehackedStrings()
{
	for (StringEntry *&head : Buckets)
	{
		StringEntry **link = &head;
		while (*link != nullptr)
		{
			StringEntry *entry = *link;
			if (entry->Pass != 0)
			{
				*link = entry->Next;
				M_Free(entry);
			}
			else
			{
				link = &entry->Next;
			}
		}
	}
}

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
			const char *game = GameTypeName();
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

size_t FStringTable::ProcessEscapes(char *text)
{
	char *out = text;
	const char *in = text;
	char c;
	while ((c = *in++) != '\0')
	{
		if (c == '\\')
		{
			c = *in++;
			if (c == 'n')
				c = '\n';
			else if (c == 'c')
				c = '\034';
			else if (c == 'r')
				c = '\r';
			else if (c == 't')
				c = '\t';
			else if (c == '\n')
				continue;
			else if (c == '\0')
				break;
		}
		*out++ = c;
	}
	*out = '\0';
	return size_t(out - text);
}

FStringTable::StringEntry *const *FStringTable::Chain(const char *name) const
{
	return &Buckets[MakeKey(name) & (HASH_SIZE - 1)];
}

void FStringTable::FindString(const char *name, StringEntry **&link, StringEntry *&entry)
{
	link = const_cast<StringEntry **>(Chain(name));
	while ((entry = *link) != nullptr)
	{
		int cmp = strcasecmp(entry->Key, name);
		if (cmp == 0)
			return;
		if (cmp > 0)
			break;
		link = &entry->Next;
	}
	entry = nullptr;
}

const char *FStringTable::operator[](const char *name) const
{
	if (name == nullptr)
		return nullptr;
	for (const StringEntry *entry = *Chain(name); entry != nullptr; entry = entry->Next)
	{
		int cmp = strcasecmp(entry->Key, name);
		if (cmp == 0)
			return entry->EntryText;
		if (cmp > 0)
			break;
	}
	return nullptr;
}

const char *FStringTable::operator()(const char *name) const
{
	const char *text = (*this)[name];
	return text != nullptr ? text : name;
}

const char *FStringTable::MatchString(const char *text) const
{
	for (const StringEntry *head : Buckets)
	{
		for (const StringEntry *entry = head; entry != nullptr; entry = entry->Next)
		{
			if (strcmp(entry->EntryText, text) == 0)
				return entry->Key;
		}
	}
	return nullptr;
}

void FStringTable::SetString(const char *name, const char *text)
{
	StringEntry **link, *entry;
	FindString(name, link, entry);
	StringEntry *fresh = NewEntry(name, text, strlen(text), 0);
	if (entry != nullptr)
	{
		fresh->Next = entry->Next;
		M_Free(entry);
	}
	else
	{
		fresh->Next = *link;
	}
	*link = fresh;
}

void FStringTable::StoreText(const char *name, const char *text, size_t textlen, int passnum)
{
	StringEntry **link, *entry;
	FindString(name, link, entry);
	if (entry != nullptr && entry->Pass < passnum)
		return;
	StringEntry *fresh = NewEntry(name, text, textlen, passnum);
	if (entry != nullptr)
	{
		fresh->Next = entry->Next;
		M_Free(entry);
	}
	else
	{
		fresh->Next = *link;
	}
	*link = fresh;
}

FStringTable::StringEntry *FStringTable::NewEntry(const char *name, const char *text, size_t textlen, int passnum)
{
	size_t namelen = strlen(name);
	auto *entry = static_cast<StringEntry *>(M_Malloc(sizeof(StringEntry) + textlen + 1 + namelen + 1));
	entry->Next = nullptr;
	memcpy(entry->EntryText, text, textlen);
	entry->EntryText[textlen] = '\0';
	entry->Key = entry->EntryText + textlen + 1;
	memcpy(entry->Key, name, namelen + 1);
	entry->Pass = uint8_t(passnum);
	return entry;
}
