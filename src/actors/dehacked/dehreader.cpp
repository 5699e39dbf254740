// The patch reader: lines, the header, the section loop and includes.

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "actors/d_dehacked.h"
#include "actors/dehacked/dehpatch.h"
#include "actors/dehacked/dehsupp.h"
#include "console/c_console.h"
#include "core/cmdlib.h"
#include "platform/d_runstate.h"

char *PatchText;
int PatchLength;
char *PatchCursor;
char *PatchSourceName;
char *LineKey;
char *LineValue;
int PatchFormat = -1;
int GameVersionIndex = -1;
bool IncludeActive;
bool IncludeNoText;

CVAR(Int, dehload, 0, CVF_ARCHIVE)

namespace
{

// Characters up to 32 are blanks; bytes of 128 and more too, as the signed
// characters of the format's home platform compared.
bool IsBlank(char c)
{
	return static_cast<signed char>(c) <= 32;
}

struct FSectionHandler
{
	const char *Name;
	int (*Handler)(int);
};

const FSectionHandler SectionHandlers[] = {
	{"Thing", ReadThingSection},
	{"Sound", ReadSoundSection},
	{"Frame", ReadFrameSection},
	{"Sprite", ReadSpriteSection},
	{"Ammo", ReadAmmoSection},
	{"Weapon", ReadWeaponSection},
	{"Pointer", ReadPointerSection},
	{"Cheat", ReadCheatSection},
	{"Misc", ReadMiscSection},
	{"Text", ReadTextSection},
	{"include", ReadIncludeDirective},
	{"[STRINGS]", ReadStringsSection},
	{"[PARS]", ReadParsSection},
	{"[CODEPTR]", ReadCodePtrSection},
	{"[MUSIC]", ReadMusicSection},
};

// Patches name their own game in the version key ("<game> version"), so any
// single word followed by "version" is the key; "Yelk version" is one of them.
bool IsVersionKey(const char *key)
{
	auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
	const char *word = key;
	while (*word != '\0' && !isSpace(*word))
		word++;
	if (word == key || *word == '\0')
		return false;
	const char *rest = word;
	while (isSpace(*rest))
		rest++;
	return strcasecmp(rest, "version") == 0;
}

int VersionIndex(int version)
{
	switch (version)
	{
	case 16: return 0;
	case 17: return 2;
	case 19: return 3;
	case 20: return 1;
	case 21: return 4;
	default:
		Printf("Patch created with unknown YELK version.\nAssuming version 1.9.\n");
		return 3;
	}
}

// The header of a text with the signature; the kind of the first line after
// it, or -1 when the patch is refused.
int ReadDehackedHeader()
{
	// Bytes past the text read as NUL, so a short text is simply old.
	char major = PatchLength > 25 ? PatchText[25] : '\0';
	char minor = PatchLength > 27 ? PatchText[27] : '\0';
	if (major < '2' || (major == '2' && minor <= '2'))
	{
		Printf(200, "\"%s\" is an old and unsupported DeHackEd patch\n", PatchSourceName);
		return -1;
	}
	for (int i = 0; i < PatchLength; i++)
	{
		if (PatchText[i] == '\0')
			PatchText[i] = ' ';
	}
	// Without a line end the header is missing: reading starts at the end.
	char *newline = strchr(PatchText, '\n');
	PatchCursor = newline != nullptr ? newline + 1 : PatchText + PatchLength;

	bool haveVersion = false, haveFormat = false;
	int version = 0;
	int cont;
	while ((cont = ReadPatchLine()) == 1)
	{
		if (IsVersionKey(LineKey))
		{
			version = DehStrtol(LineValue);
			haveVersion = true;
		}
		else if (strcasecmp(LineKey, "Patch format") == 0)
		{
			PatchFormat = DehStrtol(LineValue);
			haveFormat = true;
		}
	}
	if (cont == 0 || !haveVersion || !haveFormat)
	{
		Printf(200, "\"%s\" is not a DeHackEd patch file\n", PatchSourceName);
		return -1;
	}
	if (PatchFormat != 5 && PatchFormat != 6)
		Printf("DeHackEd patch version is %d.\nUnexpected results may occur.\n", PatchFormat);
	GameVersionIndex = VersionIndex(version);
	return cont;
}

int ReadBexStart()
{
	DPrintf(2, "Patch does not have DeHackEd signature. Assuming .bex\n");
	PatchFormat = 6;
	PatchCursor = PatchText;
	GameVersionIndex = 3;
	return SkipSectionKeys();
}

int DispatchSection()
{
	int arg = DehStrtol(LineValue);
	for (const FSectionHandler &section : SectionHandlers)
	{
		if (strcasecmp(LineKey, section.Name) == 0)
			return section.Handler(arg);
	}
	Printf("Unknown chunk %s encountered. Skipping.\n", LineKey);
	return SkipSectionKeys();
}

bool ReadPatch()
{
	PatchFormat = -1;
	GameVersionIndex = -1;
	int cont;
	if (PatchLength >= 25 && memcmp(PatchText, "Patch File for DeHackEd v", 25) == 0)
		cont = ReadDehackedHeader();
	else
		cont = ReadBexStart();
	if (cont < 0)
		return false;

	if (!ReadDehSupport())
	{
		Printf("Could not load DEH support data\n");
		ReleaseDehSupport();
		return false;
	}
	while (cont == 2)
		cont = DispatchSection();
	if (cont == 1)
		Printf("Key %s encountered out of context\n", LineKey);
	ReleaseDehSupport();
	return true;
}

} // namespace

