// The byte builders of the music formats.

#include "support/midi_builder.h"

#include <algorithm>

void PutLE16(FBytes &out, uint32_t value)
{
	out.push_back(uint8_t(value));
	out.push_back(uint8_t(value >> 8));
}

void PutLE32(FBytes &out, uint32_t value)
{
	// Writes the low half first, so 0x12345678 becomes 78 56 34 12.
	PutLE16(out, value & 0xFFFF);
	PutLE16(out, value >> 16);
}

void PutBE16(FBytes &out, uint32_t value)
{
	out.push_back(uint8_t(value >> 8));
	out.push_back(uint8_t(value));
}

void PutBE32(FBytes &out, uint32_t value)
{
	// Writes the high half first, so 0x12345678 becomes 12 34 56 78.
	PutBE16(out, value >> 16);
	PutBE16(out, value & 0xFFFF);
}

void PutText(FBytes &out, const std::string &text)
{
	out.insert(out.end(), text.begin(), text.end());
}

void PutBytes(FBytes &out, const FBytes &bytes)
{
	out.insert(out.end(), bytes.begin(), bytes.end());
}

// Standard MIDI variable length: seven bits per byte, most significant group first, with the top
// bit set on every byte but the last. 0x80 gives 81 00, and 0 gives a single 00. Five groups hold
// all 32 bits.
void PutVarLen(FBytes &out, uint32_t value)
{
	uint8_t groups[5];
	int count = 0;
	do
	{
		groups[count++] = value & 0x7F;
		value >>= 7;
	} while (value != 0);
	while (count > 1)
		out.push_back(groups[--count] | 0x80);
	out.push_back(groups[0]);
}

// Writes the least significant group first and marks the last byte with the top bit instead: 0x80
// gives 00 81, and 5 gives 85.
void PutVarLenHMP(FBytes &out, uint32_t value)
{
	while (value >= 0x80)
	{
		out.push_back(value & 0x7F);
		value >>= 7;
	}
	out.push_back(uint8_t(value | 0x80));
}

FBytes FMusFile::Build() const
{
	FBytes out;
	PutText(out, "MUS\x1A");
	// Unless overridden, the score starts right after the 16-byte header and the instrument bytes,
	// and the song length defaults to the score's size.
	const uint32_t offset = DataOffset >= 0 ? uint32_t(DataOffset) : uint32_t(16 + Instruments.size());
	PutLE16(out, SongLength >= 0 ? uint32_t(SongLength) : uint32_t(Score.size()));
	PutLE16(out, offset);
	PutLE16(out, PrimaryChannels);
	PutLE16(out, 0);
	PutLE16(out, InstrumentCount);
	PutLE16(out, 0);
	PutBytes(out, Instruments);
	PutBytes(out, Score);
	return out;
}

FBytes SmfChunk(const std::string &type, const FBytes &data)
{
	FBytes out;
	PutText(out, type);
	PutBE32(out, uint32_t(data.size()));
	PutBytes(out, data);
	return out;
}

FBytes SmfHeader(int format, int tracks, int division)
{
	FBytes out;
	PutText(out, "MThd");
	PutBE32(out, 6);
	PutBE16(out, uint32_t(format));
	PutBE16(out, uint32_t(tracks));
	PutBE16(out, uint32_t(division));
	return out;
}

FBytes FSmfFile::Build() const
{
	// A non-negative AnnouncedTracks lets the header's count differ from the number of chunks
	// written.
	FBytes out = SmfHeader(Format, AnnouncedTracks >= 0 ? AnnouncedTracks : int(Tracks.size()), Division);
	for (const FBytes &track : Tracks)
		PutBytes(out, SmfChunk("MTrk", track));
	return out;
}

