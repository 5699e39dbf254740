// Recording a demo: the form head and the chunks up to the body, one
// player's tic at a time, and the finished file. The buffer grows while the
// game runs; every position kept into it is an offset, so growing it never
// leaves one behind.

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "actors/info.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/cmdlib.h"
#include "core/m_alloc.h"
#include "core/m_random.h"
#include "gameflow/g_demofile.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "platform/m_misc.h"
#include "player/weaponslots.h"

EXTERN_CVAR(Bool, demo_compress)

namespace
{

// Offsets into demobuffer: the COMP value, the BODY length field and the
// body's first byte.
size_t democompspot;
size_t lenspot;
size_t demobodyspot;

// The most one user command message takes: its code, the flag byte, five
// bytes of buttons and six 16-bit fields.
constexpr size_t DemoMaxUserCmdMessage = 1 + 1 + 5 + 6 * 2;

// Makes room for needed more bytes after demo_p, in steps of the buffer's
// growth, so that nothing is ever written past the end.
void DemoRecordReserve(size_t needed)
{
	const size_t used = size_t(demo_p - demobuffer);
	if (maxdemosize - used >= needed)
		return;
	size_t newsize = maxdemosize;
	while (newsize - used < needed)
		newsize += DEMOBUFFERSTEP;
	demobuffer = static_cast<uint8_t *>(M_Realloc(demobuffer, newsize));
	maxdemosize = newsize;
	demo_p = demobuffer + used;
}

void DemoRecordWriteLongAt(size_t offset, int value)
{
	uint8_t *at = demobuffer + offset;
	WriteLong(value, &at);
}

// What the fixed parts of the header need, with a margin for the chunk
// heads: the map name, the variables and the weapon names.
size_t DemoHeaderRoom(const FString &map)
{
	size_t room = 256 + map.Len() + C_GetMassCVarString(CVF_SERVERINFO | CVF_INDEMO).Len();
	for (unsigned i = 1; i < Weapons_ntoh.Size(); i++)
		room += strlen(Weapons_ntoh[i]->TypeIdent.GetChars()) + 1;
	return room;
}

// The user information chunks, one per player in the game; false when the
// buffer ran out.
bool DemoWriteUserInfoChunks()
{
	const uint8_t *end = demobuffer + maxdemosize - 64;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		StartChunk(DEMO_UINF_ID, &demo_p);
		WriteByte(uint8_t(i), &demo_p);
		if (!D_WriteUserInfoStrings(i, &demo_p, end, false))
			return false;
		FinishChunk(&demo_p);
	}
	return true;
}

// The head, every chunk before the body and the BODY head; false when the
// buffer was too small for the user information.
bool DemoWriteHeader(const FString &map)
{
	demo_p = demobuffer;
	WriteLong(DEMO_FORM_ID, &demo_p);
	WriteLong(0, &demo_p); // the form's length, known at the end
	WriteLong(DEMO_YDEM_ID, &demo_p);

	StartChunk(DEMO_YDHD_ID, &demo_p);
	WriteWord(DEMOGAMEVERSION, &demo_p);
	WriteWord(MINDEMOVERSION, &demo_p);
	WriteString(map.GetChars(), &demo_p);
	WriteLong(int(rngseed), &demo_p);
	WriteByte(uint8_t(consoleplayer), &demo_p);
	FinishChunk(&demo_p);

	if (!DemoWriteUserInfoChunks())
		return false;

	if (multiplayer)
	{
		StartChunk(DEMO_NETD_ID, &demo_p);
		FinishChunk(&demo_p);
	}

	StartChunk(DEMO_VARS_ID, &demo_p);
	C_WriteCVars(&demo_p, demobuffer + maxdemosize, CVF_SERVERINFO | CVF_INDEMO, false);
	FinishChunk(&demo_p);

	StartChunk(DEMO_WEAP_ID, &demo_p);
	P_WriteDemoWeaponsChunk(&demo_p);
	FinishChunk(&demo_p);

	StartChunk(DEMO_COMP_ID, &demo_p);
	democompspot = size_t(demo_p - demobuffer);
	WriteLong(0, &demo_p);
	FinishChunk(&demo_p);

	// The BODY length stays open while the game runs; it is filled in by
	// offset, as the buffer may move.
	WriteLong(DEMO_BODY_ID, &demo_p);
	lenspot = size_t(demo_p - demobuffer);
	WriteLong(0, &demo_p);
	demobodyspot = size_t(demo_p - demobuffer);
	return true;
}

