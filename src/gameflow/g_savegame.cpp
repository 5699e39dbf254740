// Writing savegames: the request, the autosave rotation and the archive
// with the picture, "info.json", "globals.json" and the stored snapshots.

#include "gameflow/g_savegame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "acs/p_acs.h"
#include "actors/worldimports.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/cmdlib.h"
#include "core/files.h"
#include "core/i_error.h"
#include "core/m_random.h"
#include "core/printhook.h"
#include "core/stringtable.h"
#include "core/version.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "gameflow/g_screenshot.h"
#include "gameflow/g_statistics.h"
#include "maploader/mapdata.h"
#include "objects/serializer.h"
#include "platform/i_timer.h"
#include "platform/m_png.h"
#include "player/d_player.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"
#include "resourcefiles/w_zip.h"
#include "swrenderer/view/r_renderer.h"

int NextAutosaveSlot = -1;

namespace
{

// Saving freezes the clock and marks the save in progress; every way out,
// an error included, undoes both, or the main loop would wait for ever for
// a tic that never comes.
class FSaveInProgress
{
public:
	FSaveInProgress() : Froze(cl_waitforsave)
	{
		SaveFreezeClock(true);
		insave = true;
	}
	~FSaveInProgress()
	{
		insave = false;
		SaveFreezeClock(false);
	}
	FSaveInProgress(const FSaveInProgress &) = delete;
	FSaveInProgress &operator=(const FSaveInProgress &) = delete;

private:
	void SaveFreezeClock(bool frozen) const
	{
		if (Froze && I_FreezeTime != nullptr)
			I_FreezeTime(frozen);
	}
	bool Froze;
};

// The buffers an archive is written from; the JSON texts and the picture
// are this list's own.
struct FSaveEntries
{
	TArray<FString> Names;
	TArray<FCompressedBuffer> Buffers;
	TArray<char *> Owned;

