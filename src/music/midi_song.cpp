// Standard MIDI Files: the chunks, the merge of the tracks by time, running
// status, system-exclusive and meta events, and the controllers 110 to 119.

#include "music/midi_song.h"

#include <cstring>

#include "core/files.h"
#include "music/track_event_reader.h"
#include "music/track_events.h"

namespace
{

// Reads four bytes as one big-endian value, so the bytes 00 00 00 06 give 6; the caller must make
// sure all four bytes lie inside the data.
uint32_t Big32(const uint8_t *p)
{
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

// Division is assigned only after the header and at least one track have passed every check, and
// IsValid tests Division against zero.
MIDISong2::MIDISong2(FileReader &reader, EMidiDevice type, const char *args) : MIDIStreamer(type, args)
{
	// Counts the bytes from the reader's current position to the end of its window. Fewer than 14
	// bytes cannot hold the 8-byte chunk header plus the 6-byte header body.
	const long length = reader.GetWindowLength() - reader.Tell();
	if (length < 14)
		return;
	FileData.Resize(unsigned(length));
	if (reader.Read(FileData.Data(), length) != length)
		return;
	FileSize = uint32_t(length);

	const uint8_t *data = FileData.Data();
	// The header chunk's length, in bytes 4 to 7, must be exactly 6. Its tag, in bytes 0 to 3, is
	// not checked.
	if (Big32(data + 4) != 6)
		return;
	// The format is a 16-bit big-endian value in bytes 8 and 9; only 0, 1 and 2 pass.
	if (data[8] != 0 || data[9] > 2)
		return;
	FileFormat = data[9];
	// The division is taken raw from bytes 12 and 13, and its top bit is not interpreted.
	const int division = data[12] << 8 | data[13];
	if (division == 0)
		return;

	// A format 0 file has one track whatever count bytes 10 and 11 give.
	const int announced = FileFormat == 0 ? 1 : (data[10] << 8 | data[11]);
	// Only the tracks found count: a file may announce more than it holds.
	uint32_t p = 14;
	// Scanning stops once the announced number of MTrk chunks is found, or when fewer than 8 bytes
	// remain for another chunk header. Chunks of any other kind are skipped and not counted.
	while (int(Tracks.Size()) < announced && FileSize - p >= 8)
	{
		uint32_t chunkLength = Big32(data + p + 4);
		// A length running past the file is cut to what remains, so a truncated last track keeps
		// its bytes. With FileSize 100 and p 90, a claimed 50 becomes 2.
		if (chunkLength > FileSize - p - 8)
			chunkLength = FileSize - p - 8;
		if (memcmp(data + p, "MTrk", 4) == 0)
		{
			TrackInfo track;
			track.DataStart = data + p + 8;
			track.DataLength = chunkLength;
			Tracks.Push(track);
		}
		// Because of the clamp, p never passes FileSize, so the FileSize - p test cannot wrap.
		p += 8 + chunkLength;
	}
	TrackCount = int(Tracks.Size());
	// Without a track there is nothing to play, not even time.
	if (TrackCount == 0)
		return;
	Division = division;
}

// The source's track pointers point into its own buffer. Each one is therefore rebased by its
// offset into this object's copy, and every other track field starts fresh.
MIDISong2::MIDISong2(const MIDISong2 *source, const char *path, EMidiDevice type) : MIDIStreamer(path, type)
{
	FileData = source->FileData;
	FileSize = source->FileSize;
	FileFormat = source->FileFormat;
	TrackCount = source->TrackCount;
	Division = source->Division;
	StartTempo = source->StartTempo;
	Tempo = StartTempo;
	Tracks.Resize(source->Tracks.Size());
	for (unsigned i = 0; i < Tracks.Size(); i++)
	{
		Tracks[i] = TrackInfo();
		Tracks[i].DataStart = FileData.Data() + (source->Tracks[i].DataStart - source->FileData.Data());
		Tracks[i].DataLength = source->Tracks[i].DataLength;
	}
}

MusInfo *MIDISong2::GetOPLDumper(const char *path)
{
	return new MIDISong2(this, path, MIDIDEV_OPL);
}

// The rate argument is not used. Play turns a GUS dump path into a wave writer.
MusInfo *MIDISong2::GetWaveDumper(const char *path, int)
{
	return new MIDISong2(this, path, MIDIDEV_GUS);
}

// DeviceMask is matched against the bits that controller 110 sets: bits 4-7 for FM synths, bit 0
// for MIDI ports, and bits 0-3 and 8-15 for everything else.
void MIDISong2::CheckCaps(int technology)
{
	if (technology == TECH_FMSYNTH)
		DeviceMask = 0x00F0;
	else if (technology == TECH_MIDIPORT)
		DeviceMask = 0x0001;
	else
		DeviceMask = 0xFF0F;
}

void MIDISong2::DoInitialSetup()
{
	// Starts every channel's recorded volume at 100. FillBuffer rebuilds the scaled controller-7
	// levels from these values.
	memset(ChannelLevels, 100, sizeof(ChannelLevels));
}

// Resets each track's per-pass state. ProcessInitialMetaEvents runs while every read position is
// still zero, and only afterwards is each track's first delay read.
void MIDISong2::DoRestart()
{
	for (TrackInfo &track : Tracks)
	{
		track.ReadPos = 0;
		track.Done = false;
		track.LastStatus = 0;
		track.HasDeviceBits = false;
		track.DeviceBits = 0;
		track.LoopsLeft = -1;
		track.ProgramOverride = false;
		track.VolumeOverride = false;
		track.Elapsed = 0;
	}
	HeldTime = 0;
	HeldSysEx = false;
	ProcessInitialMetaEvents();
	for (TrackInfo &track : Tracks)
		track.Wait = track.ReadVarLen();
	// NextTrack starts at track 0 so that format 2's scan begins with the first track.
	NextTrack = Tracks.Size() > 0 ? &Tracks[0] : nullptr;
	NextTrack = FindNextDue();
}

bool MIDISong2::CheckDone()
{
	return NextTrack == nullptr;
}

// Takes seven bits per byte while the high bit says more follow, and stops at the end of the track
// data with whatever it has. For example, 0x81 0x00 gives 128.
uint32_t MIDISong2::TrackInfo::ReadVarLen()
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

void MIDISong2::ProcessInitialMetaEvents()
{
	for (TrackInfo &track : Tracks)
		ProcessInitialTrackMetaEvents(track, [&track] { return track.ReadVarLen(); });
}

MIDISong2::TrackInfo *MIDISong2::FindNextDue()
{
	// The track that produced the last event keeps precedence.
	if (NextTrack != nullptr && !NextTrack->Done && NextTrack->Wait == 0)
		return NextTrack;
	if (Tracks.Size() == 0)
		return nullptr;

	switch (FileFormat)
	{
	case 0:
		return Tracks[0].Done ? nullptr : &Tracks[0];

	// Format 1 picks the not-done track with the smallest Wait. Because the comparison is strict,
	// a tie goes to the lowest index.
	case 1: {
		TrackInfo *best = nullptr;
		for (TrackInfo &track : Tracks)
		{
			if (!track.Done && (best == nullptr || track.Wait < best->Wait))
				best = &track;
		}
		return best;
	}

	// Format 2 plays its tracks one after another: the next due track is the first not-done track
	// from the current one on. A null NextTrack means the song is over.
	default: {
		if (NextTrack == nullptr)
			return nullptr;
		TrackInfo *track = NextTrack;
		TrackInfo *const end = &Tracks[0] + Tracks.Size();
		while (track < end && track->Done)
			track++;
		return track < end ? track : nullptr;
	}
	}
}

void MIDISong2::AdvanceTracks(uint32_t ticks)
{
	// In format 2 only the track playing has a clock: a later track's
	// first delay counts from the end of the one before.
	if (FileFormat == 2)
	{
		if (NextTrack != nullptr && !NextTrack->Done)
		{
			NextTrack->Wait -= ticks;
			NextTrack->Elapsed += ticks;
		}
		return;
	}
	for (TrackInfo &track : Tracks)
	{
		if (!track.Done)
		{
			// Elapsed counts ticks since the restart. SendCommand uses it to find the first
			// quarter note, and JumpBack uses it to detect a loop that took no time.
			track.Wait -= ticks;
			track.Elapsed += ticks;
		}
	}
}

uint32_t *MIDISong2::MakeEvents(uint32_t *events, uint32_t *limit, uint32_t maxTime)
{
	return MakeTrackEvents(*this, events, limit, maxTime);
}

// Only ReadPos, Wait and Done are restored, so Elapsed keeps growing across repeats.
bool MIDISong2::JumpBack(TrackInfo *track)
{
	if (track->Elapsed == track->LoopElapsed)
	{
		track->LoopsLeft = -1;
		return false;
	}
	track->ReadPos = track->LoopPos;
	track->Wait = track->LoopWait;
	track->Done = track->LoopDone;
	return true;
}

uint32_t *MIDISong2::SendCommand(uint32_t *events, TrackInfo *track, uint32_t delay, ptrdiff_t room, bool &noSpace)
{
	noSpace = false;
	// When fewer than two bytes remain, the track is marked done and nothing is written.
	if (!BeginTrackEvent(events, delay, *track))
		return events;

	const uint8_t status = track->DataStart[track->ReadPos++];
	// The reader receives the track's LastStatus and SkipSysEx.
	const FTrackEvent ev = ReadTrackEvent(
		events, *track, status, &track->LastStatus, [track] { return track->ReadVarLen(); }, room, SkipSysEx, true);
	if (ev.NoSpace)
	{
		noSpace = true;
		return events;
	}
	uint8_t event = ev.Status;
	uint8_t data1 = ev.Data1, data2 = ev.Data2;
	bool shortMessage = ev.ShortMessage;

	// System common statuses never match the channel kinds below.
	if (shortMessage)
	{
		const int channel = event & 15;
		// True within the track's first Division ticks. With Division 96, Elapsed 95 is inside and
		// 96 is not.
		const bool firstQuarter = track->Elapsed < uint32_t(Division);
		if ((event & 0xF0) == 0xB0)
		{
			switch (data1)
			{
			// While controller 113 has taken over, the song's own volume controllers are dropped.
			// Otherwise the volume is scaled by the music volume.
			case 7:
				if (track->VolumeOverride)
					shortMessage = false;
				else
					data2 = uint8_t(VolumeControllerChange(channel, data2));
				break;

			case 39:
				if (track->VolumeOverride)
					shortMessage = false;
				break;

			// Value 127 selects every device, and values 0 to 9 add one device bit; for example, 4
			// gives 0x10, which the FM mask matches. After the first quarter note the controller
			// passes through unchanged.
			case 110: // track designation
				if (firstQuarter)
				{
					if (data2 == 127)
					{
						track->DeviceBits = 0xFFFF;
						track->HasDeviceBits = true;
					}
					else if (data2 <= 9)
					{
						track->DeviceBits |= 1 << data2;
						track->HasDeviceBits = true;
					}
					shortMessage = false;
				}
				break;

			// Clears one device bit, but only on a track that already has bits.
			case 111: // track exclusion
				if (firstQuarter)
				{
					if (data2 <= 9 && track->HasDeviceBits)
						track->DeviceBits &= ~(1 << data2);
					shortMessage = false;
				}
				break;

			// Becomes a program change on the same channel. Once it has been seen, later ones
			// convert too, and the song's own program changes are dropped.
			case 112: // program change
				if (firstQuarter || track->ProgramOverride)
				{
					track->ProgramOverride = true;
					event = uint8_t(0xC0 | channel);
					data1 = data2;
					data2 = 0;
				}
				break;

			// Becomes controller 7, scaled, and from then on the song's own controller 7 and 39
			// are ignored.
			case 113: // volume
				if (firstQuarter || track->VolumeOverride)
				{
					track->VolumeOverride = true;
					data1 = 7;
					data2 = uint8_t(VolumeControllerChange(channel, data2));
				}
				break;

			case 116: { // loop begin
				// 0 means an endless loop, and n means n+1 plays. With data2 2, the count is 3 and
				// LoopsLeft is 2, giving two jumps back. A count of 1, which arises only while
				// scanning, marks no loop.
				int count = data2 > 0 ? data2 + 1 : 0;
				count = ClampLoopCount(count);
				if (count != 1)
				{
					track->LoopPos = track->ReadPos;
					// LoopWait is 0 because the delay after the loop begin is read from LoopPos
					// after every jump.
					track->LoopWait = 0;
					track->LoopsLeft = count > 0 ? count - 1 : 0;
					track->LoopDone = track->Done;
					track->LoopElapsed = track->Elapsed;
				}
				shortMessage = false;
				break;
			}

			case 117: // loop end
				if (track->LoopsLeft >= 0 && data2 == 127)
				{
					if (track->LoopsLeft == 0)
					{
						if (!Looping)
						{
							track->Done = true;
							// An event with a delay stays as the no-op that BeginTrackEvent wrote,
							// so its time is not lost. No further delay is read for a track that
							// is done.
							return delay != 0 ? events + 3 : events;
						}
						// When the passage took no time, JumpBack ends the loop and the track goes
						// on past its end.
						JumpBack(track);
					}
					else
					{
						// Counting down from 2 jumps back, then 1 jumps back and goes to -1, so
						// the third loop end is ignored.
						track->LoopsLeft = track->LoopsLeft == 1 ? -1 : track->LoopsLeft - 1;
						JumpBack(track);
					}
				}
				shortMessage = false;
				break;

			case 118: { // loop begin for all tracks
				int count = data2 > 0 ? data2 + 1 : 0;
				count = ClampLoopCount(count);
				if (count != 1)
				{
					for (TrackInfo &t : Tracks)
					{
						t.LoopPos = t.ReadPos;
						// Unlike controller 116, this saves each track's pending Wait, because the
						// other tracks may be partway through a delay.
						t.LoopWait = t.Wait;
						t.LoopsLeft = count > 0 ? count - 1 : 0;
						t.LoopDone = t.Done;
						t.LoopElapsed = t.Elapsed;
					}
				}
				shortMessage = false;
				break;
			}

			case 119: // loop end for all tracks
				if (data2 == 127)
				{
					for (TrackInfo &t : Tracks)
					{
						if (t.LoopsLeft < 0)
							continue;
						if (t.LoopsLeft == 0)
						{
							if (!Looping)
								t.Done = true;
							else
								JumpBack(&t);
						}
						else
						{
							t.LoopsLeft = t.LoopsLeft == 1 ? -1 : t.LoopsLeft - 1;
							JumpBack(&t);
						}
					}
				}
				shortMessage = false;
				break;
			}
		}
		else if ((event & 0xF0) == 0xC0 && track->ProgramOverride)
		{
			shortMessage = false;
		}
	}

	// A track that shares no device bit with DeviceMask keeps the no-op with its delay. The status
	// goes in bits 0-7, data1 in bits 8-15 and data2 in bits 16-23.
	if (shortMessage && (!track->HasDeviceBits || (track->DeviceBits & DeviceMask) != 0))
		events[2] = uint32_t(MEV_SHORTMSG) << 24 | event | uint32_t(data1) << 8 | uint32_t(data2) << 16;

	if (!track->Done)
		track->Wait = track->ReadVarLen();

	return EndTrackEvent(events, delay);
}
