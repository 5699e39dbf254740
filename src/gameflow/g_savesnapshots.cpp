// The parts of a savegame that belong to the map definitions: the hub's
// stored snapshots, the visited maps, the player classes and the script
// starts waiting for their maps.

#include "actors/info.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_savegame.h"
#include "objects/serializer.h"
#include "player/d_player.h"

namespace
{

// A snapshot entry is the definition's own compressed buffer; the archive
// keeps its bytes as they are.
void SaveSnapshotEntry(TArray<FString> &filenames, TArray<FCompressedBuffer> &buffers, const level_info_t &info,
    const char *suffix)
{
	if (info.Snapshot.Payload == nullptr)
		return;
	FString name = info.MapName;
	name.ToLower();
	name += suffix;
	filenames.Push(name);
	buffers.Push(info.Snapshot);
}

// The entry's raw data becomes the definition's snapshot; a definition named
// twice keeps the last.
void LoadSnapshotEntry(level_info_t *info, FResourceLump *lump)
{
	if (info == nullptr)
		return;
	FCompressedBuffer raw = lump->GetRawData();
	info->Snapshot = std::move(raw);
}

// A saved player class counts only when it names a pawn class: any other
// class, an object that is no actor or an actor that is no pawn, would give
// the slot nothing it could spawn.
PClassActor *SavedPlayerClass(const FString &name)
{
	PClassActor *cls = PClass::FindActor(name.GetChars());
	return cls != nullptr && cls->InheritsFrom(RUNTIME_CLASS(APlayerPawn)) ? cls : nullptr;
}

// The name of the slot's class in "playerclasses"; empty when the key is
// absent.
FString SavedPlayerClassName(FSerializer &arc, int slot)
{
	FString key, name;
	key.Format("%d", slot);
	Serialize(arc, key.GetChars(), name, nullptr);
	return name;
}

} // namespace

void G_WriteSnapshots(TArray<FString> &filenames, TArray<FCompressedBuffer> &buffers)
{
	for (const level_info_t &info : wadlevelinfos)
		SaveSnapshotEntry(filenames, buffers, info, ".map.json");
	SaveSnapshotEntry(filenames, buffers, TheDefaultLevelInfo, ".mapd.json");
}

void G_ReadSnapshots(FResourceFile *resf)
{
	G_ClearSnapshots();
	for (uint32_t i = 0; i < resf->LumpCount; i++)
	{
		FResourceLump *lump = resf->GetLump(int(i));
		FString name = lump->FullName();
		const long mapat = name.IndexOf(".map.json");
		if (mapat >= 0)
		{
			FString mapname = name.Left(size_t(mapat));
			LoadSnapshotEntry(FindLevelInfo(mapname.GetChars()), lump);
		}
		else if (name.IndexOf(".mapd.json") >= 0)
		{
			LoadSnapshotEntry(&TheDefaultLevelInfo, lump);
		}
	}
}

void G_WriteVisited(FSerializer &arc)
{
	if (arc.BeginArray("visited"))
	{
		for (level_info_t &info : wadlevelinfos)
		{
			if (info.flags & LEVEL_VISITED)
				arc.AddString(nullptr, info.MapName.GetChars());
		}
		arc.EndArray();
	}
	if (multiplayer)
		Serialize(arc, "randomclasses", SinglePlayerClass, static_cast<int(*)[MAXPLAYERS]>(nullptr));
	if (arc.BeginObject("playerclasses"))
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (!playeringame[i] || players[i].cls == nullptr)
				continue;
			FString key;
			key.Format("%d", i);
			arc.AddString(key.GetChars(), players[i].cls->TypeIdent.GetChars());
		}
		arc.EndObject();
	}
}

void G_ReadVisited(FSerializer &arc)
{
	if (arc.BeginArray("visited"))
	{
		const unsigned count = arc.ArraySize();
		for (unsigned i = 0; i < count; i++)
		{
			FString name;
			Serialize(arc, nullptr, name, nullptr);
			if (level_info_t *info = FindLevelInfo(name.GetChars()))
				info->flags |= LEVEL_VISITED;
		}
		arc.EndArray();
	}
	// At most the eight slots are taken; a longer array leaves the rest.
	Serialize(arc, "randomclasses", SinglePlayerClass, static_cast<int(*)[MAXPLAYERS]>(nullptr));
	if (arc.BeginObject("playerclasses"))
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			const FString name = SavedPlayerClassName(arc, i);
			if (name.IsEmpty())
				continue;
			if (PClassActor *cls = SavedPlayerClass(name))
				players[i].cls = cls;
		}
		arc.EndObject();
	}
}

bool G_CheckSavedPlayerClasses(FSerializer &arc)
{
	if (!arc.BeginObject("playerclasses"))
		return true;
	bool usable = true;
	for (int i = 0; i < MAXPLAYERS && usable; i++)
	{
		const FString name = SavedPlayerClassName(arc, i);
		if (name.IsNotEmpty() && SavedPlayerClass(name) == nullptr)
		{
			Printf("Savegame names '%s' as the class of player %d, which is no player class\n", name.GetChars(), i + 1);
			usable = false;
		}
	}
	arc.EndObject();
	return usable;
}

void P_WriteACSDefereds(FSerializer &arc)
{
	bool any = false;
	for (const level_info_t &info : wadlevelinfos)
		any |= info.deferred.Size() > 0;
	if (!any)
		return;
	if (!arc.BeginObject("deferred"))
		return;
	for (level_info_t &info : wadlevelinfos)
	{
		if (info.deferred.Size() > 0)
			Serialize(arc, info.MapName.GetChars(), info.deferred, static_cast<TArray<acsdefered_t> *>(nullptr));
	}
	arc.EndObject();
}

void P_ReadACSDefereds(FSerializer &arc)
{
	for (level_info_t &info : wadlevelinfos)
		info.deferred.Clear();
	if (!arc.BeginObject("deferred"))
		return;
	while (const char *key = arc.GetKey())
	{
		// The definition found by the name (the default one for a map
		// without its own) takes the member that GetKey stands at.
		level_info_t *info = FindLevelInfo(key);
		Serialize(arc, nullptr, info->deferred, static_cast<TArray<acsdefered_t> *>(nullptr));
	}
	arc.EndObject();
}