	FSaveEntries() = default;
	FSaveEntries(const FSaveEntries &) = delete;
	FSaveEntries &operator=(const FSaveEntries &) = delete;
	~FSaveEntries()
	{
		for (char *payload : Owned)
			delete[] payload;
	}
	void AddOwned(const char *name, FCompressedBuffer buffer)
	{
		Owned.Push(buffer.Payload);
		Names.Push(name);
		Buffers.Push(buffer);
	}
};

FString SaveLocalTime(const char *format)
{
	time_t now = time(nullptr);
	struct tm local;
	char text[64] = {};
	if (now != time_t(-1) && localtime_r(&now, &local) != nullptr)
		strftime(text, sizeof(text), format, &local);
	return text;
}

// The file name, without folders, of the data file holding the current
// map's lump; empty when that is the base game or earlier.
FString SaveMapDataFile()
{
	std::unique_ptr<MapData> map(P_OpenMapData(level.MapName.GetChars(), true));
	if (map == nullptr || map->lumpNumber < 0)
		return "";
	const int file = Wads.GetLumpFile(map->lumpNumber);
	if (file <= 1)
		return "";
	const char *name = Wads.GetWadName(file);
	return name != nullptr ? name : "";
}

void SaveWriteInfo(FSerializer &arc, const char *description)
{
	FString software = G_SaveSoftwareText();
	arc.AddString("Software", software.GetChars());
	arc.AddString("Engine", "THYRREL");
	int version = SAVEVER;
	Serialize(arc, "Save Version", version, nullptr);
	arc.AddString("Title", description);
	arc.AddString("Current Map", level.MapName.GetChars());
	const char *gamewad = Wads.GetWadName(1);
	arc.AddString("Game WAD", gamewad != nullptr ? gamewad : "");
	FString mapwad = SaveMapDataFile();
	if (mapwad.IsNotEmpty())
		arc.AddString("Map WAD", mapwad.GetChars());
	FString created = SaveLocalTime("%F %T");
	arc.AddString("Creation Time", created.GetChars());
	// The hours are not wrapped: a game of more than a day shows 24 and on.
	const int tics = level.time;
	FString comment;
	comment.Format("%s - %s\ntime: %02d:%02d:%02d", level.MapName.GetChars(), level.LevelName.GetChars(),
	    tics / 126000, (tics / 35 % 3600) / 60, tics / 35 % 60);
	arc.AddString("Comment", comment.GetChars());
}

void SaveWriteGlobals(FSerializer &arc)
{
	G_SerializeHub(arc);
	FString cvars = C_GetMassCVarString(CVF_SERVERINFO);
	arc.AddString("importantcvars", cvars.GetChars());
	if (level.time != 0 || level.maptime != 0)
	{
		int ticrate = TICRATE;
		Serialize(arc, "ticrate", ticrate, nullptr);
		Serialize(arc, "leveltime", level.time, nullptr);
	}
	STAT_Serialize(arc);
	FRandom::StaticWriteRNGState(arc);
	P_WriteACSDefereds(arc);
	P_WriteACSVars(arc);
	G_WriteVisited(arc);
	if (NextSkill != -1)
		Serialize(arc, "nextskill", NextSkill, nullptr);
}

// The console player's view, or the placeholder, then the texts that name
// the game.
FCompressedBuffer SaveMakePicture(const char *description)
{
	BufferWriter writer;
	player_t *player = &players[consoleplayer];
	if (storesavepic && Renderer != nullptr && player->mo != nullptr)
		Renderer->WriteSavePic(player, &writer, 216, 162);
	else
		M_CreateDummyPNG(&writer);
	FString software = G_SaveSoftwareText();
	M_AppendPNGText(&writer, "Software", software.GetChars());
	M_AppendPNGText(&writer, "Title", description);
	M_AppendPNGText(&writer, "Current Map", level.MapName.GetChars());
	M_FinishPNG(&writer);

	TArray<uint8_t> &bytes = *writer.GetBuffer();
	FCompressedBuffer picture{};
	picture.UnpackedSize = picture.PackedSize = bytes.Size();
	picture.ZipMethod = METHOD_STORED;
	picture.Payload = new char[bytes.Size() + 1];
	memcpy(picture.Payload, bytes.Data(), bytes.Size());
	picture.Checksum = uint32_t(crc32(0, bytes.Data(), bytes.Size()));
	return picture;
}

// A fresh file beside the target, made by this process alone, with the
// permissions the target has (or a new file would get). Empty on failure.
FString SaveMakeTemporary(const FString &target)
{
	FString temp = target + ".XXXXXX";
	mode_t mode;
	struct stat info;
	if (stat(target.GetChars(), &info) == 0)
	{
		mode = info.st_mode & 07777;
	}
	else
	{
		mode_t mask = umask(0);
		umask(mask);
		mode = 0666 & ~mask;
	}
	int fd = mkstemp(temp.LockBuffer());
	temp.UnlockBuffer();
	if (fd < 0)
		return "";
	const bool ok = fchmod(fd, mode) == 0;
	close(fd);
	if (!ok)
	{
		unlink(temp.GetChars());
		return "";
	}
	return temp;
}

// The archive is written to a temporary file, opened as an archive to
// check it, and only then put in the place of the old savegame (where a
// link to it points), so that no failure can cost the player the savegame
// they had.
bool SaveWriteChecked(const FString &filename, FSaveEntries &entries)
{
	const FString target = ReplacementTarget(filename.GetChars());
	const FString temp = SaveMakeTemporary(target);
	if (temp.IsEmpty())
		return false;
	struct FRemoveTemporary
	{
		const FString &Name;
		bool Keep = false;
		~FRemoveTemporary()
		{
			if (!Keep)
				unlink(Name.GetChars());
		}
	} remover{temp};

	if (!WriteZip(temp.GetChars(), entries.Names, entries.Buffers))
		return false;
	std::unique_ptr<FResourceFile> check(FResourceFile::OpenResourceFile(temp.GetChars(), nullptr, true));
	if (check == nullptr)
		return false;
	check.reset();
	if (rename(temp.GetChars(), target.GetChars()) != 0)
		return false;
	remover.Keep = true;
	return true;
}

} // namespace

