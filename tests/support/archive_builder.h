#pragma once
// Builders of the simple game-data archives for tests: WAD (with markers,
// skins, LZSS-packed lumps and either byte order), GRP, PAK and RFF (with a
// scrambled directory and scrambled lumps). Each builds the file's bytes in
// memory; tests write them to disk or read them through a memory reader.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Integers of the archive formats.
void PutLittle32(Bytes &bytes, size_t at, uint32_t value);
uint32_t GetLittle32(const Bytes &bytes, size_t at);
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

class GrpBuilder
{
public:
	// Up to 12 characters, stored as given.
	GrpBuilder &Lump(const std::string &name, const Bytes &data);
	Bytes Build() const;

private:
	std::vector<std::pair<std::string, Bytes>> Entries;
};

class PakBuilder
{
public:
	// Paths up to 56 bytes, stored as given.
	PakBuilder &Lump(const std::string &path, const Bytes &data);
	Bytes Build() const;

	// Where entry i of a built file lies.
	static size_t EntryOffset(const Bytes &pak, size_t index);

private:
	std::vector<std::pair<std::string, Bytes>> Entries;
};

class RffBuilder
{
public:
	// A scrambled lump has its first 256 bytes scrambled in the file.
	RffBuilder &Lump(const std::string &name, const std::string &extension, const Bytes &data,
		bool scrambled = false, int indexnum = 0);
	Bytes Build() const;

	// The scrambling of directories and lumps: byte i XORed with
	// (key + i / 2) & 0xFF.
	static void Scramble(uint8_t *data, size_t length, uint8_t key);

private:
	struct Entry
	{
		std::string Name, Extension;
		Bytes Data;
		bool Scrambled;
		int IndexNum;
	};
	std::vector<Entry> Entries;
};
