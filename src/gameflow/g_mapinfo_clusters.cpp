// Clusters, episodes and the end texts of single exits: their MAPINFO
// blocks and the map keys' readers of an exit's text, music and backdrop.

#include <cctype>
#include <cstdlib>

#include "core/cmdlib.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "gameflow/g_statistics.h"
#include "maploader/p_setup.h"
#include "video/gi.h"

// Assigning a default-constructed value resets every field, number and flags included, so callers
// must set cluster afterwards.
void cluster_info_t::Reset()
{
	*this = cluster_info_t();
}

void ClearEpisodes()
{
	// The statistics keep the episode a game began with by address.
	StatsEpisode = nullptr;
	AllEpisodes.Clear();
}

void FMapInfoParser::ParseCluster()
{
	sc.MustGetNumber();
	const int number = sc.IntValue;
	cluster_info_t *clusterinfo = FindClusterInfo(number);
	// A number with no entry comes back as the address of DefaultClusterInfo. That case is
	// detected by address, and a fresh entry is appended in its place.
	if (clusterinfo == &DefaultClusterInfo)
		clusterinfo = &wadclusterinfos[wadclusterinfos.Push(cluster_info_t())];
	// A redefinition starts from nothing: what an earlier block set is gone.
	clusterinfo->Reset();
	clusterinfo->cluster = number;

	ParseOpenBrace();
	while (sc.GetString())
	{
		if (sc.Compare("name"))
		{
			ParseAssign();
			if (ParseLookupName(clusterinfo->Name))
				clusterinfo->flags |= CLUSTER_LOOKUPNAME;
		}
		else if (sc.Compare("entertext"))
		{
			ParseAssign();
			if (ParseLookupName(clusterinfo->EnterText))
				clusterinfo->flags |= CLUSTER_LOOKUPENTERTEXT;
		}
		else if (sc.Compare("exittext"))
		{
			ParseAssign();
			if (ParseLookupName(clusterinfo->ExitText))
				clusterinfo->flags |= CLUSTER_LOOKUPEXITTEXT;
		}
		else if (sc.Compare("music"))
		{
			ParseAssign();
			ParseMusic(clusterinfo->Music, clusterinfo->musicorder);
		}
		else if (sc.Compare("flat"))
		{
			ParseAssign();
			ParseLumpOrTextureName(clusterinfo->Backdrop);
		}
		else if (sc.Compare("pic"))
		{
			ParseAssign();
			// flat and pic both set Backdrop, but only pic sets CLUSTER_FINALEPIC. A flat leaves
			// that flag as Reset or an earlier pic in the same block left it.
			ParseLumpOrTextureName(clusterinfo->Backdrop);
			clusterinfo->flags |= CLUSTER_FINALEPIC;
		}
		else if (sc.Compare("hub"))
		{
			// hub, allowintermission, entertextislump and exittextislump are bare flags that take
			// no value.
			clusterinfo->flags |= CLUSTER_HUB;
		}
		else if (sc.Compare("allowintermission"))
		{
			clusterinfo->flags |= CLUSTER_ALLOWINTERMISSION;
		}
		else if (sc.Compare("cdtrack"))
		{
			ParseAssign();
			sc.MustGetNumber();
			clusterinfo->CDTrack = sc.IntValue;
		}
		else if (sc.Compare("cdid"))
		{
			ParseAssign();
			sc.MustGetString();
			// As a 32-bit unsigned long reads it: too big is held at the largest.
			const unsigned long id = strtoul(sc.TokenText, nullptr, 16);
			// "1A2B" reads as 0x1A2B, and text with no hex digits reads as 0.
			clusterinfo->CDId = id > 0xFFFFFFFFul ? 0xFFFFFFFFu : uint32_t(id);
		}
		else if (sc.Compare("entertextislump"))
		{
			clusterinfo->flags |= CLUSTER_ENTERTEXTINLUMP;
		}
		else if (sc.Compare("exittextislump"))
		{
			clusterinfo->flags |= CLUSTER_EXITTEXTINLUMP;
		}
		else if (ParseCloseBrace())
		{
			break;
		}
		else
		{
			sc.ScriptMessage("Unknown property '%s' found in map definition\n", sc.TokenText);
			SkipToNext();
		}
	}
	CheckEndOfFile("cluster");
}

