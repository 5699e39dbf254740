// HMI and HMP songs: the two headers and their track lists, the track
// choice by device identifier, the private FE events, and HMI's note-offs.

#include "music/hmi_song.h"

#include <cstring>

#include "core/files.h"
#include "music/track_event_reader.h"
#include "music/track_events.h"

namespace
{

// Shorter files are rejected; every fixed header field the setup reads without a bounds check lies
// below this size.
constexpr int MinFileSize = 256;

// HMI header.
constexpr int HMI_DIVISION_OFFSET = 0xD4;
constexpr int HMI_TRACK_COUNT_OFFSET = 0xE4;
constexpr int HMI_TRACK_DIR_PTR_OFFSET = 0xE8;
// Offsets inside a track chunk: the first is where the event data begins, relative to the chunk;
// the second is where eight 16-bit device identifiers begin.
constexpr int HMITRACK_DATA_PTR_OFFSET = 0x57;
constexpr int HMITRACK_DESIGNATION_OFFSET = 0x99;
// A track chunk's fixed part, which the data follows.
constexpr int HMITRACK_HEADER_SIZE = 156;

// HMP header.
constexpr int HMP_TRACK_COUNT_OFFSET = 0x30;
constexpr int HMP_DIVISION_OFFSET = 0x38;
constexpr int HMP_TRACK_OFFSET_0 = 0x308;
constexpr int HMP_TRACK_OFFSET_1 = 0x388;
// The chunk's length is read 4 bytes into this header and counts the header itself.
constexpr int HMP_CHUNK_HEADER_SIZE = 12;

// Device identifiers a track may list.
constexpr uint16_t HMI_DEV_GM = 0xA000;
constexpr uint16_t HMI_DEV_MPU401 = 0xA001;
constexpr uint16_t HMI_DEV_OPL2 = 0xA002;
constexpr uint16_t HMI_DEV_SBAWE32 = 0xA008;
constexpr uint16_t HMI_DEV_OPL3 = 0xA009;
constexpr uint16_t HMI_DEV_GUS = 0xA00A;

// Read as signed, so that counts and divisions with the top bit set come out negative and are
// rejected.
int16_t Little16s(const uint8_t *p)
{
	return int16_t(uint16_t(p[0] | p[1] << 8));
}

uint32_t Little32(const uint8_t *p)
{
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

HMISong::HMISong(FileReader &reader, EMidiDevice type, const char *args) : MIDIStreamer(type, args)
{
	// If the file is too short, cannot be read or has neither signature, Tracks stays empty;
	// DoRestart then leaves NextTrack null, so the song is done at once.
	const long length = reader.GetWindowLength() - reader.Tell();
	if (length < MinFileSize)
		return;
	FileData.Resize(unsigned(length));
	if (reader.Read(FileData.Data(), length) != length)
		return;
	FileSize = uint32_t(length);

	// The 19 bytes cover the signature and the literal's terminating zero.
	if (memcmp(FileData.Data(), "HMI-MIDISONG061595", 19) == 0)
		SetupForHMI(int(length));
	else if (memcmp(FileData.Data(), "HMIMIDIP", 8) == 0)
		SetupForHMP(int(length));
}

HMISong::HMISong(const HMISong *source, const char *path, EMidiDevice type) : MIDIStreamer(path, type)
{
	FileData = source->FileData;
	FileSize = source->FileSize;
	TrackCount = source->TrackCount;
	Division = source->Division;
	StartTempo = source->StartTempo;
	Tempo = StartTempo;
	VarLenReader = source->VarLenReader;
	Tracks.Resize(unsigned(TrackCount + 1));
	for (int i = 0; i <= TrackCount; i++)
	{
		Tracks[i] = TrackInfo();
		if (i == TrackCount)
			break;
		const TrackInfo &from = source->Tracks[i];
		// The file bytes are a new copy, so each track's start is moved to the same offset inside
		// the new buffer. Read positions are not copied; DoRestart resets them.
		Tracks[i].DataStart = FileData.Data() + (from.DataStart - source->FileData.Data());
		Tracks[i].DataLength = from.DataLength;
		memcpy(Tracks[i].DeviceIds, from.DeviceIds, sizeof(from.DeviceIds));
	}
	// The extra last entry is left as the empty note-off track.
	NoteOffTrack = &Tracks[TrackCount];
}

MusInfo *HMISong::GetOPLDumper(const char *path)
{
	return new HMISong(this, path, MIDIDEV_OPL);
}

MusInfo *HMISong::GetWaveDumper(const char *path, int)
{
	return new HMISong(this, path, MIDIDEV_GUS);
}

void HMISong::SetupForHMI(int length)
{
	const uint8_t *data = FileData.Data();
	const int trackCount = Little16s(data + HMI_TRACK_COUNT_OFFSET);
	// The stored value is multiplied by 4: a stored 60 gives a division of 240.
	const int division = Little16s(data + HMI_DIVISION_OFFSET) * 4;
	// A negative division would run the clock backwards.
	if (trackCount <= 0 || division <= 0)
		return;

	const uint32_t size = uint32_t(length);
	const uint32_t table = Little32(data + HMI_TRACK_DIR_PTR_OFFSET);
	// Only the entries inside the file: a table outside it ends the list.
	uint32_t entries = table < size ? (size - table) / 4 : 0;
	if (entries > uint32_t(trackCount))
		entries = uint32_t(trackCount);

	for (uint32_t i = 0; i < entries; i++)
	{
		// A start is accepted only if the track's 156-byte fixed part fits inside the file; that
		// also covers the signature compare and the data pointer.
		const int64_t start = int32_t(Little32(data + table + i * 4));
		if (start < 0 || start >= int64_t(size) - HMITRACK_HEADER_SIZE)
			continue;
		const uint8_t *chunk = data + start;
		if (memcmp(chunk, "HMI-MIDITRACK", 13) != 0)
			continue;

		int64_t end = size;
		// A track ends where the next entry starts, or at the end of the file; a next entry at or
		// before this start gives a length of zero or less, and the track is skipped.
		if (i + 1 < entries)
			end = int32_t(Little32(data + table + (i + 1) * 4));
		if (end > int64_t(size))
			end = size;
		const int64_t trackLength = end - start;
		if (trackLength <= 0)
			continue;
		const uint32_t dataOffset = Little32(chunk + HMITRACK_DATA_PTR_OFFSET);
		// The data pointer must fall inside this track, so the data length below is at least 1.
		if (dataOffset >= trackLength)
			continue;

		TrackInfo track;
		track.DataStart = chunk + dataOffset;
		track.DataLength = uint32_t(trackLength - dataOffset);
		for (int j = 0; j < 8; j++)
		{
			// The identifiers reach past the 156-byte fixed part, so each one is checked against
			// the file's end; identifiers left unread stay 0, which ends the list.
			const int64_t at = start + HMITRACK_DESIGNATION_OFFSET + j * 2;
			if (at + 2 > int64_t(size))
				break;
			track.DeviceIds[j] = uint16_t(Little16s(data + at));
		}
		Tracks.Push(track);
	}
	if (Tracks.Size() == 0)
		return;

	// TrackCount counts only the accepted tracks. The note-off pointer is taken after the last
	// Push, because a Push can move the array's storage.
	TrackCount = int(Tracks.Size());
	Tracks.Push(TrackInfo());
	NoteOffTrack = &Tracks[TrackCount];
	VarLenReader = ReadVarLenHMI;
	Division = division;
	Tempo = StartTempo = 4000000;
}

void HMISong::SetupForHMP(int length)
{
	const uint8_t *data = FileData.Data();
	uint32_t p;
	// The byte after the signature selects where the first track chunk lies: zero gives one
	// offset, the "013195" tag with its terminating zero gives the other, and anything else leaves
	// the song empty.
	if (data[8] == 0)
		p = HMP_TRACK_OFFSET_0;
	else if (memcmp(data + 8, "013195", 7) == 0)
		p = HMP_TRACK_OFFSET_1;
	else
		return;

	const int32_t trackCount = int32_t(Little32(data + HMP_TRACK_COUNT_OFFSET));
	const int32_t division = int32_t(Little32(data + HMP_DIVISION_OFFSET));
	if (trackCount <= 0 || division <= 0)
		return;

	const uint32_t size = uint32_t(length);
	// The loop stops once fewer bytes remain than a chunk header needs.
	for (int32_t i = 0; i < trackCount && p <= size && size - p >= HMP_CHUNK_HEADER_SIZE; i++)
	{
		const int32_t chunkLength = int32_t(Little32(data + p + 4));
		// A chunk of no length would be read again and again.
		if (chunkLength <= 0)
			break;
		// A chunk is clipped to the file's end: with a size of 1000, p at 900 and a chunk length
		// of 200, 100 bytes are used, the track gets 88 data bytes, and the loop then stops.
		const uint32_t used = uint32_t(chunkLength) < size - p ? uint32_t(chunkLength) : size - p;
		if (used > HMP_CHUNK_HEADER_SIZE)
		{
			TrackInfo track;
			track.DataStart = data + p + HMP_CHUNK_HEADER_SIZE;
			track.DataLength = used - HMP_CHUNK_HEADER_SIZE;
			// HMP tracks list no devices, so each one gets GM, GUS and OPL2; CheckCaps then
			// enables every HMP track, through GM on non-FM technologies and through OPL2 on FM.
			track.DeviceIds[0] = HMI_DEV_GM;
			track.DeviceIds[1] = HMI_DEV_GUS;
			track.DeviceIds[2] = HMI_DEV_OPL2;
			Tracks.Push(track);
		}
		if (uint32_t(chunkLength) > size - p)
			break;
		p += uint32_t(chunkLength);
	}
	if (Tracks.Size() == 0)
		return;

	TrackCount = int(Tracks.Size());
	Tracks.Push(TrackInfo());
	NoteOffTrack = &Tracks[TrackCount];
	VarLenReader = ReadVarLenHMP;
	Division = division;
	Tempo = StartTempo = 1000000;
}

void HMISong::CheckCaps(int technology)
{
	// A track is enabled by an exact match with the technology's identifier, by GM on anything but
	// FM, or by OPL2 on FM. A track that lists none of these stays disabled.
	const uint16_t target = technology == TECH_FMSYNTH ? HMI_DEV_OPL3
		: technology == TECH_MIDIPORT                  ? HMI_DEV_MPU401
													   : HMI_DEV_SBAWE32;
	for (int i = 0; i < TrackCount; i++)
	{
		TrackInfo &track = Tracks[i];
		track.Enabled = false;
		for (int j = 0; j < 8 && track.DeviceIds[j] != 0; j++)
		{
			const uint16_t id = track.DeviceIds[j];
			if (id == target)
			{
				track.Enabled = true;
				break;
			}
			if (id == HMI_DEV_GM)
			{
				// On FM a GM entry does not end the search, so an OPL2 entry later in the list can
				// still enable the track.
				track.Enabled = technology != TECH_FMSYNTH;
				if (track.Enabled)
					break;
			}
			else if (id == HMI_DEV_OPL2)
			{
				track.Enabled = technology == TECH_FMSYNTH;
				if (track.Enabled)
					break;
			}
		}
	}
}

void HMISong::DoInitialSetup()
{
	memset(ChannelLevels, 100, sizeof(ChannelLevels));
}

void HMISong::DoRestart()
{
	NoteOffs.Clear();
	// An invalid song has nothing to play, not even a note-off track.
	if (Tracks.Size() == 0)
	{
		NextTrack = nullptr;
		return;
	}
	// Tracks may have been resized since the pointer was taken, so it is taken again before use.
	NoteOffTrack = &Tracks[TrackCount];
	NoteOffs.Clear();
	for (TrackInfo &track : Tracks)
	{
		track.ReadPos = 0;
		track.Done = false;
		track.LastStatus = 0;
		track.Elapsed = 0;
	}
	HeldTime = 0;
	HeldSysEx = false;
	// Start-up meta events are handled first; only then is each track's first delta time read.
	ProcessInitialMetaEvents();
	for (int i = 0; i < TrackCount; i++)
		Tracks[i].Wait = VarLenReader(&Tracks[i]);
	NoteOffTrack->Wait = 0;
	NoteOffTrack->Enabled = true;
	// Starting from the first track lets FindNextDue give that track precedence when it is enabled
	// and has an event at tick 0.
	NextTrack = &Tracks[0];
	NextTrack = FindNextDue();
}

bool HMISong::CheckDone()
{
	return NextTrack == nullptr;
}

// Most significant group first, with bit 7 set on every byte but the last: 0x81 0x00 reads as 128.
// Running out of data ends the number early.
uint32_t HMISong::TrackInfo::ReadVarLenHMI()
{
	uint32_t time = 0;
	while (ReadPos < DataLength)
	{
		const uint8_t byte = DataStart[ReadPos++];
		time = (time << 7) | (byte & 0x7F);
		if (!(byte & 0x80))
			break;
	}
	return time;
}

// Least significant group first; the last byte is the one with bit 7 set.
uint32_t HMISong::TrackInfo::ReadVarLenHMP()
{
	uint32_t time = 0;
	int shift = 0;
	while (ReadPos < DataLength)
	{
		const uint8_t byte = DataStart[ReadPos++];
		// Groups beyond 32 bits are dropped instead of being shifted out of range. Example: 0x00
		// 0x81 gives 0 | 1 << 7 = 128.
		if (shift < 32)
			time |= uint32_t(byte & 0x7F) << shift;
		shift += 7;
		if (byte & 0x80)
			break;
	}
	return time;
}

uint32_t HMISong::ReadVarLenHMI(TrackInfo *track)
{
	return track->ReadVarLenHMI();
}

uint32_t HMISong::ReadVarLenHMP(TrackInfo *track)
{
	return track->ReadVarLenHMP();
}

void HMISong::ProcessInitialMetaEvents()
{
	for (int i = 0; i < TrackCount; i++)
	{
		TrackInfo &track = Tracks[i];
		ProcessInitialTrackMetaEvents(track, [this, &track] { return VarLenReader(&track); });
	}
}

HMISong::TrackInfo *HMISong::FindNextDue()
{
	// The track that produced the last event keeps precedence; a disabled
	// track never gets it, or the first track would play on every device.
	if (NextTrack != nullptr && NextTrack != NoteOffTrack && NextTrack->Enabled && !NextTrack->Done &&
		NextTrack->Wait == 0)
		return NextTrack;
	// While the note-off track is the one being served, it keeps going as long as the queue's head
	// is due now.
	if (NextTrack == NoteOffTrack && NoteOffs.Size() > 0 && NoteOffs[0].Wait == 0)
	{
		NoteOffTrack->Wait = 0;
		return NoteOffTrack;
	}

	TrackInfo *best = nullptr;
	for (int i = 0; i < TrackCount; i++)
	{
		TrackInfo &track = Tracks[i];
		// The comparison is strict, so on a tie the track with the lower index wins.
		if (track.Enabled && !track.Done && (best == nullptr || track.Wait < best->Wait))
			best = &track;
	}
	// Note-offs go before the notes of the same tick.
	if (NoteOffs.Size() > 0 && (best == nullptr || best->Wait >= NoteOffs[0].Wait))
	{
		NoteOffTrack->Wait = NoteOffs[0].Wait;
		return NoteOffTrack;
	}
	return best;
}

void HMISong::AdvanceTracks(uint32_t ticks)
{
	for (TrackInfo &track : Tracks)
	{
		if (track.Enabled && !track.Done)
		{
			// The note-off track is counted as well; FindNextDue sets its Wait again from the
			// queue's head.
			track.Wait -= ticks;
			track.Elapsed += ticks;
		}
	}
	NoteOffs.AdvanceTime(ticks);
}

uint32_t *HMISong::MakeEvents(uint32_t *events, uint32_t *limit, uint32_t maxTime)
{
	return MakeTrackEvents(*this, events, limit, maxTime);
}

void HMISong::SkipPrivateEvent(TrackInfo *track)
{
	// The format's private events: recognised and skipped.
	const uint8_t *const data = track->DataStart;
	const uint32_t left = track->DataLength - track->ReadPos;
	bool cut = false;
	if (left <= 1)
		cut = true;
	else
	{
		const uint8_t type = data[track->ReadPos];
		uint32_t skip = 0;
		// Types 0x13 and 0x15 take 7 bytes, 0x12 and 0x14 take 3, and 0x10 takes 8 plus the length
		// byte at offset 3 (a length of 5 gives 13). Any other type, or a skip that reaches the
		// end of the data, stops the track.
		if (type == 0x13 || type == 0x15)
			skip = 7;
		else if (type == 0x12 || type == 0x14)
			skip = 3;
		else if (type == 0x10)
		{
			if (left < 4)
				cut = true;
			else
				skip = 4 + data[track->ReadPos + 3] + 4;
		}
		else
			cut = true;
		if (!cut && skip >= left)
			cut = true;
		if (!cut)
			track->ReadPos += skip;
	}
	if (cut)
	{
		// The rest of the track cannot be followed: no delay is read.
		track->ReadPos = track->DataLength;
		track->Done = true;
	}
}

uint32_t *HMISong::SendCommand(uint32_t *events, TrackInfo *track, uint32_t delay, ptrdiff_t room, bool &noSpace)
{
	noSpace = false;
	if (track == NoteOffTrack)
	{
		AutoNoteOff off = {};
		// The queue's head becomes a note-on with velocity 0 for that channel and key, which ends
		// the note.
		NoteOffs.Pop(off);
		events[0] = delay;
		events[1] = 0;
		events[2] = uint32_t(MEV_SHORTMSG) << 24 | (0x90 | (off.Channel & 15)) | uint32_t(off.Key & 0x7F) << 8;
		return events + 3;
	}

	if (!BeginTrackEvent(events, delay, *track))
		return events;

	const uint8_t status = track->DataStart[track->ReadPos++];
	FTrackEvent ev;
	if (status == 0xFE)
		SkipPrivateEvent(track);
	else
	{
		ev = ReadTrackEvent(
			events, *track, status, &track->LastStatus, [this, track] { return VarLenReader(track); }, room, SkipSysEx, true);
		if (ev.NoSpace)
		{
			noSpace = true;
			return events;
		}
	}

	// System common statuses never match the channel kinds below.
	if (ev.ShortMessage)
	{
		const int channel = ev.Status & 15;
		// Channel volume (controller 7) is passed through VolumeControllerChange before it is
		// sent.
		if ((ev.Status & 0xF0) == 0xB0 && ev.Data1 == 7)
			ev.Data2 = uint8_t(VolumeControllerChange(channel, ev.Data2));
		if ((ev.Status & 0xF0) == 0x90 && IsHMI())
		{
			// HMI keeps the note's length beside it instead of a note-off.
			const uint32_t duration = ReadVarLenHMI(track);
			NoteOffs.AddNoteOff(duration, uint8_t(channel), ev.Data1);
		}
		events[2] = ShortMessageEvent(ev);
	}

	// A track that SkipPrivateEvent stopped has no more data, so no delta time is read for it.
	if (!track->Done)
		track->Wait = VarLenReader(track);

	return EndTrackEvent(events, delay);
}
