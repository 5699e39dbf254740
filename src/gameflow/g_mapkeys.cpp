// The keys of a map block: the flag keys, which set, clear or ignore bits of
// the definition's flag words, and the map options with values, each
// registered as a record of its own.

#include <algorithm>
#include <cstdlib>

#include "console/v_getcolor.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "mapspecials/p_lnspec.h"
#include "sound/s_environment.h"

using enum EMIType;

// Each entry holds a name, a kind and two values, and a nullptr name ends the table. For the flag
// kinds the values go to MapKeysSetFlags. For CompatFlag, value1 belongs to CompatFlags and value2
// to CompatFlags2. Ignore and EatNext use neither value. Pairs such as allowfreelook and
// nofreelook each set one bit and clear the other's, so the later key in a block wins.
FMapFlagHandler MapFlagHandlers[] = {
    {"nointermission", SetFlag, 0x00000001, 0x00000000},
    {"intermission", ClearFlag, 0x00000001, 0x00000000},
    {"doublesky", SetFlag, 0x00000004, 0x00000000},
    {"nosoundclipping", Ignore, 0x00000000, 0x00000000},
    {"allowmonstertelefrags", SetFlag, 0x00000400, 0x00000000},
    {"map07special", SetFlag, 0x00000010, 0x00000000},
    {"baronspecial", SetFlag, 0x00000020, 0x00000000},
    {"cyberdemonspecial", SetFlag, 0x00000040, 0x00000000},
    {"spidermastermindspecial", SetFlag, 0x00000080, 0x00000000},
    {"minotaurspecial", SetFlag, 0x00200000, 0x00000000},
    {"dsparilspecial", SetFlag, 0x00400000, 0x00000000},
    {"ironlichspecial", SetFlag, 0x00100000, 0x00000000},
    {"specialaction_exitlevel", SetClearFlags, 0x00000000, 0xFFFFFCFF},
    {"specialaction_opendoor", SetClearFlags, 0x00000200, 0xFFFFFCFF},
    {"specialaction_lowerfloor", SetClearFlags, 0x00000100, 0xFFFFFCFF},
    {"specialaction_lowerfloortohighest", SetClearFlags, 0x00000300, 0xFFFFFCFF},
    {"specialaction_killmonsters", SetFlag, 0x00800000, 0x00000000},
    {"lightning", SetFlag, 0x01000000, 0x00000000},
    {"smoothlighting", SetFlag2, 0x01000000, 0x00000000},
    {"noautosequences", SetFlag, 0x00001000, 0x00000000},
    {"autosequences", ClearFlag, 0x00001000, 0x00000000},
    {"forcenoskystretch", SetFlag, 0x00002000, 0x00000000},
    {"skystretch", ClearFlag, 0x00002000, 0x00000000},
    {"allowfreelook", SetClearFlags, 0x00020000, 0xFFFEFFFF},
    {"nofreelook", SetClearFlags, 0x00010000, 0xFFFDFFFF},
    {"allowjump", ClearFlag, 0x00008000, 0x00000000},
    {"nojump", SetFlag, 0x00008000, 0x00000000},
    {"fallingdamage", SetClearFlags, 0x00080000, 0xFFFBFFFF},
    {"oldfallingdamage", SetClearFlags, 0x00040000, 0xFFF7FFFF},
    {"forcefallingdamage", SetClearFlags, 0x00040000, 0xFFF7FFFF},
    {"calvurfallingdamage", SetFlag, 0x000C0000, 0x00000000},
    {"nofallingdamage", SetClearFlags, 0x00000000, 0xFFF3FFFF},
    {"noallies", SetFlag, 0x20000000, 0x00000000},
    {"filterstarts", SetFlag, 0x02000000, 0x00000000},
    {"useplayerstartz", SetFlag, 0x08000000, 0x00000000},
    {"randomplayerstarts", SetFlag2, 0x00000001, 0x00000000},
    {"activateowndeathspecials", SetFlag, 0x00000800, 0x00000000},
    {"killeractivatesdeathspecials", ClearFlag, 0x00000800, 0x00000000},
    {"missilesactivateimpactlines", SetFlag2, 0x00000010, 0x00000000},
    {"missileshootersactivateimpactlines", ClearFlag2, 0x00000010, 0x00000000},
    {"noinventorybar", SetFlag, 0x00000002, 0x00000000},
    {"deathslideshow", Ignore, 0x00000000, 0x00000000},
    {"strictmonsteractivation", ClearFlag2, 0x00000004, 0x00000008},
    {"laxmonsteractivation", SetFlag2, 0x00000004, 0x00000008},
    {"additive_scrollers", CompatFlag, 0x00008000, 0x00000000},
    {"keepfullinventory", SetFlag2, 0x00000040, 0x00000000},
    {"resetitems", SetFlag3, 0x00000002, 0x00000000},
    {"monsterfallingdamage", SetFlag2, 0x00000100, 0x00000000},
    {"nomonsterfallingdamage", ClearFlag2, 0x00000100, 0x00000000},
    {"clipmidtextures", SetFlag2, 0x00000200, 0x00000000},
    {"wrapmidtextures", SetFlag2, 0x00000400, 0x00000000},
    {"allowcrouch", ClearFlag, 0x00004000, 0x00000000},
    {"nocrouch", SetFlag, 0x00004000, 0x00000000},
    {"pausemusicinmenus", SetFlag2, 0x00001000, 0x00000000},
    {"noinfighting", SetClearFlags2, 0x00004000, 0xFFFFDFFF},
    {"normalinfighting", SetClearFlags2, 0x00000000, 0xFFFF9FFF},
    {"totalinfighting", SetClearFlags2, 0x00002000, 0xFFFFBFFF},
    {"infiniteflightpowerup", SetFlag2, 0x00010000, 0x00000000},
    {"noinfiniteflightpowerup", ClearFlag2, 0x00010000, 0x00000000},
    {"allowrespawn", SetFlag2, 0x00020000, 0x00000000},
    {"teamplayon", SetClearFlags2, 0x00040000, 0xFFF7FFFF},
    {"teamplayoff", SetClearFlags2, 0x00080000, 0xFFFBFFFF},
    {"checkswitchrange", SetFlag2, 0x00000800, 0x00000000},
    {"nocheckswitchrange", ClearFlag2, 0x00000800, 0x00000000},
    {"grinding_polyobj", SetFlag2, 0x02000000, 0x00000000},
    {"no_grinding_polyobj", ClearFlag2, 0x02000000, 0x00000000},
    {"resetinventory", SetFlag2, 0x04000000, 0x00000000},
    {"resethealth", SetFlag2, 0x08000000, 0x00000000},
    {"endofgame", SetFlag2, 0x20000000, 0x00000000},
    {"nostatistics", SetFlag2, 0x10000000, 0x00000000},
    {"noautosavehint", SetFlag2, 0x40000000, 0x00000000},
    {"forgetstate", SetFlag2, 0x80000000, 0x00000000},
    {"rememberstate", ClearFlag2, 0x80000000, 0x00000000},
    {"unfreezesingleplayerconversations", SetFlag2, 0x00100000, 0x00000000},
    {"spawnwithweaponraised", SetFlag2, 0x00000080, 0x00000000},
    {"needclustertext", SetFlag3, 0x00000004, 0x00000000},
    {"noclustertext", SetFlag3, 0x00000008, 0x00000000},
    {"forcefakecontrast", SetFlag3, 0x00000001, 0x00000000},
    {"nobotnodes", Ignore, 0x00000000, 0x00000000},
    {"compat_shorttex", CompatFlag, 0x00000001, 0x00000000},
    {"compat_stairs", CompatFlag, 0x00000002, 0x00000000},
    {"compat_limitpain", CompatFlag, 0x00000004, 0x00000000},
    {"compat_nopassover", CompatFlag, 0x00000010, 0x00000000},
    {"compat_notossdrops", CompatFlag, 0x00000080, 0x00000000},
    {"compat_useblocking", CompatFlag, 0x00000100, 0x00000000},
    {"compat_nodoorlight", CompatFlag, 0x00000200, 0x00000000},
    {"compat_sorlescroll", CompatFlag, 0x00000400, 0x00000000},
    {"compat_soundtarget", CompatFlag, 0x00000800, 0x00000000},
    {"compat_dehhealth", CompatFlag, 0x00001000, 0x00000000},
    {"compat_trace", CompatFlag, 0x00002000, 0x00000000},
    {"compat_dropoff", CompatFlag, 0x00004000, 0x00000000},
    {"compat_boomscroll", CompatFlag, 0x00008000, 0x00000000},
    {"compat_invisibility", CompatFlag, 0x00010000, 0x00000000},
    {"compat_silent_instant_floors", CompatFlag, 0x00020000, 0x00000000},
    {"compat_sectorsounds", CompatFlag, 0x00040000, 0x00000000},
    {"compat_missileclip", CompatFlag, 0x00080000, 0x00000000},
    {"compat_crossdropoff", CompatFlag, 0x00100000, 0x00000000},
    {"compat_anybossdeath", CompatFlag, 0x00200000, 0x00000000},
    {"compat_minotaur", CompatFlag, 0x00400000, 0x00000000},
    {"compat_mushroom", CompatFlag, 0x00800000, 0x00000000},
    {"compat_mbfmonstermove", CompatFlag, 0x01000000, 0x00000000},
    {"compat_corpsegibs", CompatFlag, 0x02000000, 0x00000000},
    {"compat_noblockfriends", CompatFlag, 0x04000000, 0x00000000},
    {"compat_spritesort", CompatFlag, 0x08000000, 0x00000000},
    {"compat_light", CompatFlag, 0x20000000, 0x00000000},
    {"compat_polyobj", CompatFlag, 0x40000000, 0x00000000},
    {"compat_maskedmidtex", CompatFlag, 0x80000000, 0x00000000},
    {"compat_badangles", CompatFlag, 0x00000000, 0x00000001},
    {"compat_floormove", CompatFlag, 0x00000000, 0x00000002},
    {"compat_soundcutoff", CompatFlag, 0x00000000, 0x00000004},
    {"compat_pointonline", CompatFlag, 0x00000000, 0x00000008},
    {"compat_multiexit", CompatFlag, 0x00000000, 0x00000010},
    {"compat_teleport", CompatFlag, 0x00000000, 0x00000020},
    {"compat_pushwindow", CompatFlag, 0x00000000, 0x00000040},
    {"cd_start_track", EatNext, 0x00000000, 0x00000000},
    {"cd_end1_track", EatNext, 0x00000000, 0x00000000},
    {"cd_end2_track", EatNext, 0x00000000, 0x00000000},
    {"cd_end3_track", EatNext, 0x00000000, 0x00000000},
    {"cd_intermission_track", EatNext, 0x00000000, 0x00000000},
    {"cd_title_track", EatNext, 0x00000000, 0x00000000},
    {nullptr, Ignore, 0, 0},
};

