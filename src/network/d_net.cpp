// The least local net command stream: bytes are appended in the wire order
// (big-endian) to one buffer that stays until it is reset.

#include "network/d_net.h"

#include <cstring>

#include "console/c_cvars.h"
#include "platform/i_video.h"

namespace
{

TArray<uint8_t> LocalStream;

} // namespace

void Net_WriteByte(uint8_t byte)
{
	LocalStream.Push(byte);
}

void Net_WriteWord(short word)
{
	Net_WriteByte(uint8_t(uint16_t(word) >> 8));
	Net_WriteByte(uint8_t(word));
}

void Net_WriteLong(int value)
{
	uint32_t v = uint32_t(value);
	for (int shift = 24; shift >= 0; shift -= 8)
		Net_WriteByte(uint8_t(v >> shift));
}

void Net_WriteFloat(float value)
{
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	Net_WriteLong(int(bits));
}

void Net_WriteString(const char *string)
{
	do
		Net_WriteByte(uint8_t(*string));
	while (*string++ != '\0');
}

const TArray<uint8_t> &Net_LocalStream()
{
	return LocalStream;
}

void Net_ResetLocalStream()
{
	LocalStream.Clear();
}

int Net_Arbitrator;

// There is no connection to other machines yet, so nobody needs telling.
void D_QuitNetGame()
{
}

// An uncapped frame rate switches the cap timer off; capping again restarts
// it at "vid_maxfps".
CUSTOM_CVAR(Bool, cl_capfps, false, CVF_ARCHIVE)
{
	I_SetFPSLimit(*self ? 0 : -1);
}
