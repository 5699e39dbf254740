// The keys of a map block: the flag keys, which set, clear or ignore bits of
// the definition's flag words, and the map options with values, each
// registered as a record of its own.

#include <algorithm>
#include <cstdlib>

#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "mapspecials/p_lnspec.h"
#include "video/v_getcolor.h"

int (*MapInfoEnvironmentID)(const char *name);

FMapFlagHandler MapFlagHandlers[] = {
    {"nointermission", MITYPE_SETFLAG, 0x00000001, 0x00000000},
    {"intermission", MITYPE_CLRFLAG, 0x00000001, 0x00000000},
    {"doublesky", MITYPE_SETFLAG, 0x00000004, 0x00000000},
    {"nosoundclipping", MITYPE_IGNORE, 0x00000000, 0x00000000},
    {"allowmonstertelefrags", MITYPE_SETFLAG, 0x00000400, 0x00000000},
    {"map07special", MITYPE_SETFLAG, 0x00000010, 0x00000000},
    {"baronspecial", MITYPE_SETFLAG, 0x00000020, 0x00000000},
    {"cyberdemonspecial", MITYPE_SETFLAG, 0x00000040, 0x00000000},
    {"spidermastermindspecial", MITYPE_SETFLAG, 0x00000080, 0x00000000},
    {"minotaurspecial", MITYPE_SETFLAG, 0x00200000, 0x00000000},
    {"dsparilspecial", MITYPE_SETFLAG, 0x00400000, 0x00000000},
    {"ironlichspecial", MITYPE_SETFLAG, 0x00100000, 0x00000000},
    {"specialaction_exitlevel", MITYPE_SCFLAGS, 0x00000000, 0xFFFFFCFF},
    {"specialaction_opendoor", MITYPE_SCFLAGS, 0x00000200, 0xFFFFFCFF},
    {"specialaction_lowerfloor", MITYPE_SCFLAGS, 0x00000100, 0xFFFFFCFF},
    {"specialaction_lowerfloortohighest", MITYPE_SCFLAGS, 0x00000300, 0xFFFFFCFF},
    {"specialaction_killmonsters", MITYPE_SETFLAG, 0x00800000, 0x00000000},
    {"lightning", MITYPE_SETFLAG, 0x01000000, 0x00000000},
    {"smoothlighting", MITYPE_SETFLAG2, 0x01000000, 0x00000000},
    {"noautosequences", MITYPE_SETFLAG, 0x00001000, 0x00000000},
    {"autosequences", MITYPE_CLRFLAG, 0x00001000, 0x00000000},
    {"forcenoskystretch", MITYPE_SETFLAG, 0x00002000, 0x00000000},
    {"skystretch", MITYPE_CLRFLAG, 0x00002000, 0x00000000},
    {"allowfreelook", MITYPE_SCFLAGS, 0x00020000, 0xFFFEFFFF},
    {"nofreelook", MITYPE_SCFLAGS, 0x00010000, 0xFFFDFFFF},
    {"allowjump", MITYPE_CLRFLAG, 0x00008000, 0x00000000},
    {"nojump", MITYPE_SETFLAG, 0x00008000, 0x00000000},
    {"fallingdamage", MITYPE_SCFLAGS, 0x00080000, 0xFFFBFFFF},
    {"oldfallingdamage", MITYPE_SCFLAGS, 0x00040000, 0xFFF7FFFF},
    {"forcefallingdamage", MITYPE_SCFLAGS, 0x00040000, 0xFFF7FFFF},
    {"calvurfallingdamage", MITYPE_SETFLAG, 0x000C0000, 0x00000000},
    {"nofallingdamage", MITYPE_SCFLAGS, 0x00000000, 0xFFF3FFFF},
    {"noallies", MITYPE_SETFLAG, 0x20000000, 0x00000000},
    {"filterstarts", MITYPE_SETFLAG, 0x02000000, 0x00000000},
    {"useplayerstartz", MITYPE_SETFLAG, 0x08000000, 0x00000000},
    {"randomplayerstarts", MITYPE_SETFLAG2, 0x00000001, 0x00000000},
    {"activateowndeathspecials", MITYPE_SETFLAG, 0x00000800, 0x00000000},
    {"killeractivatesdeathspecials", MITYPE_CLRFLAG, 0x00000800, 0x00000000},
    {"missilesactivateimpactlines", MITYPE_SETFLAG2, 0x00000010, 0x00000000},
    {"missileshootersactivateimpactlines", MITYPE_CLRFLAG2, 0x00000010, 0x00000000},
    {"noinventorybar", MITYPE_SETFLAG, 0x00000002, 0x00000000},
    {"deathslideshow", MITYPE_IGNORE, 0x00000000, 0x00000000},
    {"strictmonsteractivation", MITYPE_CLRFLAG2, 0x00000004, 0x00000008},
    {"laxmonsteractivation", MITYPE_SETFLAG2, 0x00000004, 0x00000008},
    {"additive_scrollers", MITYPE_COMPATFLAG, 0x00008000, 0x00000000},
    {"keepfullinventory", MITYPE_SETFLAG2, 0x00000040, 0x00000000},
    {"resetitems", MITYPE_SETFLAG3, 0x00000002, 0x00000000},
    {"monsterfallingdamage", MITYPE_SETFLAG2, 0x00000100, 0x00000000},
    {"nomonsterfallingdamage", MITYPE_CLRFLAG2, 0x00000100, 0x00000000},
    {"clipmidtextures", MITYPE_SETFLAG2, 0x00000200, 0x00000000},
    {"wrapmidtextures", MITYPE_SETFLAG2, 0x00000400, 0x00000000},
    {"allowcrouch", MITYPE_CLRFLAG, 0x00004000, 0x00000000},
    {"nocrouch", MITYPE_SETFLAG, 0x00004000, 0x00000000},
    {"pausemusicinmenus", MITYPE_SETFLAG2, 0x00001000, 0x00000000},
    {"noinfighting", MITYPE_SCFLAGS2, 0x00004000, 0xFFFFDFFF},
    {"normalinfighting", MITYPE_SCFLAGS2, 0x00000000, 0xFFFF9FFF},
    {"totalinfighting", MITYPE_SCFLAGS2, 0x00002000, 0xFFFFBFFF},
    {"infiniteflightpowerup", MITYPE_SETFLAG2, 0x00010000, 0x00000000},
    {"noinfiniteflightpowerup", MITYPE_CLRFLAG2, 0x00010000, 0x00000000},
    {"allowrespawn", MITYPE_SETFLAG2, 0x00020000, 0x00000000},
    {"teamplayon", MITYPE_SCFLAGS2, 0x00040000, 0xFFF7FFFF},
    {"teamplayoff", MITYPE_SCFLAGS2, 0x00080000, 0xFFFBFFFF},
    {"checkswitchrange", MITYPE_SETFLAG2, 0x00000800, 0x00000000},
    {"nocheckswitchrange", MITYPE_CLRFLAG2, 0x00000800, 0x00000000},
    {"grinding_polyobj", MITYPE_SETFLAG2, 0x02000000, 0x00000000},
    {"no_grinding_polyobj", MITYPE_CLRFLAG2, 0x02000000, 0x00000000},
    {"resetinventory", MITYPE_SETFLAG2, 0x04000000, 0x00000000},
    {"resethealth", MITYPE_SETFLAG2, 0x08000000, 0x00000000},
    {"endofgame", MITYPE_SETFLAG2, 0x20000000, 0x00000000},
    {"nostatistics", MITYPE_SETFLAG2, 0x10000000, 0x00000000},
    {"noautosavehint", MITYPE_SETFLAG2, 0x40000000, 0x00000000},
    {"forgetstate", MITYPE_SETFLAG2, 0x80000000, 0x00000000},
    {"rememberstate", MITYPE_CLRFLAG2, 0x80000000, 0x00000000},
    {"unfreezesingleplayerconversations", MITYPE_SETFLAG2, 0x00100000, 0x00000000},
    {"spawnwithweaponraised", MITYPE_SETFLAG2, 0x00000080, 0x00000000},
    {"needclustertext", MITYPE_SETFLAG3, 0x00000004, 0x00000000},
    {"noclustertext", MITYPE_SETFLAG3, 0x00000008, 0x00000000},
    {"forcefakecontrast", MITYPE_SETFLAG3, 0x00000001, 0x00000000},
    {"nobotnodes", MITYPE_IGNORE, 0x00000000, 0x00000000},
    {"compat_shorttex", MITYPE_COMPATFLAG, 0x00000001, 0x00000000},
    {"compat_stairs", MITYPE_COMPATFLAG, 0x00000002, 0x00000000},
    {"compat_limitpain", MITYPE_COMPATFLAG, 0x00000004, 0x00000000},
    {"compat_nopassover", MITYPE_COMPATFLAG, 0x00000010, 0x00000000},
    {"compat_notossdrops", MITYPE_COMPATFLAG, 0x00000080, 0x00000000},
    {"compat_useblocking", MITYPE_COMPATFLAG, 0x00000100, 0x00000000},
    {"compat_nodoorlight", MITYPE_COMPATFLAG, 0x00000200, 0x00000000},
    {"compat_sorlescroll", MITYPE_COMPATFLAG, 0x00000400, 0x00000000},
    {"compat_soundtarget", MITYPE_COMPATFLAG, 0x00000800, 0x00000000},
    {"compat_dehhealth", MITYPE_COMPATFLAG, 0x00001000, 0x00000000},
    {"compat_trace", MITYPE_COMPATFLAG, 0x00002000, 0x00000000},
    {"compat_dropoff", MITYPE_COMPATFLAG, 0x00004000, 0x00000000},
    {"compat_boomscroll", MITYPE_COMPATFLAG, 0x00008000, 0x00000000},
    {"compat_invisibility", MITYPE_COMPATFLAG, 0x00010000, 0x00000000},
    {"compat_silent_instant_floors", MITYPE_COMPATFLAG, 0x00020000, 0x00000000},
    {"compat_sectorsounds", MITYPE_COMPATFLAG, 0x00040000, 0x00000000},
    {"compat_missileclip", MITYPE_COMPATFLAG, 0x00080000, 0x00000000},
    {"compat_crossdropoff", MITYPE_COMPATFLAG, 0x00100000, 0x00000000},
    {"compat_anybossdeath", MITYPE_COMPATFLAG, 0x00200000, 0x00000000},
    {"compat_minotaur", MITYPE_COMPATFLAG, 0x00400000, 0x00000000},
    {"compat_mushroom", MITYPE_COMPATFLAG, 0x00800000, 0x00000000},
    {"compat_mbfmonstermove", MITYPE_COMPATFLAG, 0x01000000, 0x00000000},
    {"compat_corpsegibs", MITYPE_COMPATFLAG, 0x02000000, 0x00000000},
    {"compat_noblockfriends", MITYPE_COMPATFLAG, 0x04000000, 0x00000000},
    {"compat_spritesort", MITYPE_COMPATFLAG, 0x08000000, 0x00000000},
    {"compat_light", MITYPE_COMPATFLAG, 0x20000000, 0x00000000},
    {"compat_polyobj", MITYPE_COMPATFLAG, 0x40000000, 0x00000000},
    {"compat_maskedmidtex", MITYPE_COMPATFLAG, 0x80000000, 0x00000000},
    {"compat_badangles", MITYPE_COMPATFLAG, 0x00000000, 0x00000001},
    {"compat_floormove", MITYPE_COMPATFLAG, 0x00000000, 0x00000002},
    {"compat_soundcutoff", MITYPE_COMPATFLAG, 0x00000000, 0x00000004},
    {"compat_pointonline", MITYPE_COMPATFLAG, 0x00000000, 0x00000008},
    {"compat_multiexit", MITYPE_COMPATFLAG, 0x00000000, 0x00000010},
    {"compat_teleport", MITYPE_COMPATFLAG, 0x00000000, 0x00000020},
    {"compat_pushwindow", MITYPE_COMPATFLAG, 0x00000000, 0x00000040},
    {"cd_start_track", MITYPE_EATNEXT, 0x00000000, 0x00000000},
    {"cd_end1_track", MITYPE_EATNEXT, 0x00000000, 0x00000000},
    {"cd_end2_track", MITYPE_EATNEXT, 0x00000000, 0x00000000},
    {"cd_end3_track", MITYPE_EATNEXT, 0x00000000, 0x00000000},
    {"cd_intermission_track", MITYPE_EATNEXT, 0x00000000, 0x00000000},
    {"cd_title_track", MITYPE_EATNEXT, 0x00000000, 0x00000000},
    {nullptr, MITYPE_IGNORE, 0, 0},
};

