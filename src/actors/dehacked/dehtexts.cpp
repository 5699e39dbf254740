// The sections that change settings and texts: Misc, Text, [STRINGS],
// [PARS] and [MUSIC].

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "actors/dehacked/dehpatch.h"
#include "actors/dehacked/dehpickups.h"
#include "actors/dehacked/dehsupp.h"
#include "actors/d_dehacked.h"
#include "actors/info.h"
#include "actors/sprites.h"
#include "console/c_console.h"
#include "core/cmdlib.h"
#include "core/numconv.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "playsim/actor.h"

namespace
{

// Pairs a Misc key with a member of DehInfo, so MiscKey can store the value through deh.*Field.
struct FMiscNumber
{
	const char *Key;
	int DehInfo::*Field;
};

const FMiscNumber MiscNumbers[] = {
	{"Initial Health", &DehInfo::StartHealth},
	{"Initial Bullets", &DehInfo::StartBullets},
	{"Max Health", &DehInfo::MaxHealth},
	{"Max Armor", &DehInfo::MaxArmor},
	{"Green Armor Class", &DehInfo::GreenAC},
	{"Blue Armor Class", &DehInfo::BlueAC},
	{"Max Soulsphere", &DehInfo::MaxSoulsphere},
	{"Soulsphere Health", &DehInfo::SoulsphereHealth},
	{"Megasphere Health", &DehInfo::MegasphereHealth},
	{"God Mode Health", &DehInfo::GodHealth},
	{"DWIX Armor", &DehInfo::CheatArmor},
	{"DWIX Armor Class", &DehInfo::CheatArmorClass},
	{"SUMVO Armor", &DehInfo::FullCheatArmor},
	{"SUMVO Armor Class", &DehInfo::FullCheatArmorClass},
	{"No Autofreeze", &DehInfo::NoAutofreeze},
	{"BFG Cells/Shot", &DehInfo::BFGCells},
};

struct FPowerColor
{
	const char *Power;
	const char *Class;
};

// The key's text after "Powerup Color " selects the class whose BlendColor is set.
const FPowerColor PowerColors[] = {
	{"Invulnerability", "PowerInvulnerable"},
	{"Berserk", "PowerStrength"},
	{"Invisibility", "PowerInvisibility"},
	{"Radiation Suit", "PowerIronFeet"},
	{"Infrared", "PowerLightAmp"},
	{"Tome of Power", "PowerWeaponLevel2"},
	{"Wings of Wrath", "PowerSpeed"},
	{"Speed", "PowerMinotaur"},
};

// The defaults of an actor class of that name; null when the loaded game
// has none.
AActor *ActorDefaults(const char *name)
{
	// dyn_cast gives null when the name is not an actor class, and then no defaults are returned.
	auto *cls = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass(name)));
	return cls != nullptr ? reinterpret_cast<AActor *>(cls->DefaultInstance) : nullptr;
}

// Returns null both when the class is missing and when its defaults are not inventory.
AInventory *ItemDefaults(const char *name)
{
	AActor *defaults = ActorDefaults(name);
	return defaults != nullptr && defaults->IsKindOf(RUNTIME_CLASS(AInventory)) ? static_cast<AInventory *>(defaults)
	                                                                              : nullptr;
}

// Clamps to 0..255: -5 gives 0, 300 gives 255, and 128 stays 128.
int ColorByte(int value)
{
	return value <= 0 ? 0 : value > 254 ? 255 : value;
}

// When several entries match, the loop keeps the last one. The value needs four fields: red,
// green, blue and alpha. An alpha of 0 or less stores color 0, an alpha of 1 or more stores 255,
// and anything between is truncated from alpha * 255. For example, "255 0 0 0.5" gives 0x7FFF0000.
void PowerupColor(const char *power)
{
	const FPowerColor *entry = nullptr;
	for (const FPowerColor &candidate : PowerColors)
	{
		if (strcasecmp(power, candidate.Power) == 0)
			entry = &candidate;
	}
	if (entry == nullptr)
	{
		Printf("Unknown miscellaneous info %s.\n", LineKey);
		return;
	}
	int r, g, b;
	float alpha;
	if (sscanf(LineValue, "%d %d %d %f", &r, &g, &b, &alpha) != 4)
	{
		Printf("Bad powerup color description \"%s\" for %s\n", LineValue, LineKey);
		return;
	}
	AActor *defaults = ActorDefaults(entry->Class);
	if (defaults == nullptr)
		return;
	uint32_t color = 0;
	if (alpha > 0)
	{
		uint32_t alphabyte = alpha >= 1 ? 255 : uint32_t(TruncToInt32(alpha * 255.));
		color = alphabyte << 24 | uint32_t(ColorByte(r)) << 16 | uint32_t(ColorByte(g)) << 8 | uint32_t(ColorByte(b));
	}
	*static_cast<uint32_t *>(defaults->ScriptVar("BlendColor", TypeColor)) = color;
}

