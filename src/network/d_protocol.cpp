// The packed form of a user command: a flag byte naming the fields that
// differ from the previous command, then those fields.

#include "network/d_protocol.h"

#include "platform/d_ticcmd.h"

namespace
{

int16_t ReadWord(uint8_t **stream)
{
	const uint8_t *p = *stream;
	*stream += 2;
	return int16_t(uint16_t(p[0] << 8 | p[1]));
}

} // namespace

int UnpackUserCmd(usercmd_t *ucmd, const usercmd_t *basis, uint8_t **stream)
{
	uint8_t *start = *stream;
	if (basis == nullptr)
		*ucmd = usercmd_t{};
	else if (basis != ucmd)
		*ucmd = *basis;

	const uint8_t flags = *(*stream)++;
	if (flags & 0x01)
	{
		// Seven bits a byte while the top bit says more follow; the fourth
		// byte holds eight. Bits 29 to 31 never travel.
		uint32_t buttons = ucmd->buttons;
		uint8_t in = *(*stream)++;
		buttons = (buttons & ~0x7Fu) | (in & 0x7Fu);
		if (in & 0x80)
		{
			in = *(*stream)++;
			buttons = (buttons & ~(0x7Fu << 7)) | (uint32_t(in & 0x7F) << 7);
			if (in & 0x80)
			{
				in = *(*stream)++;
				buttons = (buttons & ~(0x7Fu << 14)) | (uint32_t(in & 0x7F) << 14);
				if (in & 0x80)
				{
					in = *(*stream)++;
					buttons = (buttons & ~(0xFFu << 21)) | (uint32_t(in) << 21);
				}
			}
		}
		ucmd->buttons = buttons;
	}
	if (flags & 0x02)
		ucmd->pitch = ReadWord(stream);
	if (flags & 0x04)
		ucmd->yaw = ReadWord(stream);
	if (flags & 0x08)
		ucmd->forwardmove = ReadWord(stream);
	if (flags & 0x10)
		ucmd->sidemove = ReadWord(stream);
	if (flags & 0x20)
		ucmd->upmove = ReadWord(stream);
	if (flags & 0x40)
		ucmd->roll = ReadWord(stream);
	return int(*stream - start);
}