namespace
{

void MapKeysSetFlags(uint32_t &word, EMIType kind, EMIType base, uint32_t value1, uint32_t value2)
{
	switch (kind - base)
	{
	case 0:
		word |= value1 | value2;
		break;
	case 1:
		word = (word & ~value1) | value2;
		break;
	default:
		word = (word & value2) | value1;
		break;
	}
}

} // namespace

void ApplyMapFlag(FMapInfoParser &parse, const FMapFlagHandler &handler, level_info_t &info)
{
	switch (handler.kind)
	{
	case MITYPE_IGNORE:
		break;
	case MITYPE_EATNEXT:
		parse.ParseAssign();
		parse.sc.MustGetString();
		break;
	case MITYPE_SETFLAG:
	case MITYPE_CLRFLAG:
	case MITYPE_SCFLAGS:
		MapKeysSetFlags(info.flags, handler.kind, MITYPE_SETFLAG, handler.value1, handler.value2);
		break;
	case MITYPE_SETFLAG2:
	case MITYPE_CLRFLAG2:
	case MITYPE_SCFLAGS2:
		MapKeysSetFlags(info.flags2, handler.kind, MITYPE_SETFLAG2, handler.value1, handler.value2);
		break;
	case MITYPE_SETFLAG3:
	case MITYPE_CLRFLAG3:
	case MITYPE_SCFLAGS3:
		MapKeysSetFlags(info.flags3, handler.kind, MITYPE_SETFLAG3, handler.value1, handler.value2);
		break;
	case MITYPE_COMPATFLAG:
	{
		// The switch is optional: a key alone turns the option on.
		int set = 1;
		if (parse.format == FormatNew)
		{
			if (parse.CheckAssign())
			{
				parse.sc.MustGetNumber();
				set = parse.sc.IntValue;
			}
		}
		else if (parse.sc.CheckNumber())
		{
			set = parse.sc.IntValue;
		}
		if (set != 0)
		{
			info.CompatFlags |= handler.value1;
			info.CompatFlags2 |= handler.value2;
		}
		else
		{
			info.CompatFlags &= ~handler.value1;
			info.CompatFlags2 &= ~handler.value2;
		}
		info.CompatMask |= handler.value1;
		info.CompatMask2 |= handler.value2;
		break;
	}
	}
}