// Returns false only for keys it does not know, so the caller reports them. An unknown style name
// is ignored silently but still counts as known.
bool MiscKey()
{
	for (const FMiscNumber &number : MiscNumbers)
	{
		if (strcasecmp(LineKey, number.Key) == 0)
		{
			deh.*number.Field = DehStrtol(LineValue);
			return true;
		}
	}
	if (strcasecmp(LineKey, "Rocket Explosion Style") == 0)
	{
		StripTrailingBlanks(LineValue);
		int style = FindStyle(LineValue);
		if (style >= 0)
			deh.ExplosionStyle = uint8_t(style);
	}
	else if (strcasecmp(LineKey, "Rocket Explosion Alpha") == 0)
		deh.ExplosionAlpha = strtod(LineValue, nullptr);
	else if (strcasecmp(LineKey, "Monsters Infight") == 0)
		infighting = DehStrtol(LineValue);
	else if (strcasecmp(LineKey, "Monsters Ignore Each Other") == 0)
		infighting = DehStrtol(LineValue) != 0 ? -1 : 0;
	else if (strncasecmp(LineKey, "Powerup Color ", 14) == 0)
		PowerupColor(LineKey + 14);
	else
		return false;
	return true;
}

// SaveAmount is 100 per armor class. Class 1 absorbs 33.335 percent and any other class 50, so
// class 2 gives 200 points at 50.
void SetArmor(const char *name, int armorclass)
{
	if (AActor *armor = ActorDefaults(name))
	{
		*static_cast<int *>(armor->ScriptVar("SaveAmount", TypeSInt32)) = 100 * armorclass;
		*static_cast<double *>(armor->ScriptVar("SavePercent", TypeFloat64)) = armorclass == 1 ? 33.335 : 50.0;
	}
}

// The class defaults that follow the Misc values, after every Misc section.
void ApplyMiscSettings()
{
	// This runs after every Misc section, so every deh value is reapplied each time, not only the
	// keys just read.
	SetArmor("GreenArmor", deh.GreenAC);
	SetArmor("BlueArmor", deh.BlueAC);
	if (AActor *bonus = ActorDefaults("ArmorBonus"))
		*static_cast<int *>(bonus->ScriptVar("MaxSaveAmount", TypeSInt32)) = deh.MaxArmor;
	if (AInventory *health = ItemDefaults("HealthBonus"))
		health->MaxAmount = 2 * deh.MaxHealth;
	if (AInventory *soul = ItemDefaults("Soulsphere"))
	{
		soul->Amount = deh.SoulsphereHealth;
		soul->MaxAmount = deh.MaxSoulsphere;
	}
	if (AInventory *mega = ItemDefaults("MegasphereHealth"))
		mega->Amount = mega->MaxAmount = deh.MegasphereHealth;
	auto *player = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass("YelkPlayer")));
	if (player != nullptr && player->DefaultInstance != nullptr)
	{
		reinterpret_cast<AActor *>(player->DefaultInstance)->health = deh.StartHealth;
		// The starting bullets go to every drop item named Clip on the player class.
		for (FDropItem *item = player->DropItems; item != nullptr; item = item->Next)
		{
			if (item->Name == FName("Clip"))
				item->Amount = deh.StartBullets;
		}
	}
	int fight = infighting;
	// 221 maps to 1 and -1 stays -1. Every other value, including 1, becomes 0.
	infighting = fight == 221 ? 1 : fight == -1 ? -1 : 0;
}

// Up to size characters of the raw text, '\r' dropped and not counted.
std::string ReadRawText(int size)
{
	// Advances PatchCursor and stops at the end of the text, at a NUL, or after size kept
	// characters. For example, size 5 over "AB\r\nCDE" gives "AB\nCD", with the cursor left on
	// 'E'.
	const char *end = PatchText + PatchLength;
	if (size < 0)
		size = 0;
	std::string text;
	// The size comes from the patch: it never reserves past the text.
	text.reserve(size_t(size < end - PatchCursor ? size : end - PatchCursor));
	for (int count = 0; count < size && PatchCursor < end && *PatchCursor != '\0'; PatchCursor++)
	{
		if (*PatchCursor == '\r')
			continue;
		text += *PatchCursor;
		count++;
	}
	return text;
}

