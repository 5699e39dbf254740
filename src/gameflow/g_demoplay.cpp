// Playing a demo: the file is found and loaded, its form checked chunk by
// chunk, the game set up as it was when the recording began, and given back
// when the body ends. A demo is a file users keep and exchange: every read
// is bounded by the loaded file, the form, the chunk or the body.

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "actors/worldimports.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/cmdlib.h"
#include "core/i_error.h"
#include "core/m_alloc.h"
#include "core/m_random.h"
#include "core/zliberror.h"
#include "gameflow/g_demofile.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "platform/d_runstate.h"
#include "platform/i_timer.h"
#include "platform/m_misc.h"
#include "player/d_player.h"
#include "player/weaponslots.h"
#include "resourcefiles/w_wad.h"

namespace
{

// The end of the loaded file; DEMOREADGUARD zero bytes follow it.
const uint8_t *DemoLoadedEnd;

// zlib cannot expand a stream by more than about 1,032 to 1: a "COMP" value
// beyond that is a lie, refused before anything that large is allocated.
constexpr size_t DemoMaxInflateRatio = 1032;

// What a refused demo must leave as it found it: the game that was running
// goes on.
struct FDemoPlayersBackup
{
	bool ingame[MAXPLAYERS];
	int console;
	bool multi;
	bool net;

	FDemoPlayersBackup()
	{
		std::copy(std::begin(playeringame), std::end(playeringame), ingame);
		console = consoleplayer;
		multi = multiplayer;
		net = netgame;
	}