namespace
{

int MapKeysReadInt(FMapInfoParser &parse)
{
	parse.ParseAssign();
	parse.sc.MustGetNumber();
	return parse.sc.IntValue;
}

double MapKeysReadFloat(FMapInfoParser &parse)
{
	parse.ParseAssign();
	parse.sc.MustGetFloat();
	return parse.sc.FloatValue;
}

void MapKeysReadName(FMapInfoParser &parse, FString &out)
{
	parse.ParseAssign();
	parse.ParseLumpOrTextureName(out);
}

PalEntry MapKeysReadColor(FMapInfoParser &parse)
{
	parse.ParseAssign();
	parse.sc.MustGetString();
	const uint32_t rgb = uint32_t(V_GetColor(nullptr, parse.sc));
	return PalEntry{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0};
}

// Half the number, toward zero, kept within the range of the stored byte.
int8_t MapKeysWallShade(FMapInfoParser &parse)
{
	const int shade = MapKeysReadInt(parse) / 2;
	return int8_t(std::clamp(shade, -128, 127));
}

void MapKeysReadSky(FMapInfoParser &parse, FString &sky, float &speed)
{
	MapKeysReadName(parse, sky);
	if (parse.CheckFloat())
	{
		double value = parse.sc.FloatValue;
		if (parse.OrsekStyle)
			value /= 256;
		speed = float(value * 0.035);
	}
}

// A hexadecimal identifier as a 32-bit unsigned long reads it: a value too
// big for 32 bits is held at the largest.
uint32_t MapKeysHexId(const char *text)
{
	const unsigned long value = strtoul(text, nullptr, 16);
	return value > 0xFFFFFFFFul ? 0xFFFFFFFFu : uint32_t(value);
}

// The name after "=" and the demanded "," of the end-text keys.
FName MapKeysExitName(FMapInfoParser &parse)
{
	parse.ParseAssign();
	parse.sc.MustGetString();
	const FName name(parse.sc.TokenText);
	parse.ParseComma();
	return name;
}

} // namespace

