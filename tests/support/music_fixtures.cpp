/*
 * Builds byte images of files that no format reader decodes alone (gzip wrappers, CD audio
 * shortcuts and raw OPL captures) and implements the test CD drive. Gzip building compresses the
 * data with zlib as raw deflate and wraps it in a hand-written header and trailer. The drive
 * records each call as a line of text in Calls. It keeps a Mode value that Play, PlayCD, Resume,
 * Stop and Pause set and GetMode returns.
 */
#include "support/music_fixtures.h"

#include <cstdio>

#include <zlib.h>

namespace
{
void Put(FBytes &out, const std::string &text)
{
	out.insert(out.end(), text.begin(), text.end());
}

void Le16(FBytes &out, uint32_t v)
{
	out.push_back(uint8_t(v));
	out.push_back(uint8_t(v >> 8));
}

void Le32(FBytes &out, uint32_t v)
{
	Le16(out, v & 0xFFFF);
	Le16(out, v >> 16);
}

FBytes Deflate(const FBytes &data)
{
	z_stream stream = {};
	// Negative window bits make zlib write raw deflate with no zlib wrapper, the form a gzip
	// member holds. The output is sized with deflateBound so that a single Z_FINISH call ends the
	// stream; it is then trimmed to total_out.
	deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
	FBytes out(deflateBound(&stream, uLong(data.size())));
	stream.next_in = const_cast<Bytef *>(data.data());
	stream.avail_in = uInt(data.size());
	stream.next_out = out.data();
	stream.avail_out = uInt(out.size());
	deflate(&stream, Z_FINISH);
	out.resize(stream.total_out);
	deflateEnd(&stream);
	return out;
}

std::string Text(const char *format, long a, long b = 0)
{
	char text[64];
	// Both arguments are longs, so callers' ints and bools are widened to match the %ld and %lx
	// conversions.
	snprintf(text, sizeof(text), format, a, b);
	return text;
}
} // namespace

FBytes FGzipFile::Build(const FBytes &data) const
{
	// The gzip flag bits: 2 header CRC, 4 extra field, 8 name, 16 comment. The optional fields
	// follow below in the order gzip lays them out.
	uint8_t flags = 0;
	if (HeaderCrc)
		flags |= 2;
	if (!Extra.empty())
		flags |= 4;
	if (!Name.empty())
		flags |= 8;
	if (!Comment.empty())
		flags |= 16;
	// The gzip magic bytes, method 8 (deflate), the flags, a zero modification time, extra flags 0
	// and OS byte 3.
	FBytes out = {0x1F, 0x8B, 0x08, flags, 0, 0, 0, 0, 0, 3};
	if (!Extra.empty())
	{
		Le16(out, uint32_t(Extra.size()));
		out.insert(out.end(), Extra.begin(), Extra.end());
	}
	if (!Name.empty())
	{
		Put(out, Name);
		out.push_back(0);
	}
	if (!Comment.empty())
	{
		Put(out, Comment);
		out.push_back(0);
	}
	if (HeaderCrc)
		Le16(out, 0xBEEF);
	const FBytes packed = Deflate(data);
	out.insert(out.end(), packed.begin(), packed.end());
	Le32(out, uint32_t(crc32(0, data.data(), uInt(data.size()))));
	// The trailer holds the CRC-32 of the uncompressed data, then its size. For example, 100 bytes
	// with SizeError -1 store 99; a StoredSize of 0 or more replaces the size outright.
	Le32(out, StoredSize >= 0 ? uint32_t(StoredSize) : uint32_t(int64_t(data.size()) + SizeError));
	return out;
}

FBytes CDDAShortcut(int track, uint32_t discId, bool withFmt)
{
	FBytes body;
	Put(body, "CDDA");
	// A chunk the reader walks over before the one it wants.
	Put(body, "info");
	// The "info" chunk's 6-byte length covers exactly the six letters that follow.
	Le32(body, 6);
	Put(body, "shrtct");
	if (withFmt)
	{
		Put(body, "fmt ");
		Le32(body, 24);
		Le16(body, 1); // the session
		Le16(body, uint32_t(track));
		Le32(body, discId);
		body.resize(body.size() + 18, 0);
	}
	FBytes out;
	Put(out, "RIFF");
	// The RIFF length is the body's size, which starts with the "CDDA" form type.
	Le32(out, uint32_t(body.size()));
	out.insert(out.end(), body.begin(), body.end());
	return out;
}

FBytes RawOPLCapture(const std::string &signature)
{
	FBytes out;
	Put(out, signature);
	// The signature is zero-padded to 40 bytes, and the register pairs start there.
	out.resize(40, 0);
	// Register and value pairs: a key-on of the first voice.
	const uint8_t writes[] = {0x20, 0x01, 0x40, 0x10, 0x60, 0xF0, 0x80, 0x77, 0xA0, 0x98, 0xB0, 0x31};
	out.insert(out.end(), writes, writes + sizeof(writes));
	return out;
}

bool FTestCDDrive::Init(int device)
{
	Calls.push_back(Text("Init %ld", device));
	// Init succeeds whenever the disc has a track; InitID also needs the id to equal DiscId.
	return Tracks > 0;
}

bool FTestCDDrive::InitID(unsigned int id, int guess)
{
	Calls.push_back(Text("InitID %lx %ld", long(id), guess));
	return Tracks > 0 && id == DiscId;
}

bool FTestCDDrive::Play(int track, bool looping)
{
	Calls.push_back(Text("Play %ld %ld", track, looping));
	// A track outside 1 to Tracks fails without changing Mode; CheckTrack accepts the same range.
	if (track < 1 || track > Tracks)
		return false;
	Mode = 3;
	return true;
}

bool FTestCDDrive::PlayCD(bool looping)
{
	Calls.push_back(Text("PlayCD %ld", looping));
	Mode = 3;
	return true;
}

bool FTestCDDrive::Resume()
{
	Calls.push_back("Resume");
	Mode = 3;
	return true;
}

bool FTestCDDrive::CheckTrack(int track)
{
	Calls.push_back(Text("CheckTrack %ld", track));
	return track >= 1 && track <= Tracks;
}

void FTestCDDrive::Stop()
{
	Calls.push_back("Stop");
	// Stop leaves Mode at 1 and Pause at 2, beside the 3 the playing calls set.
	Mode = 1;
}

void FTestCDDrive::Pause()
{
	Calls.push_back("Pause");
	Mode = 2;
}
