// The MAPINFO family and the statistics file. Of MAPINFO the reading order
// and the blocks other parts of the engine need are read yet; the statistics
// file is not read.

#include <strings.h>

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "resourcefiles/w_wad.h"

// Hidden, so that they always name this module's own section.
extern const FMapOptionRecord *const YRegSectionStart[] __asm__("__start_yreg") __attribute__((visibility("hidden")));
extern const FMapOptionRecord *const YRegSectionStop[] __asm__("__stop_yreg") __attribute__((visibility("hidden")));

// An empty slot keeps the section, and so its bounds, in being.
__attribute__((section("yreg"), used, retain)) const FMapOptionRecord *const NoMapOption = nullptr;

const FMapOptionRecord *FindMapOptionRecord(const char *key)
{
	for (const FMapOptionRecord *const *slot = YRegSectionStart; slot < YRegSectionStop; slot++)
	{
		if (*slot != nullptr && strcasecmp((*slot)->name, key) == 0)
			return *slot;
	}
	return nullptr;
}

namespace
{

void ReadMapInfoLump(int lump, EMapinfoFormat format, level_info_t &gamedefaults)
{
	FMapInfoParser parser;
	parser.format = format;
	level_info_t defaultinfo;
	parser.ParseMapInfo(lump, gamedefaults, defaultinfo);
}

// The base game's own definitions must come from the engine archive. The
// archive brings none yet, so a base file that is not there is passed over.
void ReadBaseMapInfo(const FString &basemapinfo, level_info_t &gamedefaults)
{
	if (basemapinfo.IsEmpty())
		return;
	int lump = Wads.CheckNumForFullName(basemapinfo.GetChars());
	if (lump < 0)
		return;
	if (Wads.GetLumpFile(lump) != 0)
	{
		I_FatalError("File %s is overriding core lump %s.", Wads.GetWadFullName(Wads.GetLumpFile(lump)),
		    basemapinfo.GetChars());
	}
	ReadMapInfoLump(lump, FormatUnknown, gamedefaults);
}

} // namespace

void G_ParseMapInfo(FString basemapinfo)
{
	level_info_t gamedefaults;
	ReadBaseMapInfo(basemapinfo, gamedefaults);

	// UMAPINFO is not read yet.
	static const char *const names[] = {"MAPINFO", "YMAPINFO", nullptr};
	int lastlump = 0;
	int nameindex = 0;
	int lump;
	while ((lump = Wads.FindLumpMulti(const_cast<const char **>(names), &lastlump, false, &nameindex)) != -1)
	{
		if (nameindex == 0)
		{
			// A file with both keeps only its YMAPINFO.
			if (Wads.CheckNumForName("YMAPINFO", NAMESPACE_GLOBAL, Wads.GetLumpFile(lump), true) >= 0)
				continue;
			ReadMapInfoLump(lump, FormatUnknown, gamedefaults);
		}
		else
		{
			ReadMapInfoLump(lump, FormatNew, gamedefaults);
		}
	}
}

void ReadStatistics()
{
}

void InitActorNumsFromMapinfo()
{
}

void FMapInfoParser::ParseOpenBrace()
{
	switch (format)
	{
	case FormatOld:
		return;
	case FormatNew:
		sc.MustGetStringName("{");
		sc.SetCMode(true);
		return;
	case FormatUnknown:
		if (sc.CheckString("{"))
		{
			format = FormatNew;
			sc.SetCMode(true);
		}
		else
		{
			format = FormatOld;
		}
		return;
	}
}

void FMapInfoParser::SetNewFormatFor(const char *block)
{
	if (format == FormatOld)
		sc.ScriptError("%s definitions not supported with old MAPINFO syntax", block);
	format = FormatNew;
}

void FMapInfoParser::SkipToNext()
{
	if (!sc.CheckString("="))
		return;
	do
	{
		sc.MustGetString();
	} while (sc.CheckString(","));
}

void FMapInfoParser::ParseAssign()
{
	if (format == FormatNew)
		sc.MustGetStringName("=");
}

void FMapInfoParser::ParseMapInfo(int lump, level_info_t &gamedefaults, level_info_t &defaultinfo)
{
	sc.OpenLumpNum(lump);
	defaultinfo = gamedefaults;
	OrsekStyle = false;
	while (sc.GetString())
	{
		if (sc.Compare("gameinfo"))
		{
			SetNewFormatFor("gameinfo");
			ParseGameInfo();
		}
		else if (sc.Compare("damagetype"))
		{
			SetNewFormatFor("damagetype");
			ParseDamageDefinition();
		}
		else
		{
			sc.ScriptError("%s: Unknown top level keyword", sc.TokenText);
		}
	}
}