DEFINE_MAP_OPTION(hazardflash, true)
{
	info->HazardFlash = MapKeysReadColor(parse);
}

DEFINE_MAP_OPTION(hazardcolor, true)
{
	info->HazardColor = MapKeysReadColor(parse);
}

DEFINE_MAP_OPTION(defaultenvironment, false)
{
	parse.ParseAssign();
	if (parse.sc.CheckNumber())
	{
		uint32_t id = uint32_t(parse.sc.IntValue) << 8;
		if (parse.CheckNumber())
			id |= uint32_t(parse.sc.IntValue);
		info->DefaultEnvironment = id;
		return;
	}
	parse.sc.MustGetString();
	const int id = MapInfoEnvironmentID != nullptr ? MapInfoEnvironmentID(parse.sc.TokenText) : -1;
	if (id < 0)
	{
		parse.sc.ScriptMessage("Unknown sound environment '%s'\n", parse.sc.TokenText);
		info->DefaultEnvironment = 0;
	}
	else
	{
		info->DefaultEnvironment = uint32_t(id);
	}
}

DEFINE_MAP_OPTION(textpic, false)
{
	const FName exit = MapKeysExitName(parse);
	parse.ParseExitBackdrop(exit, info, true);
}

DEFINE_MAP_OPTION(textflat, false)
{
	const FName exit = MapKeysExitName(parse);
	parse.ParseExitBackdrop(exit, info, false);
}

