/*
 * Checks the picture inside a savegame. ReadSavePicture first parses the archive's first local
 * header for the name and method of its first entry. It then takes savepic.png through
 * ReadSaveEntries and hands it to ReadPictureChunks, which walks the PNG chunk by chunk, checking
 * lengths and CRCs and recording chunk types and tEXt keyword/text pairs into the same
 * FSavePicture. Any failure stops at once with a message in error.
 */
#include "support/save_picture.h"

#include <zlib.h>

#include <fstream>
#include <iterator>

#include "support/savegame_entries.h"

namespace
{

// Big-endian, as PNG stores lengths and checksums.
uint32_t SavePictureBig32(const std::string &bytes, size_t at)
{
	return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
	       uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// Little-endian, as zip header fields are stored.
unsigned SavePictureLittle16(const std::string &bytes, size_t at)
{
	return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8;
}

// Walks the chunks from the signature to IEND, which must end the file.
bool ReadPictureChunks(FSavePicture &picture, std::string &error)
{
	static const char signature[] = "\x89PNG\r\n\x1a\n";
	const std::string &png = picture.Png;
	if (png.size() < 8 || png.compare(0, 8, signature, 8) != 0)
	{
		error = "savepic.png does not start with the PNG signature";
		return false;
	}
	size_t at = 8;
	// Each chunk is 12 bytes plus its data (length, type, data, CRC); fewer than 12 bytes left
	// means no IEND was reached.
	while (at + 12 <= png.size())
	{
		const uint32_t length = SavePictureBig32(png, at);
		// The subtraction cannot wrap, because the loop guarantees that 12 bytes remain.
		if (length > png.size() - at - 12)
		{
			error = "a chunk of savepic.png runs past its end";
			return false;
		}
		const std::string type = png.substr(at + 4, 4);
		// The CRC covers the type and data but not the length.
		const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.data() + at + 4), uInt(length + 4));
		if (crc != SavePictureBig32(png, at + 8 + length))
		{
			error = "the checksum of savepic.png's chunk " + type + " is wrong";
			return false;
		}
		picture.Chunks.push_back(type);
		if (type == "tEXt")
		{
			const std::string data = png.substr(at + 8, length);
			// The keyword ends at the first zero byte; the rest is the text.
			const size_t zero = data.find('\0');
			if (zero == std::string::npos)
			{
				error = "a text chunk of savepic.png has no keyword";
				return false;
			}
			picture.Texts.emplace_back(data.substr(0, zero), data.substr(zero + 1));
		}
		at += 12 + length;
		if (type == "IEND")
		{
			if (at != png.size())
			{
				error = "savepic.png goes on after its IEND chunk";
				return false;
			}
			return true;
		}
	}
	error = "savepic.png ends without an IEND chunk";
	return false;
}

} // namespace

bool ReadSavePicture(const std::string &savefile, FSavePicture &picture, std::string &error)
{
	// Resets the result so that nothing from an earlier call remains.
	picture = FSavePicture();
	std::ifstream in(savefile, std::ios::binary);
	const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// A local header: signature, version, flags, method at 8, ..., the
	// name's length at 26, the extra field's at 28, the name at 30.
	if (file.size() < 30 || file.compare(0, 4, "PK\x03\x04", 4) != 0)
	{
		error = savefile + " does not start with a zip entry";
		return false;
	}
	const unsigned nameLength = SavePictureLittle16(file, 26);
	if (file.size() < 30 + size_t(nameLength))
	{
		error = savefile + " ends in its first entry's name";
		return false;
	}
	// Only the name is taken; the extra field's length is not needed, since the name starts at 30.
	picture.FirstMethod = int(SavePictureLittle16(file, 8));
	picture.FirstEntry = file.substr(30, nameLength);

	std::vector<std::pair<std::string, std::string>> entries = ReadSaveEntries(savefile);
	const std::string *png = SaveEntry(entries, "savepic.png");
	if (png == nullptr)
	{
		error = savefile + " holds no savepic.png";
		return false;
	}
	picture.Png = *png;
	return ReadPictureChunks(picture, error);
}
