// The local net command streams, one per tic slot, and the stores of the
// commands received from every player.

#include "network/d_net.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/m_alloc.h"
#include "network/d_netstream.h"
#include "network/d_protocol.h"
#include "platform/display/i_video.h"

FDynamicBuffer NetSpecs[MAXPLAYERS][BACKUPTICS];

namespace
{

TicSpecial specials;

// The copy that Net_LocalStream hands out.
TArray<uint8_t> LocalStreamCopy;

} // namespace

TicSpecial::TicSpecial()
{
	for (uint8_t *&stream : streams)
		stream = static_cast<uint8_t *>(M_Malloc(specialsize));
}

TicSpecial::~TicSpecial()
{
	for (uint8_t *stream : streams)
		M_Free(stream);
}

void TicSpecial::NewMakeTic(int tic)
{
	if (lastmaketic == tic)
		return;
	if (lastmaketic != -1)
		used[Slot(lastmaketic)] = streamoffs;
	lastmaketic = tic;
	streamoffs = 0;
	streamptr = streams[Slot(tic)];
}

void TicSpecial::Write(const uint8_t *bytes, size_t len)
{
	if (streamptr == nullptr)
		return;
	if (streamoffs + len >= specialsize)
		GetMoreSpace(len);
	memcpy(streamptr + streamoffs, bytes, len);
	streamoffs += len;
}

const uint8_t *TicSpecial::OpenBytes(size_t *len) const
{
	*len = streamoffs;
	return streamptr;
}

// Every buffer grows together; the write pointer is found again from the
// open slot's new buffer, never kept across the reallocation.
void TicSpecial::GetMoreSpace(size_t needed)
{
	specialsize = std::max(specialsize * 2, streamoffs + needed + 30);
	DPrintf(3, "Expanding special size to %zu\n", specialsize);
	for (uint8_t *&stream : streams)
		stream = static_cast<uint8_t *>(M_Realloc(stream, specialsize));
	streamptr = streams[Slot(lastmaketic)];
}

FDynamicBuffer::~FDynamicBuffer()
{
	delete[] m_Data;
}

void FDynamicBuffer::SetData(const uint8_t *data, int len)
{
	if (data == nullptr || len <= 0)
	{
		m_Len = 0;
		return;
	}
	if (len > m_BufferLen)
	{
		const int size = (len + 255) & ~255;
		uint8_t *grown = new uint8_t[size];
		delete[] m_Data;
		m_Data = grown;
		m_BufferLen = size;
	}
	memcpy(m_Data, data, len);
	m_Len = len;
}

uint8_t *FDynamicBuffer::GetData(int *len)
{
	if (len != nullptr)
		*len = m_Len;
	return m_Len > 0 ? m_Data : nullptr;
}

void Net_NewMakeTic()
{
	specials.NewMakeTic(maketic / ticdup);
}

void Net_WriteByte(uint8_t byte)
{
	specials.Write(&byte, 1);
}

void Net_WriteWord(short word)
{
	uint8_t bytes[2];
	uint8_t *p = bytes;
	WriteWord(word, &p);
	specials.Write(bytes, sizeof(bytes));
}

void Net_WriteLong(int value)
{
	uint8_t bytes[4];
	uint8_t *p = bytes;
	WriteLong(value, &p);
	specials.Write(bytes, sizeof(bytes));
}

void Net_WriteFloat(float value)
{
	uint8_t bytes[4];
	uint8_t *p = bytes;
	WriteFloat(value, &p);
	specials.Write(bytes, sizeof(bytes));
}

void Net_WriteString(const char *string)
{
	specials.Write(reinterpret_cast<const uint8_t *>(string), strlen(string) + 1);
}

void Net_WriteBytes(const uint8_t *block, int len)
{
	if (len > 0)
		specials.Write(block, size_t(len));
}

const TArray<uint8_t> &Net_LocalStream()
{
	size_t len;
	const uint8_t *bytes = specials.OpenBytes(&len);
	LocalStreamCopy.Clear();
	for (size_t i = 0; i < len; i++)
		LocalStreamCopy.Push(bytes[i]);
	return LocalStreamCopy;
}

void Net_ResetLocalStream()
{
	if (!specials.IsOpen())
		Net_NewMakeTic();
	specials.EmptyOpen();
}

void RunNetSpecs(int player, int slot)
{
	if (gametic % ticdup != 0)
		return;
	int len;
	uint8_t *stream = NetSpecs[player][slot].GetData(&len);
	if (stream == nullptr)
		return;
	const uint8_t *const end = stream + len;
	while (stream < end)
	{
		const int type = ReadByte(&stream);
		// The bytes came from another machine or a demo file: a command cut
		// short must not make the executor read past the store.
		uint8_t *args = stream;
		if (!Net_SkipCommand(type, &args, end))
			I_Error("Truncated net command: %d", type);
		Net_DoCommand(type, &stream, player);
		assert(stream == args);
	}
	// The demo writer takes the recorded bytes and empties the store itself.
	if (!demorecording)
		NetSpecs[player][slot].SetData(nullptr, 0);
}

int Net_Arbitrator;

const uint8_t *Net_TicStream(int tic, size_t *len)
{
	const int slot = tic % BACKUPTICS;
	*len = specials.UsedLength(slot);
	return specials.SlotData(slot);
}

// An uncapped frame rate switches the cap timer off, as the tic loop then
// waits for every tic itself; capping again restarts it at "vid_maxfps".
CUSTOM_CVAR(Bool, cl_capfps, false, CVF_ARCHIVE | CVF_GLOBAL)
{
	I_SetFPSLimit(*self ? 0 : -1);
}

// The arbitrator sends both with the game settings; neither is saved.
CVAR(Bool, net_ticbalance, false, CVF_SERVERINFO | CVF_UNSAVED)
CUSTOM_CVAR(Int, net_extratic, 0, CVF_SERVERINFO | CVF_UNSAVED)
{
	if (self < 0)
		self = 0;
	else if (self > 2)
		self = 2;
}