DEFINE_MAP_OPTION(textmusic, false)
{
	const FName exit = MapKeysExitName(parse);
	parse.ParseExitMusic(exit, info);
}

DEFINE_MAP_OPTION(exittext, false)
{
	const FName exit = MapKeysExitName(parse);
	parse.ParseExitText(exit, info);
}

DEFINE_MAP_OPTION(mapbackground, true)
{
	MapKeysReadName(parse, info->MapBackground);
}

DEFINE_MAP_OPTION(teamdamage, true)
{
	info->teamdamage = MapKeysReadFloat(parse);
}

DEFINE_MAP_OPTION(f1, true)
{
	MapKeysReadName(parse, info->F1Pic);
}

DEFINE_MAP_OPTION(bordertexture, true)
{
	MapKeysReadName(parse, info->BorderTexture);
}

DEFINE_MAP_OPTION(slideshow, false)
{
	parse.ParseAssign();
	parse.sc.MustGetString();
	info->SlideShow = FName(parse.sc.TokenText);
}

DEFINE_MAP_OPTION(deathsequence, false)
{
	parse.ParseAssign();
	parse.sc.MustGetString();
	info->DeathSequence = FName(parse.sc.TokenText);
}

DEFINE_MAP_OPTION(translator, true)
{
	MapKeysReadName(parse, info->Translator);
}