// Puts the body, closing code included, through zlib; kept only when
// shorter. The compressed bytes differ between zlib versions, the
// uncompressed body never does.
void DemoCompressBody()
{
	uint8_t *body = demobuffer + demobodyspot;
	const uLong length = uLong(demo_p - body);
	uLongf outlength = std::max<uLong>(length + length / 100 + 12, compressBound(length));
	std::vector<uint8_t> packed(outlength);
	if (compress2(packed.data(), &outlength, body, length, 9) != Z_OK || outlength >= length)
		return;
	DemoRecordWriteLongAt(democompspot, int(length));
	memcpy(body, packed.data(), outlength);
	demo_p = body + outlength;
}

} // namespace

void G_RecordDemo(const char *name)
{
	usergame = false;
	demoname = name;
	demoname.ReplaceChars('\\', '/');
	DefaultExtension(demoname, ".lmp");
	M_Free(demobuffer);
	maxdemosize = DEMOBUFFERSTEP;
	demobuffer = static_cast<uint8_t *>(M_Malloc(maxdemosize));
	demo_p = demobuffer;
	demorecording = true;
	// A "stop" given while nothing was recorded is not kept for this one.
	stoprecording = false;
}

void G_BeginRecording(const char *startmap)
{
	if (demobuffer == nullptr)
		return;
	// Null: on top of a savegame loaded at start-up, whose level is not
	// there yet, so the name is empty.
	const FString map = startmap != nullptr ? FString(startmap) : level.MapName;
	demo_p = demobuffer;
	DemoRecordReserve(DemoHeaderRoom(map));
	while (!DemoWriteHeader(map))
	{
		demo_p = demobuffer + maxdemosize;
		DemoRecordReserve(DEMOBUFFERSTEP);
	}
}

void G_WriteDemoTiccmd(ticcmd_t *cmd, int player, int buf)
{
	if (demobuffer == nullptr)
		return;
	if (stoprecording)
	{
		G_CheckDemoStatus();
		if (!netgame)
			gameaction = EGameAction::FullConsole;
		return;
	}
	int speclength = 0;
	uint8_t *specs = nullptr;
	if (gametic % ticdup == 0)
		specs = NetSpecs[player][buf].GetData(&speclength);
	// A tic's net commands have no size bound (a save description, a class
	// name): the room is made before they are copied.
	DemoRecordReserve(size_t(speclength) + DemoMaxUserCmdMessage + 64);
	if (specs != nullptr)
	{
		memcpy(demo_p, specs, size_t(speclength));
		demo_p += speclength;
		NetSpecs[player][buf].SetData(nullptr, 0);
	}
	WriteUserCmdMessage(&cmd->ucmd, &players[player].cmd.ucmd, &demo_p);
}

void G_FinishDemoRecording()
{
	DemoRecordReserve(64);
	WriteByte(DEM_STOP, &demo_p);
	if (demo_compress)
		DemoCompressBody();
	const size_t bodylength = size_t(demo_p - demobuffer) - demobodyspot;
	DemoRecordWriteLongAt(lenspot, int(bodylength));
	if (bodylength & 1)
		WriteByte(0, &demo_p);
	const size_t total = size_t(demo_p - demobuffer);
	DemoRecordWriteLongAt(4, int(total - 8));
	const bool saved = M_WriteFile(demoname.GetChars(), demobuffer, int(total));
	M_Free(demobuffer);
	demobuffer = demo_p = nullptr;
	maxdemosize = 0;
	demorecording = false;
	stoprecording = false;
	if (saved)
		Printf("Demo %s recorded\n", demoname.GetChars());
	else
		Printf("Demo %s could not be saved\n", demoname.GetChars());
}
