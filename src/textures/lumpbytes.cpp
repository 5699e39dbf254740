/*
 * Loads a lump's bytes into a vector, through a reader rewound to its start or by lump number, and
 * reads little-endian fields that give 0 past the end.
 */
#include "textures/lumpbytes.h"

#include <cstdio>

#include "core/files.h"
#include "resourcefiles/w_wad.h"

FLumpBytes::FLumpBytes(FileReader &file)
{
	file.Seek(0, SEEK_SET);
	Data.resize(size_t(file.GetWindowLength()));
	Data.resize(size_t(file.Read(Data.data(), long(Data.size()))));
}

FLumpBytes::FLumpBytes(int lumpnum)
{
	FWadLump file = Wads.OpenLumpNum(lumpnum);
	Data.resize(size_t(file.GetWindowLength()));
	Data.resize(size_t(file.Read(Data.data(), long(Data.size()))));
}

int16_t FLumpBytes::Int16(size_t at) const
{
	return int16_t(Word(at));
}

uint16_t FLumpBytes::Word(size_t at) const
{
	if (at + 2 > Data.size())
		return 0;
	// Low byte first: bytes 0x34 0x12 give 0x1234.
	return uint16_t(Data[at] | Data[at + 1] << 8);
}

uint32_t FLumpBytes::Long(size_t at) const
{
	if (at + 4 > Data.size())
		return 0;
	return uint32_t(Data[at]) | uint32_t(Data[at + 1]) << 8 | uint32_t(Data[at + 2]) << 16 |
		uint32_t(Data[at + 3]) << 24;
}