namespace
{

// Relies on each word's three kinds being declared in the order Set, Clear, SetClear, so that kind
// minus base is 0, 1 or something else. Set ORs both values in. Clear removes value1, then adds
// value2. SetClear keeps only the bits of the mask value2, then adds value1: for noinfighting on a
// word holding 0x6000, (0x6000 & 0xFFFFDFFF) | 0x4000 = 0x4000.
void MapKeysSetFlags(uint32_t &word, EMIType kind, EMIType base, uint32_t value1, uint32_t value2)
{
	switch (int(kind) - int(base))
	{
	case 0:
		word |= value1 | value2;
		break;
	case 1:
		// strictmonsteractivation takes this path: it clears 0x4 but sets 0x8.
		// laxmonsteractivation sets that same 0x8 along with 0x4, so the two keys differ only in
		// 0x4.
		word = (word & ~value1) | value2;
		break;
	default:
		word = (word & value2) | value1;
		break;
	}
}

} // namespace

// Applies one table entry to the map definition, reading from the parser only the tokens that the
// entry's kind takes.
void ApplyMapFlag(FMapInfoParser &parse, const FMapFlagHandler &handler, level_info_t &info)
{
	switch (handler.kind)
	{
	case Ignore:
		break;
	// Reads "=" and one string token and drops them, so the key is accepted with its value but has
	// no effect.
	case EatNext:
		parse.ParseAssign();
		parse.sc.MustGetString();
		break;
	case SetFlag:
	case ClearFlag:
	case SetClearFlags:
		// The base passed must be the Set kind of the same word, because MapKeysSetFlags chooses
		// its case from the difference.
		MapKeysSetFlags(info.flags, handler.kind, SetFlag, handler.value1, handler.value2);
		break;
	case SetFlag2:
	case ClearFlag2:
	case SetClearFlags2:
		MapKeysSetFlags(info.flags2, handler.kind, SetFlag2, handler.value1, handler.value2);
		break;
	case SetFlag3:
	case ClearFlag3:
	case SetClearFlags3:
		MapKeysSetFlags(info.flags3, handler.kind, SetFlag3, handler.value1, handler.value2);
		break;
	case CompatFlag:
	{
		// The switch is optional: a key alone turns the option on.
		int set = 1;
		// The new format wants "=" before the number, while the old format takes the number right
		// after the key. When no number is given, the option is turned on.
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
		// Any nonzero number turns the option on, so 2 counts like 1, and 0 turns it off.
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
		// The mask gains the bits in both cases, so an option switched off with 0 is still marked
		// as given by this map.
		info.CompatMask |= handler.value1;
		info.CompatMask2 |= handler.value2;
		break;
	}
	}
}

