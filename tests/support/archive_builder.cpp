/*
 * Builds archive files in memory. Each builder keeps its lumps in the order they were added, and
 * Build lays them out from that list. A GRP writes its directory before the data. A PAK writes the
 * data first, then a directory whose offset is patched into the header. An RFF writes the data
 * first, then a directory scrambled with the low byte of its own offset.
 */
#include "support/archive_builder.h"

#include <algorithm>
#include <cstring>

namespace
{

// The name field of a directory entry: the text cut to the width, padded
// with NULs.
void AppendName(Bytes &bytes, const std::string &name, size_t width)
{
	// Longer names are cut at width, and shorter ones are padded, so every field is exactly width
	// bytes.
	for (size_t i = 0; i < width; i++)
		bytes.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}

} // namespace

//==========================================================================
//
// GrpBuilder
//
//==========================================================================

GrpBuilder &GrpBuilder::Lump(const std::string &name, const Bytes &data)
{
	Entries.emplace_back(name, data);
	return *this;
}

Bytes GrpBuilder::Build() const
{
	std::string signature = "VashOrmeclad";
	Bytes grp(signature.begin(), signature.end());
	AppendLittle32(grp, uint32_t(Entries.size()));
	// Each directory entry is 16 bytes, a 12-byte name and a size, with no offset, so data offsets
	// follow from the order. For example, lumps of 3 and 5 bytes start at 48 and 51.
	for (const auto &[name, data] : Entries)
	{
		AppendName(grp, name, 12);
		AppendLittle32(grp, uint32_t(data.size()));
	}
	for (const auto &entry : Entries)
		grp.insert(grp.end(), entry.second.begin(), entry.second.end());
	return grp;
}

//==========================================================================
//
// PakBuilder
//
//==========================================================================

PakBuilder &PakBuilder::Lump(const std::string &path, const Bytes &data)
{
	Entries.emplace_back(path, data);
	return *this;
}

Bytes PakBuilder::Build() const
{
	Bytes pak = { 'P', 'A', 'C', 'K' };
	// This is a placeholder for the directory offset, patched once the data is written.
	AppendLittle32(pak, 0);
	// Each directory entry is 64 bytes: a 56-byte path, an offset and a size.
	AppendLittle32(pak, uint32_t(Entries.size() * 64));
	std::vector<uint32_t> offsets;
	for (const auto &entry : Entries)
	{
		offsets.push_back(uint32_t(pak.size()));
		pak.insert(pak.end(), entry.second.begin(), entry.second.end());
	}
	PutLittle32(pak, 4, uint32_t(pak.size()));
	for (size_t i = 0; i < Entries.size(); i++)
	{
		AppendName(pak, Entries[i].first, 56);
		AppendLittle32(pak, offsets[i]);
		AppendLittle32(pak, uint32_t(Entries[i].second.size()));
	}
	return pak;
}

size_t PakBuilder::EntryOffset(const Bytes &pak, size_t index)
{
	// Reads back the directory offset the header holds.
	return GetLittle32(pak, 4) + 64 * index;
}

//==========================================================================
//
// RffBuilder
//
//==========================================================================

RffBuilder &RffBuilder::Lump(const std::string &name, const std::string &extension, const Bytes &data,
	bool scrambled, int indexnum)
{
	Entries.push_back({ name, extension, data, scrambled, indexnum });
	return *this;
}

void RffBuilder::Scramble(uint8_t *data, size_t length, uint8_t key)
{
	for (size_t i = 0; i < length; i++)
		data[i] ^= uint8_t(key + i / 2);
}

Bytes RffBuilder::Build() const
{
	Bytes rff = { 0x52, 0x46, 0x46, 0x1A };
	AppendLittle32(rff, 0x301);
	AppendLittle32(rff, 0);
	AppendLittle32(rff, uint32_t(Entries.size()));

	std::vector<uint32_t> offsets;
	for (const Entry &entry : Entries)
	{
		offsets.push_back(uint32_t(rff.size()));
		Bytes stored = entry.Data;
		if (entry.Scrambled)
			Scramble(stored.data(), std::min<size_t>(stored.size(), 256), 0);
		rff.insert(rff.end(), stored.begin(), stored.end());
	}
	// An odd pad, so that the directory's key is not a round number.
	rff.push_back(0xAA);

	uint32_t dirofs = uint32_t(rff.size());
	// The directory offset goes at byte 8, after the signature and the first 32-bit field.
	PutLittle32(rff, 8, dirofs);
	Bytes directory;
	for (size_t i = 0; i < Entries.size(); i++)
	{
		const Entry &entry = Entries[i];
		// Each entry is 48 bytes: 16 blank bytes, the offset, the size, 8 blank bytes, a flag byte
		// (0x10 when scrambled), a 3-byte extension, an 8-byte name and the index number.
		AppendName(directory, "", 16);
		AppendLittle32(directory, offsets[i]);
		AppendLittle32(directory, uint32_t(entry.Data.size()));
		AppendName(directory, "", 8);
		directory.push_back(entry.Scrambled ? 0x10 : 0);
		AppendName(directory, entry.Extension, 3);
		AppendName(directory, entry.Name, 8);
		AppendLittle32(directory, uint32_t(entry.IndexNum));
	}
	// The key is dirofs truncated to a byte, so a directory at 0x121 is scrambled with 0x21.
	Scramble(directory.data(), directory.size(), uint8_t(dirofs));
	rff.insert(rff.end(), directory.begin(), directory.end());
	return rff;
}
