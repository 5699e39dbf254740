#pragma once
// Byte builders for the event-based music formats the readers take: MUS,
// Standard MIDI Files, HMI, HMP and XMI, written from their layouts.

#include <cstdint>
#include <string>
#include <vector>

using FBytes = std::vector<uint8_t>;

// Appending helpers over a byte vector.
void PutLE16(FBytes &out, uint32_t value);
void PutLE32(FBytes &out, uint32_t value);
void PutBE16(FBytes &out, uint32_t value);
void PutBE32(FBytes &out, uint32_t value);
void PutText(FBytes &out, const std::string &text);
void PutBytes(FBytes &out, const FBytes &bytes);
// The standard MIDI variable-length number: most significant group first.
void PutVarLen(FBytes &out, uint32_t value);
// HMP's reversed one: least significant group first, bit 7 on the last.
void PutVarLenHMP(FBytes &out, uint32_t value);

// A MUS file: the 16-byte header, the instrument list as given, the score.
// The song length field is the score's size unless given.
struct FMusFile
{
	uint16_t PrimaryChannels = 2;
	uint16_t InstrumentCount = 0;
	FBytes Instruments;
	FBytes Score;
	int SongLength = -1;
	int DataOffset = -1;
	FBytes Build() const;
};

// A Standard MIDI File of the given tracks' event bytes; the announced
// track count is the number of tracks unless given. Extra chunks go in
// before the track of the same index.
struct FSmfFile
{
	int Format = 1;
	int Division = 96;
	int AnnouncedTracks = -1;
	std::vector<FBytes> Tracks;
	FBytes Build() const;
};
// One chunk: type, big-endian length, data.
FBytes SmfChunk(const std::string &type, const FBytes &data);
FBytes SmfHeader(int format, int tracks, int division);

// An HMI file: each track a "HMI-MIDITRACK" chunk with its device list and
// data; the track table follows the header's fields.
struct FHmiTrack
{
	FBytes Events;
	std::vector<uint16_t> Devices;
};
struct FHmiFile
{
	int DivisionBase = 24; // the song's division is four times this
	std::vector<FHmiTrack> Tracks;
	FBytes Build() const;
	// Where Build put each track chunk and the table.
	mutable std::vector<uint32_t> TrackOffsets;
	mutable uint32_t TableOffset = 0;
};
// Where the builder puts the HMI track table, and a track's data from the
// start of its chunk.
enum
{
	HMI_TRACK_TABLE_AT = 0x100,
	HMI_TRACK_DATA_AT = 0x100,
};

// An HMP file of the first (byte 8 = 0) or second ("013195") layout.
struct FHmpFile
{
	bool SecondVersion = false;
	int Division = 60;
	int AnnouncedTracks = -1;
	std::vector<FBytes> Tracks;
	// Chunk lengths to store instead of the real ones, by track.
	std::vector<int64_t> ChunkLengths;
	FBytes Build() const;
};

// IFF chunks of XMI: a chunk with its pad byte, a "FORM" of a kind.
FBytes IffChunk(const std::string &type, const FBytes &data);
FBytes IffForm(const std::string &type, const std::string &kind, const FBytes &chunks);
// One XMI song: FORM "XMID" with a "TIMB" and an "EVNT" chunk.
FBytes XmiSong(const FBytes &events, const FBytes &timbres = {0, 0});