// Only an old text of exactly four characters is tried as a sprite rename, matched against the
// names as loaded. On a match it renames the engine sprite and updates deh.PlayerSprite when the
// old name is "PLAY". It also rewrites every OrgSprNames row holding the old name, compared
// without case, so later sprite numbers find the new name. The new name is cut to four characters
// and zero-padded.
bool RenameSpriteByText(const std::string &oldtext, const std::string &newtext)
{
	if (oldtext.size() != 4 || UnchangedSpriteNames == nullptr)
		return false;
	uint32_t oldname;
	memcpy(&oldname, oldtext.data(), 4);
	char newname[5] = {};
	strncpy(newname, newtext.c_str(), 4);
	for (int i = 0; i < NumUnchangedSprites; i++)
	{
		if (UnchangedSpriteNames[i] != oldname)
			continue;
		memcpy(sprites[unsigned(i)].name, newname, 4);
		if (oldtext == "PLAY")
			memcpy(deh.PlayerSprite, newname, 5);
		for (DEHSprName &row : OrgSprNames)
		{
			if (strncasecmp(row.c, oldtext.c_str(), 4) == 0)
				memcpy(row.c, newname, 5);
		}
		RenamePickupSprite(oldtext.c_str(), newname);
		return true;
	}
	return false;
}

void ReplaceStrings(const std::string &oldtext, const std::string &newtext)
{
	TArray<FString> done;
	bool found = false;
	// Each pristine id whose text matches gets the new text in GStrings and is marked "~~" in
	// PristineStrings. The next MatchString then finds a further id, and the loop ends when none
	// is left.
	while (const char *id = PristineStrings != nullptr ? PristineStrings->MatchString(oldtext.c_str()) : nullptr)
	{
		FString name = id;
		// An old text of "~~" would find the marks themselves.
		if (done.Find(name) != done.Size())
			break;
		done.Push(name);
		GStrings.SetString(name.GetChars(), newtext.c_str());
		PristineStrings->SetString(name.GetChars(), "~~");
		found = true;
	}
	if (!found)
		DPrintf(4, "   (Unmatched)\n");
}

// Decodes \n, \r and \t, \x with up to two hex digits, and octal with up to three digits. Any
// other escaped character is kept literally. For example, "\x41" and "\101" both give 'A'. A bare
// "\x" gives a zero byte, and a lone trailing backslash is dropped.
std::string DecodeEscapes(const char *text)
{
	std::string out;
	for (const char *p = text; *p != '\0'; p++)
	{
		if (*p != '\\')
		{
			out += *p;
			continue;
		}
		char c = *++p;
		if (c == '\0')
			break;
		if (c == 'n' || c == 'N')
			out += '\n';
		else if (c == 'r' || c == 'R')
			out += '\r';
		else if (c == 't' || c == 'T')
			out += '\t';
		else if (c == 'x' || c == 'X')
		{
			int value = 0;
			for (int i = 0; i < 2 && HexValue(p[1]) >= 0; i++)
				value = value * 16 + HexValue(*++p);
			out += char(value);
		}
		else if (c >= '0' && c <= '7')
		{
			int value = c - '0';
			for (int i = 1; i < 3 && p[1] >= '0' && p[1] <= '7'; i++)
				value = value * 8 + (*++p - '0');
			out += char(value);
		}
		else
			out += c;
	}
	return out;
}

// The next raw line, comments and '=' included; null at the end of text.
char *NextRawLine()
{
	// Writes a NUL over the newline inside the patch buffer, so the returned line points into that
	// buffer. A last line without a newline leaves the cursor at its end.
	if (PatchCursor >= PatchText + PatchLength || *PatchCursor == '\0')
		return nullptr;
	char *line = PatchCursor;
	if (char *newline = strchr(line, '\n'))
	{
		*newline = '\0';
		PatchCursor = newline + 1;
	}
	else
	{
		PatchCursor = line + strlen(line);
	}
	return line;
}

void SetPar(const char *mapname, int time)
{
	if (level_info_t *info = FindLevelInfo(mapname, true))
	{
		info->partime = time;
		DPrintf(4, "Par for %s changed to %d\n", mapname, time);
	}
	else
	{
		Printf("No map %s\n", mapname);
	}
}

} // namespace

