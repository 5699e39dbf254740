// Hub statistics: each completed map of the current hub keeps its results,
// and the hub's last map shows their sums under the hub's name.

#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "objects/serializer.h"

// One entry per completed map of the current hub, matched by levelnum. It is emptied whenever the
// hub is left.
TArray<FHubInfo> HubInfos;

namespace
{

// Returns the entry for the current level, appending a default one when none exists. A map
// finished twice therefore overwrites its own entry instead of adding a second one.
FHubInfo &HubEntryOfLevel()
{
	for (FHubInfo &entry : HubInfos)
	{
		if (entry.levelnum == level.levelnum)
			return entry;
	}
	HubInfos.Push(FHubInfo());
	return HubInfos.Last();
}

// The sums replace the intermission's own kill, item and secret counts for all eight players;
// times and frags in w are left as they were.
void HubSumInto(wbstartstruct_t *w)
{
	w->maxkills = w->maxitems = w->maxsecret = 0;
	for (wbplayerstruct_t &p : w->plyr)
		p.skills = p.sitems = p.ssecret = 0;
	for (const FHubInfo &entry : HubInfos)
	{
		w->maxkills += entry.maxkills;
		w->maxitems += entry.maxitems;
		w->maxsecret += entry.maxsecret;
		for (int i = 0; i < 8; i++)
		{
			w->plyr[i].skills += entry.plyr[i].skills;
			w->plyr[i].sitems += entry.plyr[i].sitems;
			w->plyr[i].ssecret += entry.plyr[i].ssecret;
		}
	}
}

// Reads up to eight elements of the array under key with read; a shorter
// array leaves the rest, and an empty or absent one is skipped.
template<class F>
void HubReadEight(FSerializer &arc, const char *key, F read)
{
	if (!arc.BeginArray(key))
		return;
	// Capped at eight, so a longer array in a save cannot overrun the eight-player arrays; for
	// example, an array of 10 reads only the first 8.
	const unsigned count = std::min(arc.ArraySize(), 8u);
	for (unsigned i = 0; i < count; i++)
		read(int(i));
	arc.EndArray();
}

void HubSerializePlayer(FSerializer &arc, wbplayerstruct_t &p)
{
	Serialize(arc, "kills", p.skills, nullptr);
	Serialize(arc, "items", p.sitems, nullptr);
	Serialize(arc, "secrets", p.ssecret, nullptr);
	Serialize(arc, "time", p.stime, nullptr);
	Serialize(arc, "fragcount", p.fragcount, nullptr);
	if (arc.isWriting())
	{
		arc.BeginArray("frags");
		for (int &frags : p.frags)
			Serialize(arc, nullptr, frags, nullptr);
		arc.EndArray();
	}
	else
	{
		// Writing always emits all frags entries, while reading goes through HubReadEight, so a
		// short array keeps the remaining values.
		HubReadEight(arc, "frags", [&](int i) { Serialize(arc, nullptr, p.frags[i], nullptr); });
	}
}

void HubSerializeEntry(FSerializer &arc, FHubInfo &entry)
{
	Serialize(arc, "levelnum", entry.levelnum, nullptr);
	Serialize(arc, "maxkills", entry.maxkills, nullptr);
	Serialize(arc, "maxitems", entry.maxitems, nullptr);
	Serialize(arc, "maxsecret", entry.maxsecret, nullptr);
	Serialize(arc, "maxfrags", entry.maxfrags, nullptr);
	auto player = [&](int i) {
		if (arc.BeginObject(nullptr))
		{
			HubSerializePlayer(arc, entry.plyr[i]);
			arc.EndObject();
		}
	};
	if (arc.isWriting())
	{
		arc.BeginArray("players");
		for (int i = 0; i < 8; i++)
			player(i);
		arc.EndArray();
	}
	else
	{
		HubReadEight(arc, "players", player);
	}
}

} // namespace

void G_ClearHubInfo()
{
	HubInfos.Clear();
}

// In a hub cluster, the finished map's statistics are stored, using the level's own counters for
// player 0 in single player. Staying in the hub ends the call there. Leaving it puts the hub sums
// into w, renames the level after the cluster and clears the list.
void G_LeavingHub(int mode, cluster_info_t *cluster, wbstartstruct_t *w)
{
	if (cluster->flags & CLUSTER_HUB)
	{
		FHubInfo &entry = HubEntryOfLevel();
		entry.levelnum = level.levelnum;
		entry.maxkills = w->maxkills;
		entry.maxitems = w->maxitems;
		entry.maxsecret = w->maxsecret;
		entry.maxfrags = w->maxfrags;
		for (int i = 0; i < 8; i++)
			entry.plyr[i] = w->plyr[i];
		if (!multiplayer && !deathmatch)
		{
			entry.plyr[0].skills = level.killed_monsters;
			entry.plyr[0].sitems = level.found_items;
			entry.plyr[0].ssecret = level.found_secrets;
		}
		if (mode == FINISH_SameHub)
			return;

		HubSumInto(w);
		if (cluster->Name.Len() > 0)
		{
			if (cluster->flags & CLUSTER_LOOKUPNAME)
				level.LevelName = GStrings(cluster->Name.GetChars());
			else
				level.LevelName = cluster->Name;
		}
		HubInfos.Clear();
		return;
	}
	// Outside a hub cluster the list is kept only for a same-hub change.
	if (mode != FINISH_SameHub)
		HubInfos.Clear();
}

void G_SerializeHub(FSerializer &arc)
{
	if (arc.isWriting())
	{
		// Nothing is written for an empty list, and reading a save without "hubinfo" clears the
		// list, so both sides agree.
		if (HubInfos.Size() == 0)
			return;
		arc.BeginArray("hubinfo");
		for (FHubInfo &entry : HubInfos)
		{
			arc.BeginObject(nullptr);
			HubSerializeEntry(arc, entry);
			arc.EndObject();
		}
		arc.EndArray();
		return;
	}
	if (!arc.BeginArray("hubinfo"))
	{
		HubInfos.Clear();
		return;
	}
	const unsigned count = arc.ArraySize();
	// The list takes the saved size; an element whose object cannot be opened is left as Resize
	// makes it.
	HubInfos.Resize(count);
	for (unsigned i = 0; i < count; i++)
	{
		if (arc.BeginObject(nullptr))
		{
			HubSerializeEntry(arc, HubInfos[i]);
			arc.EndObject();
		}
	}
	arc.EndArray();
}
