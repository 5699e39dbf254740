// Loading a map's legacy script text: the header lump (or "QSGLOBAL") split
// into blocks, the scripts block handed to a new script thinker, the
// level-information keys applied while the map loads, and the legacy
// line-translation entry of the script-starting special moved to match.

#include <cstring>
#include <strings.h>
#include <memory>

#include "core/sc_man.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "maploader/mapdata.h"
#include "maploader/xlat.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_loader.h"
#include "quilletscript/qs_script.h"
#include "quilletscript/qs_thinker.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"
#include "textures/r_sky.h"
#include "textures/textures.h"
#include "actors/worldimports.h"
#include "video/gi.h"

namespace
{

constexpr int QS_EXECUTE = 158;

// The rest of the line after its first "=", from the first non-space, cut at
// the first "//"; false for a line without "=".
bool ValueAfterAssign(const char *line, FString &value)
{
	const char *assign = strchr(line, '=');
	if (assign == nullptr)
		return false;
	const char *start = assign + 1;
	while (*start == ' ')
		start++;
	const char *comment = strstr(start, "//");
	value = comment != nullptr ? FString(start, comment - start) : FString(start);
	return true;
}

} // namespace

FScriptLoader::FScriptLoader() : ReadState(READ_OTHER), DrownFlag(-1), HasScripts(false), IgnoreInfo(false)
{
}

void FScriptLoader::ParseInfoCmd(char *line, FString &scriptsrc)
{
	for (char *p = line; *p != '\0'; p++)
	{
		const unsigned char c = static_cast<unsigned char>(*p);
		if (c < 32 || c >= 128)
			*p = ' ';
	}

	if (ReadState == READ_SCRIPTS)
	{
		if (line[0] != '[')
		{
			scriptsrc += line;
			scriptsrc += '\n';
			return;
		}
	}
	else
	{
		size_t len = strlen(line);
		while (len > 0 && line[len - 1] == ' ')
			line[--len] = '\0';
		while (*line == ' ')
			line++;
		if (*line == '\0' || strncmp(line, "//", 2) == 0 || *line == '#' || *line == ';')
			return;
		if (*line != '[')
		{
			if (ReadState == READ_INFO)
				ParseKey(line);
			return;
		}
	}

	// A header: other blocks leave the state as it is.
	const char *name = line + 1;
	if (strncasecmp(name, "scripts", 7) == 0)
	{
		ReadState = READ_SCRIPTS;
		HasScripts = true;
	}
	else if (strncasecmp(name, "level info", 10) == 0)
	{
		ReadState = READ_INFO;
	}
}

void FScriptLoader::ParseKey(const char *line)
{
	FScanner sc;
	sc.OpenMem("LEVELINFO", line, strlen(line));
	sc.SetCMode(true);
	sc.MustGetString();
	const FString key = sc.TokenText;

	// The two keys that take the raw rest of the line; one without "=" is
	// ignored.
	if (key.CompareNoCase("levelname") == 0 || key.CompareNoCase("consolecmd") == 0)
	{
		FString value;
		if (!ValueAfterAssign(line, value))
			return;
		if (key.CompareNoCase("levelname") == 0)
			level.LevelName = value;
		else
			QS_EmulateCmd(value.GetChars());
		return;
	}

	if (key.CompareNoCase("partime") == 0)
	{
		sc.MustGetStringName("=");
		sc.MustGetNumber();
		level.partime = sc.IntValue;
	}
	else if (key.CompareNoCase("music") == 0)
	{
		sc.MustGetStringName("=");
		sc.MustGetString();
		if (!QS_ChangeMusic(sc.TokenText))
			S_ChangeMusic(level.Music.GetChars(), level.musicorder, true);
	}
	else if (key.CompareNoCase("skyname") == 0)
	{
		sc.MustGetStringName("=");
		sc.MustGetString();
		const FTextureID sky = TexMan.CheckForTexture(sc.TokenText, TEXUSE_Wall,
		    TEXLOOKUP_Overridable | TEXLOOKUP_ReturnFirst);
		level.Sky1Texture = level.Sky2Texture = sky;
		sky1texture = sky2texture = sky;
		if (WorldImports.LevelLoad.R_InitSkyMap != nullptr)
			WorldImports.LevelLoad.R_InitSkyMap();
	}
	else if (key.CompareNoCase("interpic") == 0)
	{
		sc.MustGetStringName("=");
		sc.MustGetString();
		if (level.info != nullptr)
			level.info->ExitPic = sc.TokenText;
	}
	else if (key.CompareNoCase("gravity") == 0)
	{
		sc.MustGetStringName("=");
		sc.MustGetNumber();
		level.gravity = sc.IntValue * 8.0;
	}
	else if (key.CompareNoCase("nextlevel") == 0)
	{
		sc.MustGetStringName("=");
		sc.MustGetString();
		level.NextMap = sc.TokenText;
	}
	else if (key.CompareNoCase("nextsecret") == 0)
	{
		sc.MustGetStringName("=");
		sc.MustGetString();
		level.NextSecretMap = sc.TokenText;
	}
	else if (key.CompareNoCase("drown") == 0)
	{
		sc.MustGetStringName("=");
		sc.MustGetNumber();
		DrownFlag = sc.IntValue != 0;
	}
	else if (key.CompareNoCase("ignore") == 0)
	{
		sc.MustGetStringName("=");
		sc.MustGetNumber();
		IgnoreInfo = sc.IntValue != 0;
	}
}