DEFINE_MAP_OPTION(soundinfo, true)
{
	MapKeysReadName(parse, info->SoundInfo);
}

DEFINE_MAP_OPTION(sndinfo, true)
{
	MapKeysReadName(parse, info->SoundInfo);
}

DEFINE_MAP_OPTION(sndseq, true)
{
	MapKeysReadName(parse, info->SndSeq);
}

DEFINE_MAP_OPTION(redirect, true)
{
	parse.ParseAssign();
	parse.sc.MustGetString();
	info->RedirectType = FName(parse.sc.TokenText);
	parse.ParseComma();
	parse.ParseNextMap(info->RedirectMap);
}

DEFINE_MAP_OPTION(PrecacheClasses, true)
{
	parse.ParseAssign();
	do
	{
		parse.sc.MustGetString();
		info->PrecacheClasses.Push(FName(parse.sc.TokenText));
	} while (parse.sc.CheckString(","));
}

DEFINE_MAP_OPTION(PrecacheTextures, true)
{
	parse.ParseAssign();
	do
	{
		parse.sc.MustGetString();
		info->PrecacheTextures.Push(FString(parse.sc.TokenText));
	} while (parse.sc.CheckString(","));
}

DEFINE_MAP_OPTION(EventHandlers, true)
{
	parse.ParseAssign();
	do
	{
		parse.sc.MustGetString();
		info->EventHandlers.Push(FString(parse.sc.TokenText));
	} while (parse.sc.CheckString(","));
}

DEFINE_MAP_OPTION(PrecacheSounds, true)
{
	parse.ParseAssign();
	do
	{
		parse.sc.MustGetString();
		const int id = S_FindSound(parse.sc.TokenText);
		if (id == 0)
			parse.sc.ScriptMessage("Unknown sound \"%s\"", parse.sc.TokenText);
		else
			info->PrecacheSounds.Push(FSoundID(id));
	} while (parse.sc.CheckString(","));
}

DEFINE_MAP_OPTION(specialaction, true)
{
	parse.ParseAssign();
	// The old syntax has no "," of its own: it is read as a separate token
	// only in C mode.
	const bool oldformat = parse.format != FormatNew;
	if (oldformat)
		parse.sc.SetCMode(true);
	FMapSpecialAction action;
	parse.sc.MustGetString();
	action.Type = FName(parse.sc.TokenText);
	parse.sc.CheckString(",");
	parse.sc.MustGetString();
	int min_args = 0;
	const int special = P_FindLineSpecial(parse.sc.TokenText, &min_args);
	if (special == 0 || min_args < 0)
		parse.sc.ScriptError("Unknown specialaction '%s'", parse.sc.TokenText);
	action.Action = uint8_t(special);
	for (int j = 0; j < 5 && parse.sc.CheckString(","); j++)
	{
		parse.sc.MustGetNumber();
		action.Args[j] = parse.sc.IntValue;
	}
	if (oldformat)
		parse.sc.SetCMode(false);
	info->SpecialActions.Push(action);
}

DEFINE_MAP_OPTION(enterpic, true)
{
	MapKeysReadName(parse, info->EnterPic);
}

DEFINE_MAP_OPTION(exitpic, true)
{
	MapKeysReadName(parse, info->ExitPic);
}

DEFINE_MAP_OPTION(interpic, true)
{
	MapKeysReadName(parse, info->ExitPic);
}

DEFINE_MAP_OPTION(airsupply, true)
{
	info->airsupply = MapKeysReadInt(parse);
}

DEFINE_MAP_OPTION(aircontrol, true)
{
	info->aircontrol = MapKeysReadFloat(parse);
}

DEFINE_MAP_OPTION(gravity, true)
{
	info->gravity = MapKeysReadFloat(parse);
}

