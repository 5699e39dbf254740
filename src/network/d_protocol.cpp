// The byte toolkit of the network and demo streams.

#include "network/d_protocol.h"

#include <cstring>

namespace
{

// Where the pending chunk's length goes; null when no chunk is open.
uint8_t *ChunkLengthPos;

// Stands in for a null basis, so that packing against nothing sends every nonzero field.
constexpr usercmd_t ZeroCmd{};

// Compares the seven fields the packed form carries; WriteUserCmdMessage uses it to choose the
// one-byte empty message.
bool SameCmd(const usercmd_t &a, const usercmd_t &b)
{
	return a.buttons == b.buttons && a.pitch == b.pitch && a.yaw == b.yaw && a.roll == b.roll &&
	       a.forwardmove == b.forwardmove && a.sidemove == b.sidemove && a.upmove == b.upmove;
}

// The 16-bit fields in their order on the wire, after the buttons (0x01).
struct FPackedField
{
	uint8_t flag;
	int16_t usercmd_t::*field;
};
// PackUserCmd, UnpackUserCmd and PackedUserCmdFits all walk this table, so its order is the order
// of the fields on the wire and each flag must stay distinct from 0x01.
constexpr FPackedField PackedFields[] = {
    {0x02, &usercmd_t::pitch},
    {0x04, &usercmd_t::yaw},
    {0x08, &usercmd_t::forwardmove},
    {0x10, &usercmd_t::sidemove},
    {0x20, &usercmd_t::upmove},
    {0x40, &usercmd_t::roll},
};

// Buttons go in groups of seven bits, low first; a set bit 7 says a higher
// group follows because something differs there. The fourth group carries
// bits 21 to 28 whole.
void PackButtons(uint32_t buttons, uint32_t diff, uint8_t **stream)
{
	// Example: buttons 0x100 against a zero basis gives diff 0x100; at shift 0 the group is 0 and
	// diff>>7 is nonzero, so 0x80 is written; at shift 7 the group is 2 and diff>>14 is zero, so
	// 0x02 ends it in two bytes.
	for (int shift = 0; shift < 21; shift += 7)
	{
		uint8_t group = uint8_t((buttons >> shift) & 0x7F);
		const bool more = (diff >> (shift + 7)) != 0;
		WriteByte(group | (more ? 0x80 : 0), stream);
		if (!more)
			return;
	}
	// Reached only when diff reaches bit 21 or above; the byte holds bits 21 to 28, and bits 29 to
	// 31 are not written.
	WriteByte(uint8_t((buttons >> 21) & 0xFF), stream);
}

uint32_t UnpackButtons(uint32_t buttons, uint8_t **stream)
{
	for (int shift = 0; shift < 21; shift += 7)
	{
		const int group = ReadByte(stream);
		// Only the seven bits of this group are replaced, so groups that were not sent keep the
		// basis's bits.
		buttons = (buttons & ~(0x7Fu << shift)) | (uint32_t(group & 0x7F) << shift);
		if ((group & 0x80) == 0)
			return buttons;
	}
	const int top = ReadByte(stream);
	// Bits 29 to 31 are outside the mask and stay as they were.
	return (buttons & ~(0xFFu << 21)) | (uint32_t(top) << 21);
}

} // namespace

int ReadByte(uint8_t **stream)
{
	return *(*stream)++;
}

int ReadWord(uint8_t **stream)
{
	const uint8_t *p = *stream;
	*stream += 2;
	// Big-endian, then sign-extended through int16_t: bytes 0xFF 0xFE read as -2.
	return int16_t(uint16_t((p[0] << 8) | p[1]));
}

int ReadLong(uint8_t **stream)
{
	const uint8_t *p = *stream;
	*stream += 4;
	return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}

float ReadFloat(uint8_t **stream)
{
	const uint32_t bits = uint32_t(ReadLong(stream));
	float value;
	// memcpy moves the bit pattern unchanged, so the float round-trips exactly through WriteFloat.
	memcpy(&value, &bits, sizeof(value));
	return value;
}

char *ReadString(uint8_t **stream)
{
	const char *text = ReadStringConst(stream);
	const size_t length = strlen(text);
	// The copy lets the caller keep the text after the stream buffer is reused; it must be freed
	// with delete[].
	char *copy = new char[length + 1];
	memcpy(copy, text, length + 1);
	return copy;
}

const char *ReadStringConst(uint8_t **stream)
{
	const char *text = reinterpret_cast<const char *>(*stream);
	*stream += strlen(text) + 1;
	return text;
}

void WriteByte(uint8_t value, uint8_t **stream)
{
	*(*stream)++ = value;
}

void WriteWord(short value, uint8_t **stream)
{
	const uint16_t v = uint16_t(value);
	WriteByte(uint8_t(v >> 8), stream);
	WriteByte(uint8_t(v), stream);
}

void WriteLong(int value, uint8_t **stream)
{
	const uint32_t v = uint32_t(value);
	for (int shift = 24; shift >= 0; shift -= 8)
		WriteByte(uint8_t(v >> shift), stream);
}