void FMapInfoParser::ParseEpisodeInfo()
{
	FString map;
	FString pic;
	FString name;
	// The keys are collected into locals first, so the episode list changes only after the whole
	// block has been read.
	char key = 0;
	bool remove = false;
	bool optional = false;
	bool extended = false;
	bool noskill = false;

	sc.MustGetString();
	map = sc.TokenText;
	// The teaser edition's start map once followed here; it means nothing now.
	if (sc.CheckString("teaser"))
		sc.MustGetString();

	ParseOpenBrace();
	while (sc.GetString())
	{
		if (sc.Compare("optional"))
		{
			optional = true;
		}
		else if (sc.Compare("extended"))
		{
			extended = true;
		}
		else if (sc.Compare("name"))
		{
			ParseAssign();
			sc.MustGetString();
			name = strbin1(sc.TokenText);
		}
		else if (sc.Compare("picname"))
		{
			ParseAssign();
			sc.MustGetString();
			pic = sc.TokenText;
		}
		else if (sc.Compare("remove"))
		{
			remove = true;
		}
		else if (sc.Compare("key"))
		{
			ParseAssign();
			sc.MustGetString();
			// Only the first character counts, lowercased: "N" and "new" both give 'n'.
			key = char(tolower(uint8_t(sc.TokenText[0])));
		}
		else if (sc.Compare("noskillmenu"))
		{
			noskill = true;
		}
		else if (ParseCloseBrace())
		{
			break;
		}
		else
		{
			sc.ScriptMessage("Unknown property '%s' found in episode definition\n", sc.TokenText);
			SkipToNext();
		}
	}
	CheckEndOfFile("episode");

	// A skipped block has still been read to its end, so parsing continues normally.
	if (extended && !(gameinfo.flags & GI_EXTENDED))
		return;
	// An optional episode is dropped when its start map has no data. A removal is exempt, so it
	// still takes effect.
	if (optional && !remove && !P_CheckMapData(map.GetChars()))
		return;

	// Episodes are identified by their start map, compared without case.
	unsigned i = 0;
	while (i < AllEpisodes.Size() && AllEpisodes[i].StartMap.CompareNoCase(map) != 0)
		i++;

	if (remove)
	{
		if (i < AllEpisodes.Size())
			AllEpisodes.Delete(i);
		return;
	}
	// A redefinition keeps its place in the list, but every field is replaced, so keys left out of
	// the new block fall back to empty or false.
	if (i == AllEpisodes.Size())
		i = AllEpisodes.Push(FEpisode());
	FEpisode &epi = AllEpisodes[i];
	epi.Name = name;
	epi.StartMap = map;
	epi.PicName = pic;
	epi.Key = key;
	epi.NoSkillMenu = noskill;
}

namespace
{

// The entry of that exit; a new one starts with nothing defined and no
// music order.
FExitText &ClusterExitEntry(level_info_t *info, FName formap)
{
	FExitText *found = info->ExitTexts.CheckKey(formap);
	if (found != nullptr)
		return *found;
	FExitText fresh;
	fresh.Order = -1;
	// Insert returns a reference to the stored entry, so the readers below write straight into the
	// map.
	return info->ExitTexts.Insert(formap, fresh);
}

} // namespace

void FMapInfoParser::ParseExitText(FName formap, level_info_t *info)
{
	FString text;
	const bool lookup = ParseLookupName(text);
	FExitText &entry = ClusterExitEntry(info, formap);
	entry.Text = text;
	// Defined records which parts were given: 0x01 text, 0x02 music and 0x04 backdrop. 0x08 marks
	// the text as a string-table key and 0x10 marks the backdrop as a picture. Each part can be
	// set separately and in any order.
	entry.Defined |= 0x01;
	// The lookup bit is cleared when the text is plain, so a later plain text replaces an earlier
	// key.
	if (lookup)
		entry.Defined |= 0x08;
	else
		entry.Defined &= ~0x08;
}

void FMapInfoParser::ParseExitMusic(FName formap, level_info_t *info)
{
	FString music;
	int order;
	ParseMusic(music, order);
	FExitText &entry = ClusterExitEntry(info, formap);
	entry.Music = music;
	// The order is narrowed to 16 bits for storage.
	entry.Order = int16_t(order);
	entry.Defined |= 0x02;
}

void FMapInfoParser::ParseExitBackdrop(FName formap, level_info_t *info, bool ispic)
{
	FString drop;
	ParseLumpOrTextureName(drop);
	FExitText &entry = ClusterExitEntry(info, formap);
	entry.Backdrop = drop;
	entry.Defined |= 0x04;
	if (ispic)
		entry.Defined |= 0x10;
	else
		entry.Defined &= ~0x10;
}