	void Restore() const
	{
		std::copy(std::begin(ingame), std::end(ingame), playeringame);
		consoleplayer = console;
		multiplayer = multi;
		netgame = net;
	}
};

void DemoPlayFreeBuffer()
{
	M_Free(demobuffer);
	demobuffer = demo_p = demobodyend = nullptr;
	DemoLoadedEnd = nullptr;
}

// A copy of bytes followed by the zero guard.
uint8_t *DemoPlayGuardedCopy(const void *data, size_t length)
{
	uint8_t *copy = static_cast<uint8_t *>(M_Malloc(length + DEMOREADGUARD));
	if (length > 0)
		memcpy(copy, data, length);
	memset(copy + length, 0, DEMOREADGUARD);
	return copy;
}

// A lump by its full name (short names allowed), else a file with the
// default extension.
void DemoPlayLoad()
{
	const int lump = Wads.CheckNumForFullName(defdemoname.GetChars(), true);
	size_t length;
	if (lump >= 0)
	{
		length = size_t(Wads.LumpLength(lump));
		demobuffer = static_cast<uint8_t *>(M_Malloc(length + DEMOREADGUARD));
		Wads.ReadLump(lump, demobuffer);
		memset(demobuffer + length, 0, DEMOREADGUARD);
	}
	else
	{
		FString filename = defdemoname;
		filename.ReplaceChars('\\', '/');
		DefaultExtension(filename, ".lmp");
		uint8_t *file = nullptr;
		length = M_ReadFileMalloc(filename.GetChars(), &file);
		demobuffer = DemoPlayGuardedCopy(file, length);
		M_Free(file);
	}
	demo_p = demobuffer;
	DemoLoadedEnd = demobuffer + length;
}

bool DemoMangled()
{
	Printf("Demo is mangled!\n");
	return true;
}

// What the chunks told, for the checks after the loop.
struct FDemoChunksRead
{
	bool header = false;
	int players = 0;
	bool body = false;
	int complength = 0;
};

// "YDHD": false when the demo is refused.
bool DemoReadHeaderChunk(uint8_t *p, const uint8_t *end, FString &mapname)
{
	if (end - p < 4)
		return !DemoMangled();
	demover = ReadWord(&p) & 0xFFFF;
	if (demover < DEMOOLDESTEXACTVERSION)
		Printf("Demo requires an older version of Thyrrel!\n");
	if ((ReadWord(&p) & 0xFFFF) > DEMOGAMEVERSION)
	{
		Printf("Demo requires a newer version of Thyrrel!\n");
		return false;
	}
	// Old headers keep the map in 8 bytes, not always terminated; newer
	// ones end it with a NUL, or the chunk's end does.
	const size_t room = size_t(end - p);
	size_t namelength;
	size_t taken;
	if (demover < DEMONAMEVERSION)
	{
		namelength = strnlen(reinterpret_cast<const char *>(p), std::min<size_t>(8, room));
		taken = std::min<size_t>(8, room);
	}
	else
	{
		namelength = strnlen(reinterpret_cast<const char *>(p), room);
		taken = std::min(namelength + 1, room);
	}
	mapname = FString(reinterpret_cast<const char *>(p), namelength);
	p += taken;
	if (end - p < 5)
		return !DemoMangled();
	rngseed = uint32_t(ReadLong(&p));
	if (!mapname.IsEmpty())
		FRandom::StaticClearRandom();
	const int console = ReadByte(&p);
	if (console >= MAXPLAYERS)
		return !DemoMangled();
	consoleplayer = console;
	return true;
}

// "UINF": the text is read from a copy that ends at the chunk's end, so a
// text without its NUL cannot lead the reader out of the chunk.
void DemoReadUserInfoChunk(uint8_t *p, const uint8_t *end, FDemoChunksRead &read)
{
	if (p >= end)
		return;
	const int player = ReadByte(&p);
	if (player >= MAXPLAYERS)
		return;
	if (!playeringame[player])
	{
		playeringame[player] = true;
		read.players++;
	}
	std::string text(reinterpret_cast<const char *>(p), size_t(end - p));
	text.push_back('\0');
	uint8_t *stream = reinterpret_cast<uint8_t *>(text.data());
	D_ReadUserInfoStrings(player, &stream, false);
}

// One chunk's data, from p to end; false when the demo is refused.
bool DemoReadChunk(int id, uint8_t *p, uint8_t *end, FDemoChunksRead &read, FString &mapname)
{
	switch (id)
	{
	case DEMO_YDHD_ID:
		read.header = true;
		return DemoReadHeaderChunk(p, end, mapname);
	case DEMO_VARS_ID:
		C_ReadCVars(&p, end);
		return true;
	case DEMO_UINF_ID:
		DemoReadUserInfoChunk(p, end, read);
		return true;
	case DEMO_BODY_ID:
		read.body = true;
		demo_p = p;
		demobodyend = end;
		return true;
	case DEMO_NETD_ID:
		multiplayer = true;
		return true;
	case DEMO_WEAP_ID:
		P_ReadDemoWeaponsChunk(&p, end);
		return true;
	case DEMO_COMP_ID:
		if (end - p < 4)
			return !DemoMangled();
		read.complength = ReadLong(&p);
		if (read.complength < 0)
			return !DemoMangled();
		return true;
	default:
		return true;
	}
}

// Replaces the loaded file by the inflated body, which must be exactly as
// long as "COMP" says.
bool DemoInflateBody(int complength)
{
	const size_t packed = size_t(demobodyend - demo_p);
	if (size_t(complength) / DemoMaxInflateRatio > packed)
	{
		Printf("Could not decompress demo! %s\n", M_ZLibError(Z_DATA_ERROR).GetChars());
		return false;
	}
	uint8_t *body = static_cast<uint8_t *>(M_Malloc(size_t(complength) + DEMOREADGUARD));
	uLongf length = uLongf(complength);
	int result = uncompress(body, &length, demo_p, uLong(packed));
	if (result == Z_OK && length != uLongf(complength))
		result = Z_DATA_ERROR;
	if (result != Z_OK)
	{
		M_Free(body);
		Printf("Could not decompress demo! %s\n", M_ZLibError(result).GetChars());
		return false;
	}
	memset(body + complength, 0, DEMOREADGUARD);
	M_Free(demobuffer);
	demobuffer = demo_p = body;
	demobodyend = body + complength;
	DemoLoadedEnd = demobodyend;
	return true;
}

// The game as the recording began: the checks of the playback end run when
// a demo is set up over a game in progress that it refused.
void DemoPlayUndo(const FDemoPlayersBackup &backup)
{
	C_RestoreCVars();
	demoplayback = false;
	backup.Restore();
	CallLevelLoadHook(WorldImports.LevelLoad.D_SetupUserInfo);
	DemoPlayFreeBuffer();
}

} // namespace

