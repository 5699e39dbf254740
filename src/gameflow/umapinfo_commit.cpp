// Turning pending UMAPINFO entries into map definitions.

#include <cstring>

#include "actors/worldimports.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "gameflow/umapinfo.h"
#include "video/gi.h"

namespace
{

// The flags a map's boss actions replace: every built-in boss-death
// special and the choice of action.
constexpr uint32_t UMapBossFlags = LEVEL_MAP07SPECIAL | LEVEL_BARONSPECIAL | LEVEL_CYBERDEMONSPECIAL |
                                   LEVEL_SPIDERSPECIAL | LEVEL_IRONLICHSPECIAL | LEVEL_MINOTAURSPECIAL |
                                   LEVEL_DSPARILSPECIAL | LEVEL_SPECKILLMONSTERS | LEVEL_SPECACTIONSMASK;

// Writes the exit text under the given key, creating it when absent. A "-" value resets it to a
// default FExitText, dropping an earlier definition. Other text takes the entry's intermission
// music or the game's default, plus the entry's backdrop.
void CommitUMapExitText(level_info_t &info, FName exit, const FString &text, const UMapEntry &entry)
{
	FExitText *found = info.ExitTexts.CheckKey(exit);
	FExitText &target = found != nullptr ? *found : info.ExitTexts.Insert(exit, FExitText());
	if (text.Compare("-") == 0)
	{
		target = FExitText();
		return;
	}
	// Text, music and a flat backdrop; the text is never a string-table key.
	target.Defined = 7;
	target.Order = 0;
	target.Text = text;
	target.Music = entry.intermusic[0] != 0 ? FString(entry.intermusic) : gameinfo.intermissionMusic;
	target.Backdrop = entry.interbackdrop;
}

// The end sequence an entry without a next map leads to.
FString UMapEndSequence(const char *endpic)
{
	FName seq;
	if (strcmp(endpic, "$CAST") == 0)
		seq = FName("INTER_CAST");
	else if (strcmp(endpic, "$BUNNY") == 0)
		seq = FName("INTER_BUNNY");
	else
		seq = WorldImports.Intermission.MakeEndPic(endpic);
	FString name;
	// The name carries only the sequence's name index in hex; an index of 300, for example, gives
	// "enDSeQ012c".
	name.Format("enDSeQ%04x", seq.GetIndex());
	return name;
}

void CommitUMapEntry(const UMapEntry &entry, const level_info_t &defaults)
{
	level_info_t *found = FindLevelInfo(entry.mapname.GetChars(), false);
	// A new map starts as a copy of defaults appended to wadlevelinfos. An existing one is changed
	// in place, so only keys given in the entry override it.
	level_info_t &info = found != nullptr ? *found : wadlevelinfos[wadlevelinfos.Push(defaults)];

	info.MapName = entry.mapname;
	if (entry.levelname.IsNotEmpty())
	{
		info.LevelName = entry.levelname;
		// The text name replaces a title patch, unless levelpic is also given, since that step
		// runs after this one.
		info.TitlePatch = "";
	}
	if (entry.levelpic[0] != 0)
		info.TitlePatch = entry.levelpic;
	if (entry.next[0] != 0)
		info.NextMap = entry.next;
	else if (entry.endpic[0] != 0)
		info.NextMap = UMapEndSequence(entry.endpic);
	if (entry.nextsecret[0] != 0)
		info.NextSecretMap = entry.nextsecret;
	if (entry.music[0] != 0)
	{
		info.Music = entry.music;
		info.musicorder = 0;
	}
	if (entry.skytexture[0] != 0)
	{
		info.Sky1 = entry.skytexture;
		info.Sky1Speed = 0;
		// A UMAPINFO sky is a single still layer, so the second sky is cleared.
		info.Sky2 = "";
		info.Sky2Speed = 0;
	}
	if (entry.partime > 0)
		info.partime = entry.partime;
	if (entry.enterpic[0] != 0)
		info.EnterPic = entry.enterpic;
	if (entry.exitpic[0] != 0)
		info.ExitPic = entry.exitpic;
	if (entry.intermusic[0] != 0)
	{
		info.InterMusic = entry.intermusic;
		info.InterMusicOrder = 0;
	}
	if (entry.bossactions.Size() > 0)
	{
		info.SpecialActions = entry.bossactions;
		// Boss actions replace every built-in boss-death special rather than adding to them.
		info.flags &= ~UMapBossFlags;
	}
	if (entry.intertext.IsNotEmpty())
		CommitUMapExitText(info, FName("Normal"), entry.intertext, entry);
	if (entry.intertextsecret.IsNotEmpty())
		CommitUMapExitText(info, FName("Secret"), entry.intertextsecret, entry);
	if (entry.nointermission)
		info.flags |= LEVEL_NOINTERMISSION;
	// Cluster text is turned off unless the map's flags demand it.
	if (!(info.flags3 & LEVEL3_NEEDCLUSTERTEXT))
		info.flags3 |= LEVEL3_NOCLUSTERTEXT;
}

} // namespace

void CommitUMapinfo(level_info_t *defaultinfo)
{
	for (const UMapEntry &entry : UMapEntries)
		CommitUMapEntry(entry, *defaultinfo);
	// Emptying the list makes each batch commit once, so entries from a later lump apply in their
	// own load order.
	UMapEntries.Clear();
	UMapEntries.ShrinkToFit();
}
