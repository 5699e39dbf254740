#pragma once
// The WAD writer shared by the test game's generator and the tests: a WAD
// (with markers, skins, LZSS-packed lumps and either byte order) built in
// memory, and the little-endian fields of the archive formats.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Integers of the archive formats.
void PutLittle32(Bytes &bytes, size_t at, uint32_t value);
uint32_t GetLittle32(const Bytes &bytes, size_t at);
void PutLittle16(Bytes &bytes, size_t at, uint16_t value);
void AppendLittle32(Bytes &bytes, uint32_t value);

// A byte pattern that differs from lump to lump and from byte to byte.
Bytes PatternBytes(size_t size, uint8_t seed);
Bytes TextBytes(const std::string &text);

// LZSS as console WADs pack lumps: literals, runs copied from one byte back
// and an end marker. Without the end marker the data simply stops.
Bytes LzssPack(const Bytes &data, bool endMarker = true);

class WadBuilder
{
public:
	// Names are stored as given, NUL-padded to 8 bytes (longer ones cut).
	WadBuilder &Lump(const std::string &name, const Bytes &data);
	WadBuilder &Lump(const std::string &name, size_t size, uint8_t seed = 1);
	WadBuilder &Marker(const std::string &name) { return Lump(name, Bytes()); }
	// Stored LZSS-packed; bit 7 of the first name byte marks it.
	WadBuilder &Packed(const std::string &name, const Bytes &data, bool endMarker = true);
	WadBuilder &Iwad() { Signature = "IWAD"; return *this; }
	// Header fields and directory entries big-endian.
	WadBuilder &BigEndian() { Big = true; return *this; }

	// Header, every lump's data in order, then the directory.
	Bytes Build() const;

	// Where entry i of a built file lies.
	static size_t EntryOffset(const Bytes &wad, size_t index);

private:
	struct Entry
	{
		std::string Name;
		Bytes Stored;
		uint32_t Size;
		bool Packed;
	};
	std::vector<Entry> Entries;
	std::string Signature = "PWAD";
	bool Big = false;
};