namespace
{

// These readers all take the assignment first, then demand their value. MapKeysReadName leaves the
// reading of the name to ParseLumpOrTextureName.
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
	// V_GetColor gives a packed value. Its three low bytes go, lowest first, into the PalEntry
	// constructor, with 0 in the fourth place.
	const uint32_t rgb = uint32_t(V_GetColor(nullptr, parse.sc));
	return PalEntry{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0};
}

// Half the number, toward zero, kept within the range of the stored byte.
int8_t MapKeysWallShade(FMapInfoParser &parse)
{
	// Integer division truncates toward zero: 25 gives 12, -25 gives -12, and 300 gives 150, which
	// the clamp holds at 127.
	const int shade = MapKeysReadInt(parse) / 2;
	return int8_t(std::clamp(shade, -128, 127));
}

void MapKeysReadSky(FMapInfoParser &parse, FString &sky, float &speed)
{
	MapKeysReadName(parse, sky);
	// The speed is optional and leaves the previous value when absent. In OrsekStyle it is first
	// divided by 256, so 256 there and 1 otherwise both become 0.035.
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
	// strtoul reads base 16, accepts an optional 0x prefix and gives 0 when the text starts with
	// no hex digit. A value beyond unsigned long comes back as ULONG_MAX and is then held at
	// 0xFFFFFFFF.
	const unsigned long value = strtoul(text, nullptr, 16);
	return value > 0xFFFFFFFFul ? 0xFFFFFFFFu : uint32_t(value);
}