DEFINE_MAP_OPTION(horizwallshade, true)
{
	info->HorizWallShade = MapKeysWallShade(parse);
}

DEFINE_MAP_OPTION(vertwallshade, true)
{
	info->VertWallShade = MapKeysWallShade(parse);
}

DEFINE_MAP_OPTION(warptrans, true)
{
	info->WarpTrans = MapKeysReadInt(parse);
}

DEFINE_MAP_OPTION(cdid, true)
{
	parse.ParseAssign();
	parse.sc.MustGetString();
	info->CDId = MapKeysHexId(parse.sc.TokenText);
}

DEFINE_MAP_OPTION(cdtrack, true)
{
	info->CDTrack = MapKeysReadInt(parse);
}

DEFINE_MAP_OPTION(evenlighting, true)
{
	(void)parse;
	info->VertWallShade = info->HorizWallShade = 0;
}

DEFINE_MAP_OPTION(fadetable, true)
{
	MapKeysReadName(parse, info->FadeTable);
}

DEFINE_MAP_OPTION(mapintermusic, true)
{
	parse.ParseAssign();
	parse.sc.MustGetString();
	const FName mapname(parse.sc.TokenText);
	parse.ParseComma();
	std::pair<FString, int> music;
	parse.ParseMusic(music.first, music.second);
	info->MapInterMusic.Insert(mapname, music);
}

DEFINE_MAP_OPTION(intermusic, true)
{
	parse.ParseAssign();
	parse.ParseMusic(info->InterMusic, info->InterMusicOrder);
}

DEFINE_MAP_OPTION(music, true)
{
	parse.ParseAssign();
	parse.ParseMusic(info->Music, info->musicorder);
}

DEFINE_MAP_OPTION(sucktime, true)
{
	info->sucktime = MapKeysReadInt(parse);
}

DEFINE_MAP_OPTION(par, true)
{
	info->partime = MapKeysReadInt(parse);
}

DEFINE_MAP_OPTION(partime, true)
{
	info->partime = MapKeysReadInt(parse);
}

DEFINE_MAP_OPTION(titlepatch, true)
{
	MapKeysReadName(parse, info->TitlePatch);
}

DEFINE_MAP_OPTION(outsidefog, true)
{
	info->OutsideFog = MapKeysReadColor(parse);
}

DEFINE_MAP_OPTION(fade, true)
{
	info->FadeColor = MapKeysReadColor(parse);
}

DEFINE_MAP_OPTION(skybox, true)
{
	MapKeysReadName(parse, info->Sky1);
	info->Sky1Speed = 0;
}

DEFINE_MAP_OPTION(sky2, true)
{
	MapKeysReadSky(parse, info->Sky2, info->Sky2Speed);
}

DEFINE_MAP_OPTION(sky1, true)
{
	MapKeysReadSky(parse, info->Sky1, info->Sky1Speed);
}

DEFINE_MAP_OPTION(cluster, true)
{
	info->cluster = MapKeysReadInt(parse);
	if (FindClusterInfo(info->cluster) == &DefaultClusterInfo)
	{
		cluster_info_t &clust = wadclusterinfos[wadclusterinfos.Push(cluster_info_t())];
		clust.Reset();
		clust.cluster = info->cluster;
		// The numbered style has no hub key: its clusters are all hubs.
		if (parse.OrsekStyle)
			clust.flags |= CLUSTER_HUB;
	}
}

DEFINE_MAP_OPTION(secret, true)
{
	parse.ParseAssign();
	parse.ParseNextMap(info->NextSecretMap);
}

DEFINE_MAP_OPTION(secretnext, true)
{
	parse.ParseAssign();
	parse.ParseNextMap(info->NextSecretMap);
}

DEFINE_MAP_OPTION(next, true)
{
	parse.ParseAssign();
	parse.ParseNextMap(info->NextMap);
}

DEFINE_MAP_OPTION(levelnum, true)
{
	info->levelnum = MapKeysReadInt(parse);
}
