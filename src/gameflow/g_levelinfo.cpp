// Map definitions: their defaults, copies and lookups.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acs/p_acs.h"
#include "actors/info.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_setup.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "video/gi.h"

// Keeps the map definitions in wadlevelinfos, with TheDefaultLevelInfo as the stand-by for an
// unknown map name. FLevelSnapshot owns its compressed payload, so copies duplicate it and moves
// take it over. The lookups search the list by name, by level number, by a held redirect item or
// by a warp number. G_ClearSnapshots and P_RemoveDefereds clear the stored snapshots and deferred
// actions across the list.
TArray<level_info_t> wadlevelinfos;
// Returned by FindLevelInfo when no definition matches and a default is allowed; isValid accepts
// it even without a MapName.
level_info_t TheDefaultLevelInfo;
TMap<int, FString> OrsekMusic;

// Collects Sky1 of each definition with LEVEL_DOUBLESKY, in list order; a repeated sky name
// appears once per definition.
TArray<FString> G_DoubleSkyNames()
{
	TArray<FString> names;
	for (const level_info_t &info : wadlevelinfos)
	{
		if (info.flags & LEVEL_DOUBLESKY)
			names.Push(info.Sky1);
	}
	return names;
}

namespace
{

// The caller owns the returned new[] buffer of PackedSize bytes; a null payload stays null.
char *CopyPayload(const FCompressedBuffer &buffer)
{
	if (buffer.Payload == nullptr)
		return nullptr;
	char *copy = new char[buffer.PackedSize];
	memcpy(copy, buffer.Payload, buffer.PackedSize);
	return copy;
}

} // namespace

FLevelSnapshot::FLevelSnapshot(const FLevelSnapshot &other) : FCompressedBuffer(other)
{
	Payload = CopyPayload(other);
}

// The copy is taken before the old payload is freed, so a failing allocation leaves this snapshot
// whole.
FLevelSnapshot &FLevelSnapshot::operator=(const FLevelSnapshot &other)
{
	if (&other != this)
	{
		char *copy = CopyPayload(other);
		delete[] Payload;
		FCompressedBuffer::operator=(other);
		Payload = copy;
	}
	return *this;
}

// Takes over buffer's payload without copying; the old one is freed unless it is the same pointer,
// and buffer is left without a payload.
FLevelSnapshot &FLevelSnapshot::operator=(FCompressedBuffer &&buffer)
{
	if (buffer.Payload != Payload)
		delete[] Payload;
	FCompressedBuffer::operator=(buffer);
	buffer.Payload = nullptr;
	return *this;
}

// Frees the payload and zeroes every size and method field, leaving an empty snapshot.
void FLevelSnapshot::Clean()
{
	delete[] Payload;
	Payload = nullptr;
	UnpackedSize = PackedSize = 0;
	ZipMethod = ZipFlags = 0;
	Checksum = 0;
}

void level_info_t::Reset()
{
	levelnum = 0;
	MapName = "";
	NextMap = "";
	NextSecretMap = "";
	TitlePatch = "";
	Sky1 = Sky2 = "-NOFLAT-";
	FadeTable = "COLORMAP";
	F1Pic = "";
	BorderTexture = "";
	MapBackground = "";
	cluster = 0;
	partime = 0;
	sucktime = 0;
	flags = 0;
	// The third game's maps leave line activation strict unless they say
	// otherwise; every other game's are lax.
	flags2 = gameinfo.gametype == GAME_Orsek ? 0u : uint32_t(LEVEL2_LAXMONSTERACTIVATION);
	flags3 = 0;
	Music = "";
	LevelName = "";
	VertWallShade = 8;
	HorizWallShade = -8;
	musicorder = 0;
	Snapshot.Clean();
	deferred.Clear();
	Sky1Speed = Sky2Speed = 0;
	FadeColor = {0, 0, 0, 0};
	OutsideFog = {0, 0, 0, 0xff}; // 0xff000000: no fog
	CDTrack = 0;
	CDId = 0;
	gravity = 0;
	aircontrol = 0;
	WarpTrans = 0;
	airsupply = 20;
	CompatFlags = CompatFlags2 = 0;
	CompatMask = CompatMask2 = 0;
	Translator = "";
	DefaultEnvironment = 0;
	HazardColor = {0, 0x42, 0, 0xff}; // 0xff004200
	HazardFlash = {0, 0xff, 0, 0xff}; // 0xff00ff00
	RedirectType = NAME_None;
	RedirectMap = "";
	EnterPic = "";
	ExitPic = "";
	InterMusic = "";
	InterMusicOrder = 0;
	SoundInfo = "";
	SndSeq = "";
	teamdamage = 0;
	SpecialActions.Clear();
	PrecacheSounds.Clear();
}

bool level_info_t::isValid() const
{
	return MapName.Len() != 0 || this == &TheDefaultLevelInfo;
}

