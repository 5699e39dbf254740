// MUS songs: the header, the translation of MUS events into MIDI messages
// at 140 ticks per second, the instrument list and the dump copies.

#include "music/mus_song.h"

#include <cstring>

#include "core/files.h"

namespace
{

// Header words, little-endian: score length at 4, score start at 6, channel count at 8 (at most
// 15), instrument count at 12.
constexpr int MUSHeaderSize = 16;
// 140 ticks per 1,000,000 Tempo units: a max_time of 500,000 allows 70 ticks.
constexpr int MUSDivision = 140;
constexpr int MUSTempo = 1000000;

// MUS controller and system event numbers to MIDI controllers.
const uint8_t MusControllerMap[16] = {0, 0, 1, 7, 10, 11, 91, 93, 64, 67, 120, 123, 126, 127, 121, 0};

enum
{
	MUS_NOTEOFF,
	MUS_NOTEON,
	MUS_PITCH,
	MUS_SYSEVENT,
	MUS_CTRLCHANGE,
	MUS_UNDEFINED1,
	MUS_SCOREEND,
	MUS_UNDEFINED2,
};

uint16_t Little16(const uint8_t *p)
{
	return uint16_t(p[0] | p[1] << 8);
}

// MUS channel 15 is percussion, which MIDI keeps on 9.
int MapChannel(int channel)
{
	// Channels 9 to 14 move up one so MIDI channel 9 stays free for percussion: MUS 9 becomes 10,
	// MUS 14 becomes 15.
	if (channel == 15)
		return 9;
	if (channel >= 9)
		return channel + 1;
	return channel;
}

} // namespace

int MUSHeaderSearch(const uint8_t *head, int len)
{
	for (int i = 0; i <= len - 4; i++)
	{
		if (head[i] == 'M' && head[i + 1] == 'U' && head[i + 2] == 'S' && head[i + 3] == 0x1A)
			return i;
	}
	return -1;
}

MUSSong2::MUSSong2(FileReader &reader, EMidiDevice type, const char *args) : MIDIStreamer(type, args)
{
	const long start = reader.Tell();
	const long length = reader.GetWindowLength() - start;
	uint8_t head[32];
	if (length < 32 || reader.Read(head, 32) != 32)
		return;

	// Some lumps carry a few bytes of other data before the signature.
	const int offset = MUSHeaderSearch(head, 32);
	if (offset < 0 || offset > 28)
		return;
	// Everything from the signature to the window's end is kept: a signature at 3 in a 500-byte
	// window leaves 497 bytes.
	const long len = length - offset;
	if (reader.Seek(start + offset, SEEK_SET) != 0)
		return;
	FileData.Resize(unsigned(len));
	if (reader.Read(FileData.Data(), len) != len)
		return;
	if (len < MUSHeaderSize)
		return;

	const uint8_t *header = FileData.Data();
	if (Little16(header + 8) > 15)
		return;
	const uint32_t scoreStart = Little16(header + 6);
	if (scoreStart > uint32_t(len))
		return;

	ScoreOffset = scoreStart;
	ScoreData = FileData.Data() + scoreStart;
	const uint32_t left = uint32_t(len) - scoreStart;
	// Clamped to what follows the score start: 1,000 bytes, a start of 200 and a stated length of
	// 5,000 give 800.
	ScoreLength = Little16(header + 4) < left ? Little16(header + 4) : left;
	Division = MUSDivision;
	Tempo = StartTempo = MUSTempo;
}

MUSSong2::MUSSong2(const MUSSong2 *original, const char *filename, EMidiDevice type) : MIDIStreamer(filename, type)
{
	// Only the bytes up to the score's end are copied, and ScoreData is rebuilt on the copy's own
	// buffer.
	const uint32_t size = original->ScoreOffset + original->ScoreLength;
	FileData.Resize(size);
	if (size > 0)
		memcpy(FileData.Data(), original->FileData.Data(), size);
	ScoreOffset = original->ScoreOffset;
	ScoreData = FileData.Data() + ScoreOffset;
	ScoreLength = original->ScoreLength;
	Division = MUSDivision;
	Tempo = StartTempo = MUSTempo;
}

MusInfo *MUSSong2::GetOPLDumper(const char *filename)
{
	return new MUSSong2(this, filename, MIDIDEV_OPL);
}

MusInfo *MUSSong2::GetWaveDumper(const char *filename, int)
{
	return new MUSSong2(this, filename, MIDIDEV_GUS);
}

void MUSSong2::DoInitialSetup()
{
	for (int i = 0; i < 16; i++)
	{
		// Velocity 100 serves note-ons without a velocity byte until one with a velocity byte sets
		// the channel's own.
		ChannelVelocity[i] = 100;
		ChannelLevels[i] = 127;
	}
}

void MUSSong2::DoRestart()
{
	ScorePos = 0;
	// Dropping the carried delay keeps a rewound song from starting late by leftover ticks.
	CarriedDelay = 0;
}

bool MUSSong2::CheckDone()
{
	return ScorePos >= ScoreLength;
}

bool MUSSong2::NextByte(uint8_t &byte)
{
	if (ScorePos >= ScoreLength)
		return false;
	byte = ScoreData[ScorePos++];
	return true;
}