int ReadMiscSection(int)
{
	DPrintf(4, "Misc\n");
	int cont;
	while ((cont = ReadPatchLine()) == 1)
	{
		if (!MiscKey())
			Printf("Unknown miscellaneous info %s.\n", LineKey);
	}
	ApplyMiscSettings();
	return cont;
}

// LineValue holds both sizes. The first is parsed and dropped because it arrives as oldsize, and
// the second is the new size; for example, "4 6" reads 4 and then 6 characters. Without a second
// number the chunk is skipped. Both texts are read even in included patches so the cursor moves
// past them.
int ReadTextSection(int oldsize)
{
	char *end;
	DehStrtol(LineValue, &end);
	char *second = end;
	int newsize = DehStrtol(end, &second);
	if (second == end)
	{
		Printf("Text chunk is missing size of new string.\n");
		return SkipSectionKeys();
	}
	std::string oldtext = ReadRawText(oldsize);
	std::string newtext = ReadRawText(newsize);

	if (IncludeNoText)
	{
		Printf("Skipping text chunk in included patch.\n");
	}
	else
	{
		DPrintf(4, "Searching for text:\n%s\n", oldtext.c_str());
		if (!RenameSpriteByText(oldtext, newtext))
			ReplaceStrings(oldtext, newtext);
	}
	return SkipSectionKeys();
}

int ReadStringsSection(int)
{
	DPrintf(4, "[Strings]\n");
	int cont;
	while ((cont = ReadPatchLine()) == 1)
	{
		// The pieces gather in a string that grows geometrically: a value
		// continued over thousands of lines costs time in proportion to its
		// length, not to the square of its line count.
		std::string text = LineValue;
		// StripTrailingBlanks writes into the buffer, so the resize brings the string's length
		// back in line with its new end.
		StripTrailingBlanks(text.data());
		text.resize(strlen(text.c_str()));
		// A trailing backslash joins the next raw line, without that line's leading blanks and
		// control characters. The loop stops at the end of the text.
		while (!text.empty() && text.back() == '\\')
		{
			text.pop_back();
			char *line = NextRawLine();
			if (line == nullptr)
				break;
			while (*line != '\0' && static_cast<signed char>(*line) <= 32)
				line++;
			StripTrailingBlanks(line);
			text += line;
		}
		std::string decoded = DecodeEscapes(text.c_str());
		// The key GOTREDSKULL is stored under the id GOTREDSKUL.
		const char *id = strcasecmp(LineKey, "GOTREDSKULL") == 0 ? "GOTREDSKUL" : LineKey;
		GStrings.SetString(id, decoded.c_str());
		DPrintf(4, "%s set to:\n%s\n", LineKey, decoded.c_str());
	}
	return cont;
}

int ReadParsSection(int)
{
	DPrintf(4, "[Pars]\n");
	for (;;)
	{
		// Lines with an '=' (code 1) are reported and skipped. Lines with code 2 whose key is
		// "par" set a par time, and anything else ends the section with that code.
		int cont = ReadPatchLine();
		if (cont == 1)
		{
			Printf("Unknown key in [PARS] section: %s\n", LineKey);
			continue;
		}
		if (cont != 2 || strcasecmp(LineKey, "par") != 0)
			return cont;

		char *words[3] = {};
		int count = 0;
		char *save = nullptr;
		for (char *word = strtok_r(LineValue, " \t", &save); word != nullptr && count < 3;
		     word = strtok_r(nullptr, " \t", &save))
			words[count++] = word;
		FString mapname;
		int time;
		// Three words take the first character of the episode and map words: "par 1 3 120" sets
		// E1M3 to 120. Two words build a MAP name from the number modulo 100, so "par 107 90" sets
		// MAP07.
		if (count == 3)
		{
			mapname.Format("E%cM%c", words[0][0], words[1][0]);
			time = DehStrtol(words[2]);
		}
		else if (count == 2)
		{
			mapname.Format("MAP%02d", DehStrtol(words[0]) % 100);
			time = DehStrtol(words[1]);
		}
		else
		{
			Printf("Need data after par.\n");
			continue;
		}
		SetPar(mapname.GetChars(), time);
	}
}

int ReadMusicSection(int)
{
	DPrintf(4, "[Music]\n");
	int cont;
	while ((cont = ReadPatchLine()) == 1)
	{
		// Each key is stored under "MUSIC_" plus the key, so E1M1 becomes MUSIC_E1M1.
		FString id = "MUSIC_";
		id += LineKey;
		GStrings.SetString(id.GetChars(), LineValue);
		DPrintf(4, "Music %s set to:\n%s\n", id.GetChars(), LineValue);
	}
	return cont;
}