int DehStrtol(const char *text, char **end, int base)
{
	long long value = strtoll(text, end, base);
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return int(value);
}

void StripTrailingBlanks(char *text)
{
	size_t len = strlen(text);
	while (len > 0 && IsBlank(text[len - 1]))
		text[--len] = '\0';
}

int SkipSectionKeys()
{
	int cont;
	while ((cont = ReadPatchLine()) == 1)
	{
	}
	return cont;
}

int ReadPatchLine()
{
	while (PatchCursor != nullptr && PatchCursor < PatchText + PatchLength && *PatchCursor != '\0')
	{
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
		if (*line == '#')
			continue;
		while (*line != '\0' && isspace(static_cast<unsigned char>(*line)))
			line++;
		if (*line == '\0')
			continue;

		if (char *equals = strchr(line, '='))
		{
			char *keyEnd = equals;
			while (keyEnd > line && IsBlank(keyEnd[-1]))
				keyEnd--;
			*keyEnd = '\0';
			char *value = equals + 1;
			while (*value != '\0' && IsBlank(*value))
				value++;
			LineKey = line;
			LineValue = value;
			// An empty key or value ends the patch as its end would.
			if (*LineKey == '\0' || *LineValue == '\0')
				return 0;
			return 1;
		}

		char *rest = line;
		while (!IsBlank(*rest))
			rest++;
		if (*rest != '\0')
		{
			*rest++ = '\0';
			while (*rest != '\0' && IsBlank(*rest))
				rest++;
		}
		LineKey = line;
		LineValue = rest;
		return 2;
	}
	return 0;
}

namespace
{

// The text and its name go on every way out of the processor, an error
// of a parameterised pointer's wrapper included.
struct FPatchTextOwner
{
	~FPatchTextOwner()
	{
		delete[] PatchSourceName;
		PatchSourceName = nullptr;
		delete[] PatchText;
		PatchText = nullptr;
		PatchCursor = nullptr;
	}
};

} // namespace

bool ApplyDehPatch()
{
	FPatchTextOwner owner;
	if (!batchrun)
		Printf("Adding dehacked patch %s\n", PatchSourceName);
	if (!ReadPatch())
		return false;
	if (!batchrun)
		Printf("Patch installed\n");
	return true;
}

int ReadIncludeDirective(int)
{
	if (IncludeActive)
	{
		Printf("Sorry, can't nest includes\n");
		return ReadPatchLine();
	}

	char *name = LineValue;
	if (strncasecmp(name, "notext", 6) == 0 && name[6] != '\0' && IsBlank(name[6]))
	{
		IncludeNoText = true;
		name += 6;
		while (*name != '\0' && IsBlank(*name))
			name++;
	}
	StripTrailingBlanks(name);
	if (*name == '"')
	{
		name++;
		if (char *quote = strchr(name, '"'))
			*quote = '\0';
	}

	if (*name == '\0')
	{
		Printf("Include directive is missing filename\n");
	}
	else
	{
		DPrintf(4, "Including %s\n", name);
		char *savedSource = PatchSourceName, *savedText = PatchText, *savedCursor = PatchCursor;
		int savedLength = PatchLength, savedFormat = PatchFormat, savedVersion = GameVersionIndex;
		IncludeActive = true;

		FString path = name;
		if (const char *slash = strrchr(savedSource, '/'))
		{
			FString relative(savedSource, size_t(slash - savedSource + 1));
			relative += name;
			if (FileExists(relative.GetChars()))
				path = relative;
		}
		D_LoadDehFile(path.GetChars());

		DPrintf(4, "Done with include\n");
		PatchSourceName = savedSource;
		PatchText = savedText;
		PatchCursor = savedCursor;
		PatchLength = savedLength;
		PatchFormat = savedFormat;
		GameVersionIndex = savedVersion;
	}
	IncludeActive = false;
	IncludeNoText = false;
	return ReadPatchLine();
}
