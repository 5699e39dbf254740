/*
 * Builds a WAD in memory: Lump, Marker and Packed queue entries, and Build writes the 12-byte
 * header, each entry's stored bytes in queue order, then one 16-byte directory record per entry.
 * The integer helpers read and write little-endian fields at given offsets, and LzssPack
 * compresses only runs of the previous byte.
 */
#include "writers/wad_writer.h"

void PutLittle32(Bytes &bytes, size_t at, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		bytes[at + i] = uint8_t(value >> (8 * i));
}

uint32_t GetLittle32(const Bytes &bytes, size_t at)
{
	return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

void AppendLittle32(Bytes &bytes, uint32_t value)
{
	bytes.resize(bytes.size() + 4);
	PutLittle32(bytes, bytes.size() - 4, value);
}

void PutLittle16(Bytes &bytes, size_t at, uint16_t value)
{
	bytes[at] = uint8_t(value);
	bytes[at + 1] = uint8_t(value >> 8);
}

namespace
{

void AppendBig32(Bytes &bytes, uint32_t value)
{
	for (int i = 3; i >= 0; i--)
		bytes.push_back(uint8_t(value >> (8 * i)));
}

// The name field of a directory entry: the text cut to the width, padded
// with NULs.
void AppendName(Bytes &bytes, const std::string &name, size_t width)
{
	for (size_t i = 0; i < width; i++)
		bytes.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}

} // namespace

Bytes PatternBytes(size_t size, uint8_t seed)
{
	Bytes bytes(size);
	for (size_t i = 0; i < size; i++)
		bytes[i] = uint8_t(seed * 37 + i * 7 + (i >> 8));
	return bytes;
}

Bytes TextBytes(const std::string &text)
{
	return Bytes(text.begin(), text.end());
}

Bytes LzssPack(const Bytes &data, bool endMarker)
{
	// Groups of a flag byte (bit set: a reference) and up to eight items; a
	// reference is a big-endian word of 12 bits distance - 1 and 4 bits
	// length - 1.
	Bytes out;
	size_t flagAt = 0;
	int items = 8;
	// Starting at 8 makes the first item open a flag byte; each flag byte covers the next eight
	// items, with bit n for item n.
	auto item = [&](bool reference) {
		if (items == 8)
		{
			flagAt = out.size();
			out.push_back(0);
			items = 0;
		}
		if (reference)
			out[flagAt] |= uint8_t(1 << items);
		items++;
	};

	size_t pos = 0;
	while (pos < data.size())
	{
		size_t run = 0;
		// Counts up to 16 bytes equal to the one just before pos. For "aaaa" this gives a literal
		// 'a', then a reference with distance 1 and length 3 (word 0x0002).
		while (pos > 0 && run < 16 && pos + run < data.size() && data[pos + run] == data[pos - 1])
			run++;
		if (run >= 2)
		{
			item(true);
			out.push_back(0);
			out.push_back(uint8_t(run - 1));
			pos += run;
		}
		else
		{
			item(false);
			out.push_back(data[pos++]);
		}
	}
	if (endMarker)
	{
		// The end marker is the word 0, distance 1 and length 1, which a run never produces
		// because runs need length 2.
		item(true);
		out.push_back(0);
		out.push_back(0);
	}
	return out;
}

//==========================================================================
//
// WadBuilder
//
//==========================================================================

WadBuilder &WadBuilder::Lump(const std::string &name, const Bytes &data)
{
	Entries.push_back({ name, data, uint32_t(data.size()), false });
	return *this;
}

WadBuilder &WadBuilder::Lump(const std::string &name, size_t size, uint8_t seed)
{
	return Lump(name, PatternBytes(size, seed));
}

WadBuilder &WadBuilder::Packed(const std::string &name, const Bytes &data, bool endMarker)
{
	std::string marked = name;
	// The directory's size keeps the unpacked length, while Stored holds the packed bytes.
	marked[0] = char(uint8_t(marked[0]) | 0x80);
	Entries.push_back({ marked, LzssPack(data, endMarker), uint32_t(data.size()), true });
	return *this;
}

Bytes WadBuilder::Build() const
{
	auto append32 = [this](Bytes &bytes, uint32_t value) {
		if (Big)
			AppendBig32(bytes, value);
		else
			AppendLittle32(bytes, value);
	};

	Bytes wad(Signature.begin(), Signature.end());
	size_t dataSize = 0;
	for (const Entry &entry : Entries)
		dataSize += entry.Stored.size();
	append32(wad, uint32_t(Entries.size()));
	// The directory follows the last lump, so its offset is the 12-byte header plus all stored
	// data.
	append32(wad, uint32_t(12 + dataSize));

	std::vector<uint32_t> offsets;
	for (const Entry &entry : Entries)
	{
		offsets.push_back(uint32_t(wad.size()));
		wad.insert(wad.end(), entry.Stored.begin(), entry.Stored.end());
	}
	for (size_t i = 0; i < Entries.size(); i++)
	{
		append32(wad, offsets[i]);
		append32(wad, Entries[i].Size);
		AppendName(wad, Entries[i].Name, 8);
	}
	return wad;
}

size_t WadBuilder::EntryOffset(const Bytes &wad, size_t index)
{
	// Reads the directory offset little-endian, so this holds only for files built without
	// BigEndian.
	return GetLittle32(wad, 8) + 16 * index;
}