// Returns the first case-insensitive match on MapName. The default is given sky names and a title
// only while its LevelName is empty, so it is set up on first use.
level_info_t *FindLevelInfo(const char *mapname, bool allowdefault)
{
	for (level_info_t &info : wadlevelinfos)
	{
		if (info.MapName.CompareNoCase(mapname) == 0)
			return &info;
	}
	if (!allowdefault)
		return nullptr;
	if (TheDefaultLevelInfo.LevelName.IsEmpty())
	{
		TheDefaultLevelInfo.Sky1 = TheDefaultLevelInfo.Sky2 = "SKY1";
		TheDefaultLevelInfo.LevelName = "Unnamed";
	}
	return &TheDefaultLevelInfo;
}

level_info_t *FindLevelByNum(int num)
{
	for (level_info_t &info : wadlevelinfos)
	{
		if (info.levelnum == num)
			return &info;
	}
	return nullptr;
}

FString level_info_t::LookupLevelName() const
{
	if (!(flags & LEVEL_LOOKUPLEVELNAME))
		return LevelName;

	const char *text = GStrings[LevelName];
	if (text == nullptr)
		return LevelName;

	// Localised titles often repeat the map's number ("E1M1: Cellar",
	// "1: Front Hall"); the level name display adds it itself.
	char prefix[32];
	const char *name = MapName.GetChars();
	prefix[0] = '\0';
	// Prefix example: "E1M1" gives "E1M1: ", "MAP07" gives "7: ", "LEVEL12" gives "12: "; for
	// MAP07 the text "7: Tower" becomes "Tower". Other names get no prefix and keep the whole
	// text.
	if (strlen(name) > 3 && name[0] == 'E' && name[2] == 'M')
		snprintf(prefix, sizeof(prefix), "%s: ", name);
	else if (strncmp(name, "MAP", 3) == 0)
		snprintf(prefix, sizeof(prefix), "%d: ", atoi(name + 3));
	else if (strlen(name) > 5 && strncmp(name, "LEVEL", 5) == 0)
		snprintf(prefix, sizeof(prefix), "%d: ", atoi(name + 5));

	const char *after = prefix[0] != '\0' ? strstr(text, prefix) : nullptr;
	return after != nullptr ? FString(after + strlen(prefix)) : FString(text);
}

// Redirects only when RedirectType names an actor class, a player in the game holds such an item,
// and RedirectMap has map data; otherwise null. The lookup allows the default, so an undefined
// RedirectMap yields TheDefaultLevelInfo.
level_info_t *level_info_t::CheckLevelRedirect()
{
	if (RedirectType == NAME_None)
		return nullptr;
	PClass *type = PClass::FindClass(RedirectType);
	if (type == nullptr || !type->InheritsFrom(RUNTIME_CLASS(AActor)))
		return nullptr;
	PClassActor *item = static_cast<PClassActor *>(type);

	bool held = false;
	for (int i = 0; i < MAXPLAYERS && !held; i++)
	{
		if (playeringame[i] && players[i].mo != nullptr && players[i].mo->FindInventory(item, false) != nullptr)
			held = true;
	}
	if (!held || !P_CheckMapData(RedirectMap.GetChars()))
		return nullptr;
	return FindLevelInfo(RedirectMap.GetChars(), true);
}

bool CheckWarpTransMap(FString &mapname, bool substitute)
{
	const char *name = mapname.GetChars();
	// Accepts only names starting "&wt@", the w and t in either case.
	if (name[0] != '&' || (name[1] | 0x20) != 'w' || (name[2] | 0x20) != 't' || name[3] != '@')
		return false;

	// A number too large for an int matches no warp number; clamping keeps
	// the conversion defined.
	long number = strtol(name + 4, nullptr, 10);
	// Searched from the end, so the last definition with the number wins.
	for (int i = int(wadlevelinfos.Size()) - 1; i >= 0; i--)
	{
		if (wadlevelinfos[i].WarpTrans == number)
		{
			mapname = wadlevelinfos[i].MapName;
			return true;
		}
	}
	if (substitute)
	{
		// A name with a single digit keeps only that digit rather than
		// reading past the end.
		FString digits(name + 4, strnlen(name + 4, 2));
		// With substitute, "&wt@05" matching no definition becomes "MAP05"; it still returns
		// false.
		mapname = FString("MAP") + digits;
	}
	return false;
}

// Every listed definition and the default lose their snapshot.
void G_ClearSnapshots()
{
	for (level_info_t &info : wadlevelinfos)
		info.Snapshot.Clean();
	TheDefaultLevelInfo.Snapshot.Clean();
	// The stored levels held their strings in the pool; with the snapshots
	// gone nothing holds them any more.
	GlobalACSStrings.UnlockAll();
}

// Only the list's definitions are cleared; TheDefaultLevelInfo keeps its deferred actions.
void P_RemoveDefereds()
{
	for (level_info_t &info : wadlevelinfos)
		info.deferred.Clear();
}