void MUSSong2::Precache()
{
	// The list lies between the header and the song data; an entry cut off
	// by either ends it.
	const uint8_t *data = FileData.Data();
	const uint32_t end = ScoreOffset;
	const int count = end >= MUSHeaderSize ? Little16(data + 12) : 0;
	TArray<uint16_t> list;
	uint32_t pos = MUSHeaderSize;

	for (int i = 0; i < count && pos + 2 <= end; i++)
	{
		const int instr = data[pos];
		const uint32_t banks = data[pos + 1];
		pos += 2;
		if (pos + banks > end)
			break;

		// Melodic programs stay as they are; 135 to 188 become 0x4000 plus the drum key; each bank
		// byte adds its value shifted left 7, so 135 with bank 2 gives 0x4123. Other numbers are
		// skipped with their banks.
		int value;
		if (instr < 128)
			value = instr;
		else if (instr >= 135 && instr <= 188)
			value = 0x4000 | (instr - 100); // drum keys 35 to 88
		else
		{
			pos += banks;
			continue;
		}

		if (banks == 0)
			list.Push(uint16_t(value));
		for (uint32_t b = 0; b < banks; b++)
			list.Push(uint16_t(value | (data[pos + b] << 7)));
		pos += banks;
	}
	if (Device != nullptr)
		Device->PrecacheInstruments(list.Data(), int(list.Size()));
}

uint32_t *MUSSong2::MakeEvents(uint32_t *events, uint32_t *max_event_p, uint32_t max_time)
{
	// 64 bits: the scanning passes ask for 600 s, which times 140 wraps.
	const uint64_t tick_limit = Tempo > 0 ? uint64_t(max_time) * Division / uint64_t(Tempo) : 0;
	uint64_t total = 0;
	uint32_t pending = CarriedDelay;
	CarriedDelay = 0;

	if (events >= max_event_p)
	{
		CarriedDelay = pending;
		return events;
	}

	// The loop ends when the buffer is full or the delays read pass tick_limit; the event whose
	// delay passes it is still written.
	do
	{
		uint8_t event, t = 0, value = 0;
		if (!NextByte(event))
			break;
		// Bit 7 of the event byte says a delay follows the event; bits 4 to 6 are the type and
		// bits 0 to 3 the channel.
		const int type = (event >> 4) & 7;
		const int channel = MapChannel(event & 15);
		uint32_t message = 0;
		bool write = true;

		// A score end, an undefined event, or one cut off by the end of the
		// data: the song is over and nothing is written.
		if (type == MUS_SCOREEND || !NextByte(t) || type == MUS_UNDEFINED1 || type == MUS_UNDEFINED2)
		{
			ScorePos = ScoreLength;
			break;
		}

		switch (type)
		{
		case MUS_NOTEOFF:
			message = 0x90 | channel | (t & 0x7F) << 8;
			break;

		case MUS_NOTEON:
			if (t & 0x80)
			{
				if (!NextByte(value))
				{
					ScorePos = ScoreLength;
					goto done;
				}
				ChannelVelocity[channel] = value & 0x7F;
			}
			message = 0x90 | channel | (t & 0x7F) << 8 | ChannelVelocity[channel] << 16;
			break;

		case MUS_PITCH:
			// The 8-bit value is spread to 14 bits, t times 64: t = 128 gives data bytes 0 and 64,
			// the 8192 center.
			message = 0xE0 | channel | (t & 1) << 14 | (t >> 1) << 16;
			break;

		case MUS_SYSEVENT:
			// Controller 12 takes the header's channel count as its value; other system events
			// send 0.
			if (t >= 16)
				write = false;
			else
				message = 0xB0 | channel | MusControllerMap[t] << 8 |
					(t == 12 ? uint32_t(Little16(FileData.Data() + 8) & 0xFF) << 16 : 0);
			break;

		case MUS_CTRLCHANGE:
			if (!NextByte(value))
			{
				ScorePos = ScoreLength;
				goto done;
			}
			// Controller 0 is a program change; the rest go through MusControllerMap, volume
			// clamped to 127 and passed through VolumeControllerChange.
			if (t >= 16)
				write = false;
			else if (t == 0)
				message = 0xC0 | channel | (value & 0x7F) << 8;
			else
			{
				int v = value;
				if (MusControllerMap[t] == 7)
					v = VolumeControllerChange(channel, v > 127 ? 127 : v);
				message = 0xB0 | channel | MusControllerMap[t] << 8 | uint32_t(v & 0x7F) << 16;
			}
			break;
		}

		if (write)
		{
			// Each event is three words: the ticks since the previous written event, 0, then the
			// type in the top byte over the message.
			events[0] = pending;
			events[1] = 0;
			events[2] = uint32_t(MEV_SHORTMSG) << 24 | message;
			events += 3;
			pending = 0;
		}

		// The delay is a variable-length number, seven bits a byte, the high bit meaning more:
		// bytes 0x81 0x05 give 133.
		if (event & 0x80)
		{
			uint32_t delay = 0;
			uint8_t byte;
			do
			{
				if (!NextByte(byte))
				{
					// A delay cut off by the end of the data.
					ScorePos = ScoreLength;
					goto done;
				}
				delay = (delay << 7) | (byte & 0x7F);
			} while (byte & 0x80);
			pending += delay;
			total += delay;
		}
	} while (events < max_event_p && total <= tick_limit);

done:
	// Ticks not yet attached to an event are written as a NOP so the time still passes, or carried
	// over when the buffer is full.
	if (pending != 0)
	{
		if (events < max_event_p)
		{
			events[0] = pending;
			events[1] = 0;
			events[2] = uint32_t(MEV_NOP) << 24;
			events += 3;
		}
		else
		{
			CarriedDelay = pending;
		}
	}
	return events;
}