bool G_ProcessIFFDemo(FString &mapname)
{
	demoplayback = true;
	for (bool &ingame : playeringame)
		ingame = false;

	uint8_t *p = demo_p;
	if (DemoLoadedEnd - p < 4)
		return DemoMangled();
	const int formlength = ReadLong(&p);
	if (formlength < 0 || formlength > DemoLoadedEnd - p)
		return DemoMangled();
	// An odd form's pad byte may be missing at the end of the file: the
	// zero guard stands in for it.
	uint8_t *const formend = p + formlength + (formlength & 1);
	if (formlength < 4 || ReadLong(&p) != DEMO_YDEM_ID)
	{
		Printf("Not a Thyrrel demo file!\n");
		return true;
	}

	FDemoChunksRead read;
	demobodyend = nullptr;
	while (p < formend && !read.body)
	{
		if (formend - p < 8)
			return DemoMangled();
		const int id = ReadLong(&p);
		const int length = ReadLong(&p);
		if (length < 0 || int64_t(length) + (length & 1) > formend - p)
			return DemoMangled();
		uint8_t *const end = p + length;
		if (!DemoReadChunk(id, p, end, read, mapname))
			return true;
		p = end + (length & 1);
	}

	if (!read.header)
	{
		Printf("Demo has no header!\n");
		return true;
	}
	if (read.players == 0)
	{
		Printf("Demo has no players!\n");
		return true;
	}
	if (!read.body)
	{
		demobodyend = nullptr;
		Printf("Demo has no BODY chunk!\n");
		return true;
	}
	if (read.players > 1)
		netgame = multiplayer = true;
	if (read.complength != 0 && !DemoInflateBody(read.complength))
		return true;
	return false;
}

void G_DoPlayDemo()
{
	gameaction = EGameAction::Nothing;
	// A demo asked for while another plays replaces it: the variables
	// saved before the first one are the ones the new one saves.
	if (demoplayback)
	{
		C_RestoreCVars();
		DemoPlayFreeBuffer();
		demoplayback = false;
	}
	DemoPlayLoad();
	Printf("Playing demo %s\n", defdemoname.GetChars());
	C_BackupCVars();

	if (DemoLoadedEnd - demo_p < 4 || memcmp(demo_p, "FORM", 4) != 0)
	{
		C_ForgetCVars();
		DemoPlayFreeBuffer();
		Printf("\n");
		if (singledemo)
			I_Error("Cannot play non-Thyrrel demos.\n");
		Printf(200, "Cannot play non-Thyrrel demos.\n");
		return;
	}
	demo_p += 4;

	const FDemoPlayersBackup backup;
	FString mapname;
	if (G_ProcessIFFDemo(mapname))
	{
		DemoPlayUndo(backup);
		return;
	}

	precache = false;
	demonew = true;
	if (!mapname.IsEmpty())
	{
		try
		{
			G_InitNew(mapname.GetChars(), false);
		}
		catch (...)
		{
			demonew = false;
			precache = true;
			throw;
		}
	}
	else if (gamestate != InLevel)
	{
		demonew = false;
		precache = true;
		DemoPlayUndo(backup);
		I_Error("Cannot play demo without its savegame\n");
	}
	C_HideConsole();
	demonew = false;
	precache = true;
	usergame = false;
	demoplayback = true;
}

bool G_FinishDemoPlayback()
{
	const int realtics = timingdemo ? I_GetTime(false) - starttime : 0;
	C_RestoreCVars();
	DemoPlayFreeBuffer();
	P_SetupWeapons_ntohton();
	demoplayback = false;
	netgame = false;
	multiplayer = false;
	singletics = false;
	for (int i = 1; i < MAXPLAYERS; i++)
		playeringame[i] = false;
	consoleplayer = 0;
	players[0].camera = nullptr;
	WorldImports.StatusBar.AttachToPlayer(&players[0]);

	if (timingdemo)
	{
		const double fps = gametic * double(TICRATE) / std::max(realtics, 1);
		I_FatalError("timed %i gametics in %i realtics (%.1f fps)\n(This is not really an error.)", gametic,
		    realtics, fps);
	}
	if (singledemo)
	{
		Printf("Demo ended.\n");
		gameaction = EGameAction::FullConsole;
		timingdemo = false;
		return false;
	}
	WorldImports.Title.D_AdvanceDemo();
	return true;
}
