#pragma once
// Builders of the simple game-data archives for tests: WAD (the shared
// writer), GRP, PAK and RFF (with a scrambled directory and scrambled
// lumps). Each builds the file's bytes in memory; tests write them to disk
// or read them through a memory reader.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "writers/wad_writer.h"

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