FString G_SaveSoftwareText()
{
	FString text;
	text.Format("Thyrrel %.91s", GetVersionString());
	return text;
}

void G_SaveGame(const char *filename, const char *description)
{
	if (sendsave || gameaction == EGameAction::SaveGame)
	{
		Printf("A game save is still pending.\n");
		return;
	}
	if (!usergame)
	{
		Printf("not in a saveable game\n");
		return;
	}
	if (gamestate != InLevel)
	{
		Printf("not in a level\n");
		return;
	}
	if (players[consoleplayer].health <= 0 && !multiplayer)
	{
		Printf("player is dead in a single-player game\n");
		return;
	}
	savegamefile = filename;
	savedescription = description;
	sendsave = true;
}

void G_DoSaveGame(bool okForQuicksave, FString filename, const char *description)
{
	if (level.lines.Size() == 0 || level.sectors.Size() == 0 || gamestate != InLevel)
		return;
	// A save met in a playing demo's commands never writes over the
	// player's own files.
	if (demoplayback)
		filename = G_BuildSaveName("demosave.qvs", -1);

	FSaveInProgress saving;
	try
	{
		G_SnapshotLevel();
	}
	catch (const CRecoverableError &err)
	{
		if (level.info != nullptr)
			level.info->Snapshot.Clean();
		Printf(MSG_HIGH, "Save failed\n");
		Printf(MSG_HIGH, "%s\n", err.GetMessage());
		return;
	}
	// The level keeps running: its snapshot is stale once the archive has it.
	struct FDropCurrentSnapshot
	{
		~FDropCurrentSnapshot()
		{
			if (level.info != nullptr)
				level.info->Snapshot.Clean();
		}
	} dropsnapshot;

	FSerializer info, globals;
	info.OpenWriter(true);
	globals.OpenWriter(save_formatted);
	SaveVersion = SAVEVER;

	FSaveEntries entries;
	FCompressedBuffer picture = SaveMakePicture(description);
	SaveWriteInfo(info, description);
	SaveWriteGlobals(globals);
	entries.AddOwned("savepic.png", picture);
	entries.AddOwned("info.json", info.GetCompressedOutput());
	entries.AddOwned("globals.json", globals.GetCompressedOutput());
	G_WriteSnapshots(entries.Names, entries.Buffers);

	if (!SaveWriteChecked(filename, entries))
	{
		Printf(MSG_HIGH, "Save failed\n");
		return;
	}
	WorldImports.Menu.NotifyNewSave(filename, description, okForQuicksave);
	const char *saved = GStrings("GGSAVED");
	if (longsavemessages)
		Printf("%s (%s)\n", saved, filename.GetChars());
	else
		Printf("%s\n", saved);
	BackupSaveName = filename;
}

void G_DoAutoSave()
{
	// A negative count (its callback makes it 0) is one slot too, so the
	// slot is never negative.
	const int count = autosavecount > 0 ? *autosavecount : 1;
	if (NextAutosaveSlot == -1)
		NextAutosaveSlot = (*autosavenum + 1) % count;
	autosavenum = NextAutosaveSlot;
	FString file = G_BuildSaveName("auto", NextAutosaveSlot);
	// The map asks that the save after this one takes the same slot.
	if (level.flags2 & LEVEL2_NOAUTOSAVEHINT)
		level.flags2 &= ~LEVEL2_NOAUTOSAVEHINT;
	else
		NextAutosaveSlot = (NextAutosaveSlot + 1) % count;
	FString description = "Autosave " + SaveLocalTime("%F %T");
	G_DoSaveGame(false, file, description.GetChars());
}
