// The execution of net commands read back from an executed tic.

#include <cstring>

#include "network/d_net.h"
#include "network/d_protocol.h"
#include "playsim/standinlog.h"
#include "scripting/vm/events.h"

namespace
{

uint8_t ReadByte(uint8_t **stream)
{
	return *(*stream)++;
}

int ReadLong(uint8_t **stream)
{
	uint32_t value = 0;
	for (int i = 0; i < 4; i++)
		value = (value << 8) | ReadByte(stream);
	return int(value);
}

FString ReadString(uint8_t **stream)
{
	FString text(reinterpret_cast<const char *>(*stream));
	*stream += text.Len() + 1;
	return text;
}

struct FNetEventRows
{
	FNetEventRows()
	{
		EventHandlerHooks.NetWriteByte = Net_WriteByte;
		EventHandlerHooks.NetWriteString = Net_WriteString;
		EventHandlerHooks.NetWriteLong = Net_WriteLong;
	}
} NetEventRows;

} // namespace

void Net_DoCommand(int type, uint8_t **stream, int player)
{
	if (type != DEM_NETEVENT)
	{
		// The other commands are not run yet; the call is recorded.
		StandInLog.Record("Net_DoCommand", type, player);
		return;
	}
	const FString name = ReadString(stream);
	ReadByte(stream); // the count: always three arguments follow
	const int arg1 = ReadLong(stream);
	const int arg2 = ReadLong(stream);
	const int arg3 = ReadLong(stream);
	const bool manual = ReadByte(stream) != 0;
	E_Console(player, name, arg1, arg2, arg3, manual);
}

void Net_SkipCommand(int type, uint8_t **stream)
{
	if (type == DEM_NETEVENT)
		*stream += strlen(reinterpret_cast<const char *>(*stream)) + 15;
}

void RunNetSpecs(int player, int buf)
{
	StandInLog.Record("RunNetSpecs", player, buf);
}
