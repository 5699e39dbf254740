// The MAPINFO family and the statistics file. Neither is read yet: the map
// definitions stay those the program starts with.

#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"

void G_ParseMapInfo(FString)
{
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

void FMapInfoParser::ParseMapInfo(int lump, level_info_t &gamedefaults, level_info_t &defaultinfo)
{
	sc.OpenLumpNum(lump);
	defaultinfo = gamedefaults;
	OrsekStyle = false;
	while (sc.GetString())
	{
		if (sc.Compare("damagetype"))
		{
			// Only the new syntax has damage types.
			if (format == FormatOld)
				sc.ScriptError("damagetype definitions not supported with old MAPINFO syntax");
			format = FormatNew;
			ParseDamageDefinition();
		}
		else
		{
			sc.ScriptError("%s: Unknown top level keyword", sc.TokenText);
		}
	}
}