bool FScriptLoader::ParseInfo(MapData *map)
{
	IgnoreInfo = false;
	bool fromGlobal = false;
	std::unique_ptr<char[]> text;
	long length = map != nullptr ? map->Size(ML_LABEL) : 0;
	if (length > 0)
	{
		text = std::make_unique<char[]>(size_t(length) + 3);
		map->Read(ML_LABEL, text.get());
	}
	else
	{
		const int lump = Wads.CheckNumForName("QSGLOBAL");
		length = lump >= 0 ? Wads.LumpLength(lump) : 0;
		if (length <= 0)
			return false;
		text = std::make_unique<char[]>(size_t(length) + 3);
		Wads.ReadLump(lump, text.get());
		fromGlobal = true;
	}
	text[length] = '\n';
	text[length + 1] = '\r';
	text[length + 2] = '\0';

	ReadState = READ_OTHER;
	DrownFlag = -1;
	HasScripts = false;
	FString scriptsrc;

	// Every line, the last one ended by the line feed added above. A NUL in
	// the text ends its line early, as the old reader had it.
	char *const end = text.get() + length + 1;
	for (char *line = text.get(); line < end && !IgnoreInfo;)
	{
		char *feed = static_cast<char *>(memchr(line, '\n', size_t(end - line)));
		if (feed == nullptr)
			break;
		*feed = '\0';
		ParseInfoCmd(line, scriptsrc);
		*feed = '\n';
		line = feed + 1;
	}

	if (HasScripts)
	{
		auto *thinker = new DQuilletThinker;
		thinker->levelscript->SetText(scriptsrc.GetChars());
		if (DrownFlag == -1)
			DrownFlag = (level.maptype != MAPTYPE_YELK || fromGlobal) ? 1 : 0;
		if (DrownFlag == 0)
			level.airsupply = 0;
		if (level.info != nullptr)
		{
			if (FQsOptions *options = level.info->GetOptData<FQsOptions>("quilletscript", false))
			{
				thinker->nocheckposition = options->nocheckposition;
				thinker->setcolormaterial = options->setcolormaterial;
			}
		}
	}
	return HasScripts;
}

void T_LoadScripts(MapData *map)
{
	T_Init();
	FScriptLoader loader;
	const bool hasScripts = loader.ParseInfo(map);

	// Old maps start their scripts through line type 270 when they have
	// scripts, and use 272 for something else when they have none.
	if ((gameinfo.gametype == GAME_Yelk || gameinfo.gametype == GAME_Valtrin) &&
	    (level.info == nullptr || level.info->Translator.IsEmpty()) && level.maptype == MAPTYPE_YELK &&
	    SimpleLineTranslations.Size() > 272 && SimpleLineTranslations[hasScripts ? 270 : 272].special == QS_EXECUTE)
	{
		std::swap(SimpleLineTranslations[270], SimpleLineTranslations[272]);
	}
}

//===========================================================================
// The map options
//===========================================================================

FQsOptions::FQsOptions() : nocheckposition(false), setcolormaterial(false)
{
	identifier = "quilletscript";
}

FOptionalMapinfoData *FQsOptions::Clone() const
{
	return new FQsOptions(*this);
}

namespace
{

// Alone, the option sets its flag; "= n" sets whether n is non-zero.
bool ReadQsFlag(FMapInfoParser &parse)
{
	if (parse.CheckAssign())
	{
		parse.sc.MustGetNumber();
		return parse.sc.IntValue != 0;
	}
	return true;
}

} // namespace

DEFINE_MAP_OPTION(qs_nocheckposition, false)
{
	info->GetOptData<FQsOptions>("quilletscript")->nocheckposition = ReadQsFlag(parse);
}

DEFINE_MAP_OPTION(qs_setcolormaterial, false)
{
	info->GetOptData<FQsOptions>("quilletscript")->setcolormaterial = ReadQsFlag(parse);
}