void WriteFloat(float value, uint8_t **stream)
{
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	WriteLong(int32_t(bits), stream);
}

void WriteString(const char *string, uint8_t **stream)
{
	// The length includes the NUL, so a reader can find the end with strlen.
	const size_t length = strlen(string) + 1;
	memcpy(*stream, string, length);
	*stream += length;
}

int PackUserCmd(const usercmd_t *ucmd, const usercmd_t *basis, uint8_t **stream)
{
	if (basis == nullptr)
		basis = &ZeroCmd;
	uint8_t *const start = *stream;
	// The flag byte goes first but is known only once every field is seen.
	uint8_t *const flagpos = (*stream)++;
	uint8_t flags = 0;
	if (const uint32_t diff = ucmd->buttons ^ basis->buttons; diff != 0)
	{
		flags |= 0x01;
		PackButtons(ucmd->buttons, diff, stream);
	}
	for (const FPackedField &f : PackedFields)
	{
		if (ucmd->*f.field != basis->*f.field)
		{
			flags |= f.flag;
			WriteWord(ucmd->*f.field, stream);
		}
	}
	*flagpos = flags;
	return int(*stream - start);
}

bool PackedUserCmdFits(const uint8_t *stream, const uint8_t *end)
{
	if (stream >= end)
		return false;
	const int flags = *stream++;
	if (flags & 0x01)
	{
		// Up to three groups of seven bits with a "more" bit, then a last byte.
		for (int group = 0; group < 4; group++)
		{
			if (stream >= end)
				return false;
			// At group 3 the short-circuit skips the post-increment, so the explicit step below
			// counts the whole last byte.
			if (group == 3 || (*stream++ & 0x80) == 0)
			{
				if (group == 3)
					stream++;
				break;
			}
		}
	}
	for (const FPackedField &f : PackedFields)
	{
		if (flags & f.flag)
			stream += 2;
	}
	// The 16-bit fields are only counted, not read, so the final comparison alone decides whether
	// they fit.
	return stream <= end;
}

int UnpackUserCmd(usercmd_t *ucmd, const usercmd_t *basis, uint8_t **stream)
{
	if (basis == nullptr)
		basis = &ZeroCmd;
	// Copying first makes every field absent from the packed form keep the basis's value; when
	// basis is ucmd the copy is skipped.
	if (basis != ucmd)
		*ucmd = *basis;
	uint8_t *const start = *stream;
	const int flags = ReadByte(stream);
	if (flags & 0x01)
		ucmd->buttons = UnpackButtons(ucmd->buttons, stream);
	for (const FPackedField &f : PackedFields)
	{
		if (flags & f.flag)
			ucmd->*f.field = int16_t(ReadWord(stream));
	}
	return int(*stream - start);
}

int UnpackUserCmd(usercmd_t *ucmd, const usercmd_t *basis, uint8_t **stream, const uint8_t *end)
{
	// The whole length is checked before anything is written, so a short record leaves ucmd and
	// the stream as they were.
	if (!PackedUserCmdFits(*stream, end))
		return -1;
	return UnpackUserCmd(ucmd, basis, stream);
}

int WriteUserCmdMessage(usercmd_t *ucmd, const usercmd_t *basis, uint8_t **stream)
{
	if (SameCmd(*ucmd, basis != nullptr ? *basis : ZeroCmd))
	{
		WriteByte(DEM_EMPTYUSERCMD, stream);
		return 1;
	}
	WriteByte(DEM_USERCMD, stream);
	return 1 + PackUserCmd(ucmd, basis, stream);
}

void StartChunk(int id, uint8_t **stream)
{
	WriteLong(id, stream);
	ChunkLengthPos = *stream;
	*stream += 4;
}

void FinishChunk(uint8_t **stream)
{
	if (ChunkLengthPos == nullptr)
		return;
	const int length = int(*stream - ChunkLengthPos - 4);
	// This advances ChunkLengthPos itself, which is harmless because it is cleared just below.
	WriteLong(length, &ChunkLengthPos);
	// The pad byte is not counted in the stored length; SkipChunk adds length & 1 back. Example: a
	// 5-byte body stores 5 and is followed by one zero byte.
	if (length & 1)
		WriteByte(0, stream);
	ChunkLengthPos = nullptr;
}

void SkipChunk(uint8_t **stream)
{
	const int length = ReadLong(stream);
	*stream += length + (length & 1);
}

bool SkipChunk(uint8_t **stream, const uint8_t *end)
{
	if (end - *stream < 4)
		return false;
	uint8_t *p = *stream;
	const int length = ReadLong(&p);
	// The comparison is done in 64 bits, so a length near INT_MAX plus its pad cannot overflow
	// before it is tested against the bytes left.
	if (length < 0 || end - p < int64_t(length) + (length & 1))
		return false;
	*stream = p + length + (length & 1);
	return true;
}