FBytes FHmiFile::Build() const
{
	// Header up to the table, then the table, then the track chunks.
	FBytes out(HMI_TRACK_TABLE_AT, 0);
	const std::string signature = "HMI-MIDISONG061595";
	std::copy(signature.begin(), signature.end(), out.begin());
	// DivisionBase, the track count and the table offset go into the zeroed header low byte first.
	out[0xD4] = uint8_t(DivisionBase);
	out[0xD5] = uint8_t(DivisionBase >> 8);
	out[0xE4] = uint8_t(Tracks.size());
	out[0xE5] = uint8_t(Tracks.size() >> 8);
	// TableOffset and TrackOffsets record where the table and each track chunk landed.
	TableOffset = HMI_TRACK_TABLE_AT;
	out[0xE8] = uint8_t(TableOffset);
	out[0xE9] = uint8_t(TableOffset >> 8);

	// The first chunk starts right after the table's four bytes per track. Each chunk takes
	// HMI_TRACK_DATA_AT bytes plus its events, so two tracks of 10 and 20 event bytes start at
	// table + 8 and table + 8 + HMI_TRACK_DATA_AT + 10.
	uint32_t at = HMI_TRACK_TABLE_AT + 4 * uint32_t(Tracks.size());
	TrackOffsets.clear();
	for (const FHmiTrack &track : Tracks)
	{
		TrackOffsets.push_back(at);
		PutLE32(out, at);
		at += HMI_TRACK_DATA_AT + uint32_t(track.Events.size());
	}
	for (const FHmiTrack &track : Tracks)
	{
		FBytes chunk(HMI_TRACK_DATA_AT, 0);
		const std::string name = "HMI-MIDITRACK";
		std::copy(name.begin(), name.end(), chunk.begin());
		for (int i = 0; i < 4; i++)
			chunk[0x57 + i] = uint8_t(uint32_t(HMI_TRACK_DATA_AT) >> (i * 8));
		// At most eight device numbers are stored, two bytes each, low byte first.
		for (size_t i = 0; i < track.Devices.size() && i < 8; i++)
		{
			chunk[0x99 + i * 2] = uint8_t(track.Devices[i]);
			chunk[0x9A + i * 2] = uint8_t(track.Devices[i] >> 8);
		}
		PutBytes(out, chunk);
		PutBytes(out, track.Events);
	}
	// The reader takes nothing under 256 bytes.
	if (out.size() < 256)
		out.resize(256, 0);
	return out;
}

FBytes FHmpFile::Build() const
{
	// The header size and signature depend on the version. The track count goes in at 0x30 and the
	// division at 0x38, low byte first.
	const uint32_t first = SecondVersion ? 0x388 : 0x308;
	FBytes out(first, 0);
	const std::string signature = SecondVersion ? std::string("HMIMIDIP013195", 15) : std::string("HMIMIDIP");
	std::copy(signature.begin(), signature.end(), out.begin());
	const uint32_t count = AnnouncedTracks >= 0 ? uint32_t(AnnouncedTracks) : uint32_t(Tracks.size());
	for (int i = 0; i < 4; i++)
	{
		out[0x30 + i] = uint8_t(count >> (i * 8));
		out[0x38 + i] = uint8_t(uint32_t(Division) >> (i * 8));
	}
	for (size_t t = 0; t < Tracks.size(); t++)
	{
		// Each chunk's length defaults to its data plus its 12 bytes of number, length and zero;
		// ChunkLengths overrides it per track.
		const uint32_t length = t < ChunkLengths.size() ? uint32_t(ChunkLengths[t]) : uint32_t(Tracks[t].size() + 12);
		PutLE32(out, uint32_t(t));
		PutLE32(out, length);
		PutLE32(out, 0);
		PutBytes(out, Tracks[t]);
	}
	return out;
}

FBytes IffChunk(const std::string &type, const FBytes &data)
{
	FBytes out;
	PutText(out, type);
	PutBE32(out, uint32_t(data.size()));
	PutBytes(out, data);
	// An odd-sized body gets a zero pad byte that the stored size does not count, so 3 data bytes
	// give a size of 3 followed by 4 bytes.
	if (data.size() & 1)
		out.push_back(0);
	return out;
}

FBytes IffForm(const std::string &type, const std::string &kind, const FBytes &chunks)
{
	// The form's kind tag becomes the first four bytes of its data.
	FBytes data;
	PutText(data, kind);
	PutBytes(data, chunks);
	return IffChunk(type, data);
}

FBytes XmiSong(const FBytes &events, const FBytes &timbres)
{
	FBytes chunks = IffChunk("TIMB", timbres);
	PutBytes(chunks, IffChunk("EVNT", events));
	return IffForm("FORM", "XMID", chunks);
}
