#pragma once
// A zip writer for tests, independent of the engine's own: it writes local
// headers, the central directory and the end record itself, and can make
// the local header disagree with the central entry, add comments and extra
// fields, or carry any method, flags and sizes, so that tests can build the
// damaged and hostile archives the reader must survive.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/archive_builder.h"

uint32_t Crc32(const Bytes &data);
// Raw deflate (no zlib header), as zip method 8 stores it.
Bytes DeflateRaw(const Bytes &data);
// A bzip2 stream, as zip method 12 stores it.
Bytes Bzip2Compress(const Bytes &data);

struct ZipMember
{
	std::string Name;
	Bytes Packed;     // the bytes stored after the local header
	uint32_t Size = 0; // the uncompressed size
	uint32_t CRC = 0;
	uint16_t Method = 0;
	uint16_t Flags = 0;

	// The local header's own name and extra field, when they differ from
	// the central entry's.
	std::optional<std::string> LocalName;
	Bytes LocalExtra;
	Bytes CentralExtra;
	std::string EntryComment;
};

ZipMember StoredMember(const std::string &name, const Bytes &data);
ZipMember DeflatedMember(const std::string &name, const Bytes &data);
ZipMember Bzip2Member(const std::string &name, const Bytes &data);
// Data packed elsewhere (shrink, implode, LZMA) under its method and flags.
ZipMember PackedMember(const std::string &name, const Bytes &data, uint16_t method, uint16_t flags, const Bytes &packed);
// A folder entry: the name ends in '/', no data.
ZipMember FolderMember(const std::string &name);

// Where the records of a built archive lie, for tests that damage them.
struct ZipLayout
{
	std::vector<size_t> LocalHeaders;
	std::vector<size_t> CentralEntries;
	size_t CentralDirectory = 0;
	size_t EndRecord = 0;
};

class ZipBuilder
{
public:
	ZipBuilder &Add(const ZipMember &member);
	ZipBuilder &Stored(const std::string &name, const Bytes &data) { return Add(StoredMember(name, data)); }
	ZipBuilder &Deflated(const std::string &name, const Bytes &data) { return Add(DeflatedMember(name, data)); }
	ZipBuilder &Folder(const std::string &name) { return Add(FolderMember(name)); }
	ZipBuilder &ArchiveComment(const std::string &comment);

	// Local headers with their data, the central directory, the end record.
	Bytes Build(ZipLayout *layout = nullptr) const;

private:
	std::vector<ZipMember> Members;
	std::string Comment;
};

// Little-endian fields of built archives.
uint16_t GetLittle16(const Bytes &bytes, size_t at);
