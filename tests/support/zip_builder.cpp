/*
 * Writes zip archives byte by byte. The member helpers compute the CRC and the uncompressed size
 * from the original data and pair them with the packed bytes. ZipBuilder keeps the members in the
 * order added and lays out their local records, then the central directory, then the end record,
 * noting each offset for the layout. Every multi-byte field is little-endian.
 */
#include "support/zip_builder.h"

#include <bzlib.h>
#include <zlib.h>

#include <stdexcept>

namespace
{

void Append16(Bytes &bytes, uint16_t value)
{
	bytes.push_back(uint8_t(value));
	bytes.push_back(uint8_t(value >> 8));
}

void AppendText(Bytes &bytes, const std::string &text)
{
	bytes.insert(bytes.end(), text.begin(), text.end());
}

void AppendBytes(Bytes &bytes, const Bytes &more)
{
	bytes.insert(bytes.end(), more.begin(), more.end());
}

} // namespace

uint16_t GetLittle16(const Bytes &bytes, size_t at)
{
	// Reads the two bytes at at as a little-endian value; at + 1 must lie inside bytes.
	return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

uint32_t Crc32(const Bytes &data)
{
	return uint32_t(crc32(0, data.data(), uInt(data.size())));
}

Bytes DeflateRaw(const Bytes &data)
{
	z_stream stream = {};
	// A window size of -15 selects raw deflate, with no zlib header or trailer; level 9 packs
	// hardest.
	if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
		throw std::runtime_error("deflateInit2 failed");
	// deflateBound sizes the output so that one deflate call with Z_FINISH can finish the stream.
	Bytes out(deflateBound(&stream, uLong(data.size())));
	stream.next_in = const_cast<Bytef *>(data.data());
	stream.avail_in = uInt(data.size());
	stream.next_out = out.data();
	stream.avail_out = uInt(out.size());
	int result = deflate(&stream, Z_FINISH);
	deflateEnd(&stream);
	if (result != Z_STREAM_END)
		throw std::runtime_error("deflate failed");
	out.resize(stream.total_out);
	return out;
}

Bytes Bzip2Compress(const Bytes &data)
{
	// Output room is the input size plus 1% plus 600 bytes, for example 1610 for 1000 bytes. If
	// the packed stream needs more, the call fails and this throws.
	Bytes out(data.size() + data.size() / 100 + 600);
	unsigned int length = unsigned(out.size());
	if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char *>(out.data()), &length,
			const_cast<char *>(reinterpret_cast<const char *>(data.data())), unsigned(data.size()), 9, 0, 0) != BZ_OK)
	{
		throw std::runtime_error("BZ2_bzBuffToBuffCompress failed");
	}
	out.resize(length);
	return out;
}

ZipMember PackedMember(const std::string &name, const Bytes &data, uint16_t method, uint16_t flags, const Bytes &packed)
{
	ZipMember member;
	member.Name = name;
	member.Packed = packed;
	// Size and CRC describe data, not packed, so a test can pass packed bytes that do not match
	// them.
	member.Size = uint32_t(data.size());
	member.CRC = Crc32(data);
	member.Method = method;
	member.Flags = flags;
	return member;
}

ZipMember StoredMember(const std::string &name, const Bytes &data)
{
	return PackedMember(name, data, 0, 0, data);
}

ZipMember DeflatedMember(const std::string &name, const Bytes &data)
{
	return PackedMember(name, data, 8, 2, DeflateRaw(data));
}

ZipMember Bzip2Member(const std::string &name, const Bytes &data)
{
	return PackedMember(name, data, 12, 0, Bzip2Compress(data));
}

ZipMember FolderMember(const std::string &name)
{
	return StoredMember(name, Bytes());
}

ZipBuilder &ZipBuilder::Add(const ZipMember &member)
{
	Members.push_back(member);
	return *this;
}

ZipBuilder &ZipBuilder::ArchiveComment(const std::string &comment)
{
	Comment = comment;
	return *this;
}

Bytes ZipBuilder::Build(ZipLayout *layout) const
{
	ZipLayout places;
	Bytes zip;

	// The fields from the version needed to the sizes, shared by both
	// records.
	auto common = [&zip](const ZipMember &m) {
		zip.push_back(20);
		zip.push_back(0);
		Append16(zip, m.Flags);
		Append16(zip, m.Method);
		Append16(zip, 0x6000); // 12:00
		Append16(zip, 0x4E21); // 1 January 2019
		AppendLittle32(zip, m.CRC);
		AppendLittle32(zip, uint32_t(m.Packed.size()));
		AppendLittle32(zip, m.Size);
	};

	for (const ZipMember &m : Members)
	{
		// Each local header's offset is recorded before the header is written, and the central
		// entry of the same index points back to it.
		places.LocalHeaders.push_back(zip.size());
		// LocalName, when set, replaces the name only in the local header; the central entry keeps
		// Name.
		const std::string &name = m.LocalName ? *m.LocalName : m.Name;
		AppendLittle32(zip, 0x04034b50);
		common(m);
		Append16(zip, uint16_t(name.size()));
		Append16(zip, uint16_t(m.LocalExtra.size()));
		AppendText(zip, name);
		AppendBytes(zip, m.LocalExtra);
		AppendBytes(zip, m.Packed);
	}

	places.CentralDirectory = zip.size();
	for (size_t i = 0; i < Members.size(); i++)
	{
		const ZipMember &m = Members[i];
		places.CentralEntries.push_back(zip.size());
		AppendLittle32(zip, 0x02014b50);
		zip.push_back(20); // version made by
		zip.push_back(3);  // on Unix
		common(m);
		Append16(zip, uint16_t(m.Name.size()));
		Append16(zip, uint16_t(m.CentralExtra.size()));
		Append16(zip, uint16_t(m.EntryComment.size()));
		Append16(zip, 0); // disk
		Append16(zip, 0); // internal attributes
		AppendLittle32(zip, 0);
		AppendLittle32(zip, uint32_t(places.LocalHeaders[i]));
		AppendText(zip, m.Name);
		AppendBytes(zip, m.CentralExtra);
		AppendText(zip, m.EntryComment);
	}

	// The end record gives the member count twice, and the central directory's size as the
	// distance from its start to here.
	places.EndRecord = zip.size();
	AppendLittle32(zip, 0x06054b50);
	Append16(zip, 0);
	Append16(zip, 0);
	Append16(zip, uint16_t(Members.size()));
	Append16(zip, uint16_t(Members.size()));
	AppendLittle32(zip, uint32_t(places.EndRecord - places.CentralDirectory));
	AppendLittle32(zip, uint32_t(places.CentralDirectory));
	Append16(zip, uint16_t(Comment.size()));
	AppendText(zip, Comment);

	// The layout is filled in only when the caller asks for it.
	if (layout != nullptr)
		*layout = places;
	return zip;
}
