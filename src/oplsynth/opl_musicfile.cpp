// The raw OPL capture player. Every header field is read byte by byte and
// checked against the file's length: a capture is a music lump any mod may
// carry.

#include "oplsynth/opl_musicfile.h"

#include <algorithm>
#include <cstring>

#include "console/c_console.h"
#include "core/files.h"
#include "oplsynth/opl_dumpers.h"

namespace
{
constexpr double OPL_RATE = 49716;
// IMF ticks per second: 49716 / 700 gives about 71.02 samples per tick.
constexpr double IMF_TICKS_PER_SECOND = 700;
// Samples per millisecond (49.716), the tick length for DOSBox captures, whose delays count
// milliseconds.
constexpr double MS_TICK = OPL_RATE / 1000;
// Where records begin: RDos after the signature and its 16-bit divisor, DOSBox version 1 after its
// 24-byte header, and version 2 after its register map.
constexpr uint32_t RDOS_DATA = 10;
constexpr uint32_t DOSBOX1_DATA = 24;
constexpr uint32_t DOSBOX2_MAP = 26;

// Little-endian reads, whatever the host's byte order.
uint16_t Get16(const uint8_t *p)
{
	return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t *p)
{
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// An RDos divisor of 0 stands for the longest tick.
uint16_t RDosDivisor(uint16_t divisor)
{
	// A stored 0 reads as 0xFFFF, a tick of 65535 / 24 samples.
	return divisor == 0 ? 0xFFFF : divisor;
}
} // namespace

bool OPLfindIMFData(const uint8_t *bytes, uint32_t length, uint32_t &start, uint32_t &dataLength)
{
	uint32_t pos = 6; // "ADLIB" and the version byte
	// Skips two NUL-terminated strings after the fixed prefix.
	for (int text = 0; text < 2; text++)
	{
		while (pos < length && bytes[pos] != 0)
			pos++;
		if (pos >= length)
			return false; // no terminator
		pos++;
	}
	pos++; // one more byte
	// The four-byte song length and four more bytes must still be in the file.
	if (pos > length || length - pos < 8)
		return false;
	const uint32_t songLength = Get32(bytes + pos);
	dataLength = length;
	// A nonzero length puts the records just after the length field and, when it fits inside the
	// file, limits dataLength to them. With 0, start stays at pos and the data runs to the file's
	// end.
	if (songLength != 0)
	{
		if (uint64_t(songLength) + 4 < uint64_t(length - pos))
			dataLength = pos + 4 + songLength;
		start = pos + 4;
	}
	else
		start = pos;
	return true;
}

OPLmusicFile::OPLmusicFile(FileReader *reader)
{
	uint8_t chunk[4096];
	long got;
	// The whole lump is copied into Bytes. data then points into it, and Bytes is not grown after
	// that.
	while ((got = reader->Read(chunk, sizeof(chunk))) > 0)
		Bytes.insert(Bytes.end(), chunk, chunk + got);
	// An empty or oversized lump leaves data null, so IsValid is false.
	if (Bytes.empty() || Bytes.size() > UINT32_MAX)
		return;
	dataLength = uint32_t(Bytes.size());
	data = Bytes.data();

	// Passes on the base constructor's chip count; 0 chips is treated as a failure.
	chipsInUse = registerLayer->OPLinit(uint32_t(chipsInUse), false, false);
	if (chipsInUse == 0 || !Recognise())
	{
		Invalidate();
		return;
	}
	// Restart sets readPos and tickLength for the recognised kind.
	Restart();
}

OPLmusicFile::OPLmusicFile(const OPLmusicFile *source, const char *filename)
{
	if (!source->IsValid())
		return;
	// Only the recognised span is copied, because Recognise trimmed dataLength to it.
	Bytes.assign(source->data, source->data + source->dataLength);
	dataLength = source->dataLength;
	data = Bytes.data();
	fileKind = source->fileKind;
	tickLength = source->tickLength;
	chipsInUse = source->chipsInUse;
	chipSelect = 0;

	// The base constructor's plain layer is replaced by a file writer, which picks its format from
	// the filename's ending.
	delete registerLayer;
	registerLayer = new DiskWriterIO(filename);
	chipsInUse = registerLayer->OPLinit(uint32_t(chipsInUse), false, false);
	if (chipsInUse == 0)
	{
		Invalidate();
		return;
	}
	Restart();
}

OPLmusicFile::~OPLmusicFile()
{
	// The chips (or the dump's writer, which completes its file) go first.
	if (registerLayer != nullptr)
		registerLayer->OPLdeinit();
}

void OPLmusicFile::Invalidate()
{
	data = readPos = nullptr;
	dataLength = 0;
	Bytes.clear();
	Bytes.shrink_to_fit();
}

bool OPLmusicFile::Recognise()
{
	const uint32_t length = dataLength;
	uint8_t *bytes = data;
	if (length < 8)
		return false;

	if (memcmp(bytes, "RAWADATA", 8) == 0)
	{
		if (length < RDOS_DATA)
			return false;
		fileKind = RDosPlay;
		// A zero divisor is rewritten in the buffer as 0xFFFF, so Restart's later read of the
		// header gets the same value.
		if (Get16(bytes + 8) == 0)
			bytes[8] = bytes[9] = 0xFF;
		// Samples per tick: a divisor of 4660 gives 4660 / 24, about 194.2.
		tickLength = Get16(bytes + 8) / 24.0;
		return true;
	}
	if (memcmp(bytes, "DBRAWOPL", 8) == 0)
	{
		if (length < 12)
			return false;
		const int major = Get16(bytes + 8);
		const int minor = Get16(bytes + 10);
		if (minor == 1)
		{
			if (length < DOSBOX1_DATA)
				return false;
			fileKind = DosBox1;
			// Trims to the header's data-byte count, never past the file: a count of 1000 in a
			// 500-byte file gives 24 + 476.
			dataLength = DOSBOX1_DATA + std::min(Get32(bytes + 16), length - DOSBOX1_DATA);
			return true;
		}
		if (major == 2 && minor == 0)
		{
			if (length < DOSBOX2_MAP)
				return false;
			if (bytes[21] != 0)
			{
				Printf("Unsupported DOSBox Raw OPL format %d\n", bytes[21]);
				return false;
			}
			if (bytes[22] != 0)
			{
				Printf("Unsupported DOSBox Raw OPL compression %d\n", bytes[22]);
				return false;
			}
			// Records follow a map of register numbers, whose length is byte 25.
			const uint32_t start = DOSBOX2_MAP + bytes[25];
			if (length < start)
				return false;
			fileKind = DosBox2;
			// The header counts register pairs, so the count is doubled into bytes. The 64-bit
			// arithmetic keeps a large count from wrapping.
			dataLength = start + uint32_t(std::min<uint64_t>(uint64_t(Get32(bytes + 12)) * 2, length - start));
			return true;
		}
		Printf("Unsupported DOSBox Raw OPL version %d.%d\n", major, minor);
		return false;
	}
	if (length >= 6 && memcmp(bytes, "ADLIB", 5) == 0 && bytes[5] == 1)
	{
		uint32_t start, songLength;
		if (!OPLfindIMFData(bytes, length, start, songLength))
			return false;
		fileKind = IMF;
		dataLength = songLength;
		return true;
	}
	return false;
}

void OPLmusicFile::SetLooping(bool loop)
{
	streamLock.Enter();
	looped = loop;
	streamLock.Leave();
}

void OPLmusicFile::Restart()
{
	streamLock.Enter();
	OPLmusicBlock::Restart();
	chipSelect = 0;
	if (data != nullptr)
	{
		switch (fileKind)
		{
		case RDosPlay:
			readPos = data + RDOS_DATA;
			tickLength = Get16(data + 8) / 24.0;
			break;
		case IMF:
		{
			// start begins as dataLength, so a failed header read puts readPos at the end, where
			// PlayTick ends the song at once.
			uint32_t start = dataLength, ignored;
			OPLfindIMFData(data, dataLength, start, ignored);
			readPos = data + std::min(start, dataLength);
			tickLength = OPL_RATE / IMF_TICKS_PER_SECOND;
			break;
		}
		case DosBox1:
			readPos = data + DOSBOX1_DATA;
			tickLength = MS_TICK;
			break;
		case DosBox2:
			readPos = data + DOSBOX2_MAP + data[25];
			tickLength = MS_TICK;
			break;
		}
		// Gives a dump writer the tick length; the plain layer ignores it.
		registerLayer->SetClockRate(tickLength);
	}
	streamLock.Leave();
}

void OPLmusicFile::Dump()
{
	streamLock.Enter();
	// Runs every tick without rendering any audio and passes each delay to the register layer. The
	// lock keeps the stream out meanwhile.
	int ticks = PlayTick();
	while (ticks != 0)
	{
		registerLayer->WriteDelay(ticks);
		ticks = PlayTick();
	}
	streamLock.Leave();
}

int OPLmusicFile::PlayTick()
{
	// Invalidated or unrecognised captures play nothing.
	if (data == nullptr || readPos == nullptr)
		return 0;
	const uint8_t *end = data + dataLength;
	switch (fileKind)
	{
	case RDosPlay: return PlayRDos(end);
	case IMF: return PlayIMF(end);
	case DosBox1: return PlayDosBox1(end);
	case DosBox2: return PlayDosBox2(end);
	}
	return 0;
}

// A record that would reach past the data ends the song, in every format.

int OPLmusicFile::PlayRDos(const uint8_t *end)
{
	// Each pair is the value first, then the register.
	while (end - readPos >= 2)
	{
		const uint8_t value = readPos[0];
		const uint8_t reg = readPos[1];
		readPos += 2;
		switch (reg)
		{
		case 0: // delay
			// A zero delay is skipped, so the loop goes on to the next pair instead of returning
			// the end code.
			if (value != 0)
				return value;
			break;
		case 2: // control
			if (value == 0)
			{
				if (end - readPos < 2)
					return 0;
				// The header's rule for 0 holds here too: a tick of no
				// length would never let the stream move on.
				const uint16_t divisor = RDosDivisor(Get16(readPos));
				readPos += 2;
				tickLength = divisor / 24.0;
				registerLayer->SetClockRate(tickLength);
			}
			else if (value == 1)
				chipSelect = 0;
			else if (value == 2)
				chipSelect = 1;
			break;
		case 0xFF:
			if (value == 0xFF)
				return 0;
			break;
		default:
			// Every other register is written to the unit chosen by the last control code.
			registerLayer->OPLwriteReg(chipSelect, reg, value);
			break;
		}
	}
	return 0;
}

int OPLmusicFile::PlayIMF(const uint8_t *end)
{
	while (end - readPos >= 4)
	{
		// An all-ones record ends the song.
		if (Get32(readPos) == 0xFFFFFFFF)
			return 0;
		const uint8_t reg = readPos[0];
		const uint8_t value = readPos[1];
		const int delay = Get16(readPos + 2);
		readPos += 4;
		registerLayer->OPLwriteReg(0, reg, value);
		// A record with no delay is followed at once by the next one, in the same tick.
		if (delay != 0)
			return delay;
	}
	return 0;
}

int OPLmusicFile::PlayDosBox1(const uint8_t *end)
{
	while (readPos < end)
	{
		const uint8_t command = *readPos++;
		switch (command)
		{
		case 0: // short delay
			if (end - readPos < 1)
				return 0;
			// Stored delays are one less than the milliseconds: 0 plays as 1.
			return *readPos++ + 1;
		case 1: // long delay
		{
			if (end - readPos < 2)
				return 0;
			const int delay = Get16(readPos) + 1;
			readPos += 2;
			return delay;
		}
		case 2:
			chipSelect = 0;
			break;
		case 3:
			chipSelect = 1;
			break;
		case 4: // escape for registers 0-4
			if (end - readPos < 2)
				return 0;
			registerLayer->OPLwriteReg(chipSelect, readPos[0], readPos[1]);
			readPos += 2;
			break;
		default:
			if (end - readPos < 1)
				return 0;
			registerLayer->OPLwriteReg(chipSelect, command, *readPos++);
			break;
		}
	}
	return 0;
}

int OPLmusicFile::PlayDosBox2(const uint8_t *end)
{
	// Header bytes 23 and 24 name the map indexes that mean delays instead of registers.
	const uint8_t shortDelay = data[23];
	const uint8_t longDelay = data[24];
	const uint8_t mapLength = data[25];
	const uint8_t *map = data + DOSBOX2_MAP;
	while (end - readPos >= 2)
	{
		const uint8_t code = readPos[0];
		const uint8_t value = readPos[1];
		readPos += 2;
		const uint8_t index = code & 0x7F;
		if (index == shortDelay)
			return value + 1;
		// Example: value 3 gives 4 << 8 = 1024 ms.
		if (index == longDelay)
			return (value + 1) << 8;
		// The code's top bit picks the unit. Indexes past the map are skipped.
		if (index < mapLength)
			registerLayer->OPLwriteReg(code >> 7, map[index], value);
	}
	return 0;
}
