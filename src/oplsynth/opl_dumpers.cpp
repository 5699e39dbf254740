// The register dump writers. Every number is written byte by byte,
// little-endian, whatever the host.

#include "oplsynth/opl_dumpers.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "console/c_console.h"

namespace
{
constexpr double OPL_RATE = 49716;
// The largest divisor the 16-bit field holds once rounded.
constexpr double MAX_DIVISOR = 65534.5;
constexpr int DOSBOX_HEADER = 24;
} // namespace

OPLDump::~OPLDump()
{
	if (File != nullptr)
		fclose(File);
}

void OPLDump::Put8(int v)
{
	fputc(v & 0xFF, File);
}

void OPLDump::Put16(int v)
{
	Put8(v);
	Put8(v >> 8);
}

void OPLDump::Put32(uint32_t v)
{
	Put16(int(v & 0xFFFF));
	Put16(int(v >> 16));
}

//===========================================================================
// RDos raw
//===========================================================================

OPL_RDOSdump::OPL_RDOSdump(FILE *file) : OPLDump(file)
{
	fwrite("RAWADATA", 1, 8, File);
	Put16(0); // the divisor, once the first clock rate is known
	flag = 1;
}

OPL_RDOSdump::~OPL_RDOSdump()
{
	Put8(0xFF);
	Put8(0xFF);
}

void OPL_RDOSdump::WriteReg(int reg, int v)
{
	const uint8_t chip = uint8_t(reg >> 8);
	if (chip != lastChip)
	{
		Put8(chip + 1);
		Put8(2);
		lastChip = chip;
	}
	const int low = reg & 0xFF;
	v &= 0xFF;
	// Registers 0 and 2 are the format's delay and control codes, and
	// 0xFF 0xFF its end.
	if (low == 0 || low == 2 || (low == 0xFF && v == 0xFF))
		return;
	Put8(v);
	Put8(low);
}

void OPL_RDOSdump::SetClockRate(double samples_per_tick)
{
	msPerTick = samples_per_tick * 1000 / OPL_RATE;
	const double clock = samples_per_tick * 24;
	double scale = 1;
	if (clock > MAX_DIVISOR)
		scale = std::ceil(clock / MAX_DIVISOR);
	// A scale too wide for the delays is no clock a song can have.
	if (!(scale < 65536))
		scale = 65535;
	double divisor = std::floor(clock / scale + 0.5);
	if (!(divisor >= 0))
		divisor = 0;
	if (divisor > 65535)
		divisor = 65535;
	delayScale = int(scale);
	const int word = int(divisor);

	if (flag)
	{
		const long end = ftell(File);
		fseek(File, 8, SEEK_SET);
		Put16(word);
		fseek(File, end, SEEK_SET);
		flag = 0;
	}
	else
	{
		Put8(0);
		Put8(2);
		Put16(word);
	}
}

void OPL_RDOSdump::WriteDelay(int ticks)
{
	if (ticks <= 0)
		return;
	int64_t n = int64_t(ticks) * delayScale;
	while (n > 255)
	{
		Put8(255);
		Put8(0);
		n -= 255;
	}
	Put8(int(n));
	Put8(0);
}

//===========================================================================
// DOSBox raw, version 1
//===========================================================================

OPL_DOSBOXdump::OPL_DOSBOXdump(FILE *file, bool dual) : OPLDump(file)
{
	fwrite("DBRAWOPL", 1, 8, File);
	Put16(0); // major version
	Put16(1); // minor version
	Put32(0); // milliseconds, on closing
	Put32(0); // data bytes, on closing
	Put32(dual ? 2 : 0);
	flag = dual;
}

OPL_DOSBOXdump::~OPL_DOSBOXdump()
{
	const long where = ftell(File);
	fseek(File, 12, SEEK_SET);
	Put32(uint32_t(writtenMs));
	Put32(uint32_t(where - DOSBOX_HEADER));
	fseek(File, where, SEEK_SET);
}

void OPL_DOSBOXdump::WriteReg(int reg, int v)
{
	const uint8_t chip = uint8_t(reg >> 8);
	if (chip != lastChip)
	{
		lastChip = chip;
		Put8(chip + 2);
	}
	const int low = reg & 0xFF;
	// Registers 0-4 are the format's commands, so they go behind the escape.
	if (low < 5)
		Put8(4);
	Put8(low);
	Put8(v);
}

void OPL_DOSBOXdump::SetClockRate(double samples_per_tick)
{
	msPerTick = samples_per_tick * 1000 / OPL_RATE;
}

void OPL_DOSBOXdump::WriteDelay(int ticks)
{
	if (ticks <= 0)
		return;
	timeMs += ticks * msPerTick;
	const int ms = int(std::floor(timeMs + 0.5));
	int delay = ms - writtenMs;
	writtenMs = ms;
	if (delay <= 0)
		return;
	while (delay > 65536)
	{
		Put8(1);
		Put8(0xFF);
		Put8(0xFF);
		delay -= 65536;
	}
	const int e = delay - 1;
	if (e <= 255)
	{
		Put8(0);
		Put8(e);
	}
	else
	{
		Put8(1);
		Put16(e);
	}
}

//===========================================================================
// The register layer
//===========================================================================

DiskWriterIO::DiskWriterIO(const char *filename) : Filename(filename)
{
}

OPLDump *DiskWriterIO::Writer() const
{
	// Only a writer is ever put in the first slot of this layer.
	return static_cast<OPLDump *>(chipSlots[0]);
}

int DiskWriterIO::OPLinit(uint32_t numchips, bool, bool initopl3)
{
	OPLdeinit();
	chipCount = voiceCount = 0;
	opl3Mode = false;

	FILE *file = fopen(Filename.GetChars(), "wb");
	if (file == nullptr)
	{
		Printf("Could not open %s for writing.\n", Filename.GetChars());
		return 0;
	}

	const uint32_t chips = numchips > 1 ? 2 : 1;
	const size_t len = strlen(Filename.GetChars());
	OPLDump *writer;
	if (len >= 5 && strcasecmp(Filename.GetChars() + len - 4, ".dro") == 0)
		writer = new OPL_DOSBOXdump(file, chips == 2);
	else
		writer = new OPL_RDOSdump(file);

	chipSlots[0] = writer;
	voiceCount = chips * 9;
	chipCount = chips;
	opl3Mode = chips == 2;
	OPLwriteInitState(initopl3);
	return int(chipCount);
}

void DiskWriterIO::SetClockRate(double samples_per_tick)
{
	if (OPLDump *writer = Writer())
		writer->SetClockRate(samples_per_tick);
}

void DiskWriterIO::WriteDelay(int ticks)
{
	if (OPLDump *writer = Writer())
		writer->WriteDelay(ticks);
}