// The name after "=" and the demanded "," of the end-text keys.
FName MapKeysExitName(FMapInfoParser &parse)
{
	// Leaves the scanner past the comma, so the caller reads what follows it.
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
		// Either one or two numbers, or an environment name. Numbers are packed as first << 8 |
		// second, so 1 and 5 give 0x105 = 261, and a lone 1 gives 256.
		uint32_t id = uint32_t(parse.sc.IntValue) << 8;
		if (parse.CheckNumber())
			id |= uint32_t(parse.sc.IntValue);
		info->DefaultEnvironment = id;
		return;
	}
	parse.sc.MustGetString();
	const ReverbContainer *env = S_FindEnvironment(parse.sc.TokenText);
	// An unknown name is reported without stopping the parse, and the map's environment becomes 0.
	if (env == nullptr)
	{
		parse.sc.ScriptMessage("Unknown sound environment '%s'\n", parse.sc.TokenText);
		info->DefaultEnvironment = 0;
	}
	else
	{
		info->DefaultEnvironment = env->ID;
	}
}

// The four end-text keys share the name-then-comma prefix. textpic and textflat differ only in the
// flag they pass to ParseExitBackdrop.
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
	// Stored as an FName, with no check here that anything of that name exists.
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

// soundinfo and sndinfo are two spellings of the same field, as are par and partime, exitpic and
// interpic, and secret and secretnext.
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
	// The redirect type name comes before a required comma, followed by the map as ParseNextMap
	// reads it.
	parse.sc.MustGetString();
	info->RedirectType = FName(parse.sc.TokenText);
	parse.ParseComma();
	parse.ParseNextMap(info->RedirectMap);
}

DEFINE_MAP_OPTION(PrecacheClasses, true)
{
	parse.ParseAssign();
	// At least one name is read, and the list goes on while a comma follows. Entries are appended,
	// so using the key twice adds to the list.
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
		// S_FindSound gives 0 for a name it does not know. Such a sound is reported and left out,
		// and the rest of the list is still read.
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
	// Only the old format switches C mode on, and only the old format switches it off again before
	// the action is stored.
	if (oldformat)
		parse.sc.SetCMode(true);
	FMapSpecialAction action;
	parse.sc.MustGetString();
	action.Type = FName(parse.sc.TokenText);
	// The comma between the type and the special is optional in both formats.
	parse.sc.CheckString(",");
	parse.sc.MustGetString();
	int min_args = 0;
	const int special = P_FindLineSpecial(parse.sc.TokenText, &min_args);
	// A special of 0 or a negative minimum argument count is an error.
	if (special == 0 || min_args < 0)
		parse.sc.ScriptError("Unknown specialaction '%s'", parse.sc.TokenText);
	action.Action = uint8_t(special);
	// At most five numeric arguments are read, each after a comma. Reading stops at the first
	// missing comma, and a comma after the fifth argument is left unread.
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

// Read as a string token so that MapKeysHexId can take it as hex.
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
	// Takes no value. It zeroes both shades, undoing any horizwallshade or vertwallshade given
	// earlier in the block, though later ones still apply.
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
	// The map name comes first, then a required comma, then the music and its order, stored under
	// that map name.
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
	// skybox reads no speed and sets Sky1's speed to 0, unlike sky1.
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
	// FindClusterInfo returning the shared default means no record has this number yet. A new one
	// is then pushed, reset and numbered, with Push giving its index.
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
	// next fills NextMap through the same ParseNextMap reader that secret uses for NextSecretMap.
	parse.ParseNextMap(info->NextMap);
}

DEFINE_MAP_OPTION(levelnum, true)
{
	info->levelnum = MapKeysReadInt(parse);
}
