#pragma once
// The whole of a lump, read once by the image kinds that decode from
// memory, with little-endian fields read only inside it.

#include <cstddef>
#include <cstdint>
#include <vector>

class FileReader;

class FLumpBytes
{
public:
	// From the reader's start to its end.
	explicit FLumpBytes(FileReader &file);
	// The lump of the directory.
	explicit FLumpBytes(int lumpnum);
	// A copy of bytes already read.
	FLumpBytes(const uint8_t *data, size_t size) : Data(data, data + size) {}

	size_t Size() const { return Data.size(); }
	const uint8_t *Bytes() const { return Data.data(); }
	uint8_t operator[](size_t at) const { return Data[at]; }

	// 0 where the field does not lie inside the lump.
	int16_t Int16(size_t at) const;
	uint16_t Word(size_t at) const;
	uint32_t Long(size_t at) const;
	// The int32 count at the start of a list lump (PNAMES, a texture
	// directory); 0 when the lump cannot even hold it.
	int32_t ListCount() const { return int32_t(Long(0)); }

private:
	std::vector<uint8_t> Data;
};
