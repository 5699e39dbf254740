// Reading savegames: the checks that refuse a file the game cannot use,
// then the game-wide state, the snapshots and the level itself.

#include <memory>

#include "acs/p_acs.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_savegame.h"
#include "gameflow/g_statistics.h"
#include "network/b_bot.h"
#include "objects/dobjgc.h"
#include "objects/serializer.h"
#include "platform/i_timer.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"

namespace
{

// A reader on one JSON entry of the archive; false when the entry is not a
// readable JSON object (damaged data, a size its data does not hold).
bool LoadOpenEntry(FSerializer &arc, FResourceLump *lump)
{
	FCompressedBuffer raw = lump->GetRawData();
	const bool ok = arc.OpenReader(&raw);
	delete[] raw.Payload;
	return ok;
}

// The checks of "info.json"; false, after the message, for a file this
// engine cannot read.
bool LoadCheckInfo(FSerializer &arc, FString &map)
{
	FString engine;
	Serialize(arc, "Save Version", SaveVersion, nullptr);
	Serialize(arc, "Engine", engine, nullptr);
	Serialize(arc, "Current Map", map, nullptr);
	if (engine.CompareNoCase("THYRREL") != 0)
	{
		if (engine.IsNotEmpty())
			Printf("Savegame is from another Quorvane-based engine: %s\n", engine.GetChars());
		else
			Printf("Savegame is from an incompatible version\n");
		return false;
	}
	if (SaveVersion != SAVEVER)
	{
		Printf("Savegame is from an incompatible version");
		if (SaveVersion > SAVEVER)
			Printf(": %d (%d is the highest supported)", SaveVersion, SAVEVER);
		else
			Printf(": %d (%d is the oldest supported)", SaveVersion, SAVEVER);
		Printf("\n");
		return false;
	}
	if (!G_CheckSaveGameWads(arc, true))
		return false;
	if (map.IsEmpty())
	{
		Printf("Savegame is missing the current map\n");
		return false;
	}
	return true;
}

// The level time of the file at this engine's 35 tics per second. The
// inputs are unsigned 32-bit numbers; a rate of 0 counts as 35.
int LoadLevelTime(FSerializer &arc)
{
	uint32_t ticrate = 1, leveltime = 0;
	Serialize(arc, "ticrate", ticrate, nullptr);
	Serialize(arc, "leveltime", leveltime, nullptr);
	if (ticrate == 0)
		ticrate = TICRATE;
	return int(int64_t(leveltime) * TICRATE / int64_t(ticrate));
}

void LoadImportantCVars(FSerializer &arc)
{
	FString cvars;
	Serialize(arc, "importantcvars", cvars, nullptr);
	if (cvars.IsEmpty())
		return;
	uint8_t *text = reinterpret_cast<uint8_t *>(cvars.LockBuffer());
	C_ReadCVars(&text, text + cvars.Len());
	cvars.UnlockBuffer();
}

} // namespace

bool G_CheckSaveGameWads(FSerializer &arc, bool printmessages)
{
	bool printRequires = false;
	FString text;
	Serialize(arc, "Game WAD", text, nullptr);
	if (text.IsNotEmpty() && Wads.CheckIfWadLoaded(text.GetChars()) < 0)
	{
		if (printmessages)
			Printf("This savegame needs these wads:\n%s", text.GetChars());
		printRequires = true;
	}
	FString mapwad;
	Serialize(arc, "Map WAD", mapwad, nullptr);
	if (mapwad.IsNotEmpty() && Wads.CheckIfWadLoaded(mapwad.GetChars()) < 0)
	{
		if (printmessages)
		{
			if (printRequires)
				Printf(", %s", mapwad.GetChars());
			else
				Printf("This savegame needs these wads:\n%s", mapwad.GetChars());
			Printf("\n");
		}
		return false;
	}
	if (printRequires)
	{
		if (printmessages)
			Printf("\n");
		return false;
	}
	return true;
}

void G_DoLoadGame()
{
	// A demo recorded on top of a savegame keeps playing through the load.
	if (gameaction != EGameAction::AutoLoadGame)
		demoplayback = false;
	const bool hidecon = gameaction == EGameAction::LoadGameHideConsole;
	gameaction = EGameAction::Nothing;

	std::unique_ptr<FResourceFile> resfile(FResourceFile::OpenResourceFile(savename.GetChars(), nullptr, true, true));
	if (resfile == nullptr)
	{
		Printf("Could not read savegame '%s'\n", savename.GetChars());
		return;
	}
	FResourceLump *infolump = resfile->FindLump("info.json");
	if (infolump == nullptr)
	{
		Printf("'%s' is not a valid savegame: Missing 'info.json'.\n", savename.GetChars());
		return;
	}
	SaveVersion = 0;
	FString map;
	{
		FSerializer arc;
		if (!LoadOpenEntry(arc, infolump))
		{
			Printf("Failed to access savegame info\n");
			return;
		}
		if (!LoadCheckInfo(arc, map))
			return;
	}
	if (hidecon && gamestate == FullConsole)
		gamestate = HideConsole;

	FResourceLump *globalslump = resfile->FindLump("globals.json");
	if (globalslump == nullptr)
	{
		Printf("'%s' is not a valid savegame: Missing 'globals.json'.\n", savename.GetChars());
		return;
	}
	FSerializer arc;
	if (!LoadOpenEntry(arc, globalslump))
	{
		Printf("Failed to access savegame info\n");
		return;
	}
	if (!G_CheckSavedPlayerClasses(arc))
		return;

	G_SerializeHub(arc);
	bglobal.RemoveAllBots(true);
	LoadImportantCVars(arc);
	level.time = LoadLevelTime(arc);
	G_ReadSnapshots(resfile.get());
	resfile.reset();
	G_ReadVisited(arc);

	// The level comes back from its snapshot, with the saved random state,
	// not a fresh one.
	savegamerestore = true;
	const bool demo = demoplayback;
	G_InitNew(map.GetChars(), false);
	demoplayback = demo;
	savegamerestore = false;

	STAT_Serialize(arc);
	FRandom::StaticReadRNGState(arc);
	P_ReadACSDefereds(arc);
	P_ReadACSVars(arc);
	NextSkill = -1;
	Serialize(arc, "nextskill", NextSkill, nullptr);

	if (level.info != nullptr)
		level.info->Snapshot.Clean();
	BackupSaveName = savename;
	// A collection cycle starts at once: the old level's objects are garbage.
	GC::Threshold = GC::AllocBytes;
	arc.Close();
}
