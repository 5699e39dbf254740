// XMI files: finding the songs in the IFF nesting, additive delays, notes
// with durations, and nested FOR/NEXT loops, at a fixed 120 ticks a second.

#include "music/xmi_song.h"

#include <cstring>

#include "console/c_console.h"
#include "core/files.h"
#include "music/track_event_reader.h"

namespace
{

// The number of FOR levels whose state LoopStack keeps; deeper FORs still raise LoopDepth so their
// NEXTs pair up, but they store nothing.
constexpr int MaxLoopDepth = 4;

// Big-endian 32-bit length from an IFF chunk header; bytes 00 00 01 02 give 258.
uint32_t IffLength(const uint8_t *p)
{
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A chunk's length, cut at the end of what encloses it.
int64_t ChunkLength(const uint8_t *chunk, int64_t at, int64_t length)
{
	// The chunk body's length, clipped so that the 8-byte header plus the body end inside length:
	// at 0, length 20 and stored 100 give 12.
	int64_t n = IffLength(chunk + at + 4);
	if (n > length - at - 8)
		n = length - at - 8;
	return n;
}

} // namespace

XMISong::XMISong(FileReader &reader, EMidiDevice type, const char *args) : MIDIStreamer(type, args)
{
	// The bytes left in the reader's window. With none, or more than an int holds, SongCount stays
	// 0 and nothing plays.
	const long length = reader.GetWindowLength() - reader.Tell();
	if (length <= 0 || length > 0x7FFFFFFF)
		return;
	FileData.Resize(unsigned(length));
	if (reader.Read(FileData.Data(), length) != length)
		return;
	FileSize = uint32_t(length);

	// The first pass only counts. That lets Songs be sized before the second pass fills it,
	// walking the same offsets.
	SongCount = FindXMIDforms(FileData.Data(), int(length), nullptr);
	if (SongCount <= 0)
		return;
	// 500000 microseconds a quarter over 60 divisions is about 8333 microseconds a tick.
	Division = 60;
	Tempo = StartTempo = 500000;
	Songs.Resize(unsigned(SongCount));
	// Every entry starts from its defaults, because the filling pass sets only the chunks it
	// finds.
	for (TrackInfo &song : Songs)
		song = TrackInfo();
	FindXMIDforms(FileData.Data(), int(length), &Songs[0]);
	CurrentSong = &Songs[0];
	DPrintf(4, "XMI song count: %d\n", SongCount);
}

XMISong::XMISong(const XMISong *source, const char *path, EMidiDevice type) : MIDIStreamer(path, type)
{
	// The copied bytes sit at a new address, so each song pointer is moved by its offset into the
	// source's buffer. A null pointer stays null.
	FileData = source->FileData;
	FileSize = source->FileSize;
	SongCount = source->SongCount;
	Division = source->Division;
	StartTempo = source->StartTempo;
	Tempo = StartTempo;
	Songs.Resize(source->Songs.Size());
	const uint8_t *const from = source->FileData.Data();
	for (unsigned i = 0; i < Songs.Size(); i++)
	{
		const TrackInfo &song = source->Songs[i];
		Songs[i] = TrackInfo();
		if (song.DataStart != nullptr)
			Songs[i].DataStart = FileData.Data() + (song.DataStart - from);
		Songs[i].DataLength = song.DataLength;
		if (song.TimbreData != nullptr)
			Songs[i].TimbreData = FileData.Data() + (song.TimbreData - from);
		Songs[i].TimbreLength = song.TimbreLength;
	}
	// The song the source plays, so that an export writes what is heard.
	if (Songs.Size() > 0)
		CurrentSong = &Songs[source->CurrentSong != nullptr ? unsigned(source->CurrentSong - &source->Songs[0]) : 0];
}

MusInfo *XMISong::GetOPLDumper(const char *path)
{
	return new XMISong(this, path, MIDIDEV_OPL);
}

MusInfo *XMISong::GetWaveDumper(const char *path, int)
{
	return new XMISong(this, path, MIDIDEV_GUS);
}

int XMISong::FindXMIDforms(const uint8_t *chunk, int length, TrackInfo *songs) const
{
	int count = 0;
	// A chunk is read only when its 12 bytes of ID, length and form type fit.
	for (int64_t p = 0; p < int64_t(length) - 11;)
	{
		// The raw length is kept for the bit 31 test, which runs after the chunk is handled.
		const uint32_t stored = IffLength(chunk + p + 4);
		const int64_t n = ChunkLength(chunk, p, length);
		if (memcmp(chunk + p, "FORM", 4) == 0)
		{
			if (memcmp(chunk + p + 8, "XMID", 4) == 0)
			{
				// n counts the 4-byte form type too, so the body after it is n - 4 long.
				if (songs != nullptr)
					FoundXMID(chunk + p + 12, int(n - 4), songs + count);
				count++;
			}
		}
		else if (memcmp(chunk + p, "CAT ", 4) == 0)
		{
			// Nested songs are stored at songs + count, after those already found, so Songs keeps
			// the file's order.
			count += FindXMIDforms(chunk + p + 12, int(n - 4), songs != nullptr ? songs + count : nullptr);
		}
		if (stored & 0x80000000)
			break;
		// Skips the header and the body, padded to an even size: n = 5 moves p by 14.
		p += n + (n & 1) + 8;
	}
	return count;
}

void XMISong::FoundXMID(const uint8_t *chunk, int length, TrackInfo *song) const
{
	// Each subchunk needs its 8-byte header to be read.
	for (int64_t q = 0; q < int64_t(length) - 7;)
	{
		const int64_t n = ChunkLength(chunk, q, length);
		if (memcmp(chunk + q, "TIMB", 4) == 0)
		{
			song->TimbreData = chunk + q + 8;
			song->TimbreLength = uint32_t(n);
		}
		else if (memcmp(chunk + q, "EVNT", 4) == 0)
		{
			song->DataStart = chunk + q + 8;
			song->DataLength = uint32_t(n);
			// The first EVNT ends the search, so a TIMB after it is not seen.
			break;
		}
		q += n + (n & 1) + 8;
	}
}

bool XMISong::SetMIDISubsong(int subsong)
{
	// The unsigned compare rejects negative numbers too, since -1 turns huge.
	if (unsigned(subsong) >= unsigned(SongCount))
		return false;
	CurrentSong = &Songs[subsong];
	return true;
}

void XMISong::DoInitialSetup()
{
	memset(ChannelLevels, 100, sizeof(ChannelLevels));
}

void XMISong::DoRestart()
{
	// With no song, NextSource is NoSource, so CheckDone reports done.
	if (CurrentSong == nullptr)
	{
		NextSource = NoSource;
		return;
	}
	CurrentSong->ReadPos = 0;
	CurrentSong->Done = false;
	CurrentSong->Elapsed = 0;
	CurrentSong->LoopDepth = 0;
	NoteOffs.Clear();
	HeldTime = 0;
	HeldSysEx = false;
	// The leading meta events go first, so the wait read next is the delay before the first real
	// event.
	ProcessInitialMetaEvents();
	CurrentSong->Wait = CurrentSong->ReadDelay();
	NextSource = FindNextDue();
}

bool XMISong::CheckDone()
{
	return NextSource == NoSource;
}

uint32_t XMISong::TrackInfo::ReadVarLen()
{
	// Seven bits a byte, with the high bit meaning more follow: 81 00 gives 128. The end of the
	// data stops it with what it has.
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

// The bytes below 0x80 add up; the first byte with bit 7 set is the next
// event's status and stays.
uint32_t XMISong::TrackInfo::ReadDelay()
{
	// For example, bytes 7F 7F 10 90 add up to 270 and leave ReadPos at the 90.
	uint32_t time = 0;
	while (ReadPos < DataLength && !(DataStart[ReadPos] & 0x80))
		time += DataStart[ReadPos++];
	return time;
}

void XMISong::ProcessInitialMetaEvents()
{
	TrackInfo *song = CurrentSong;
	// Only FF events at the very start are taken here, each needing its type and a length. A
	// length past the data ends reading at the data's end, and type 2F marks the song done.
	while (!song->Done && song->DataLength - song->ReadPos > 3 && song->DataStart[song->ReadPos] == 0xFF)
	{
		const uint8_t type = song->DataStart[song->ReadPos + 1];
		song->ReadPos += 2;
		const uint32_t len = song->ReadVarLen();
		if (len > song->DataLength - song->ReadPos)
		{
			song->ReadPos = song->DataLength;
			break;
		}
		if (type == 0x2F)
			song->Done = true;
		song->ReadPos += len;
	}
	// One byte or none cannot hold an event.
	if (song->DataLength - song->ReadPos <= 1)
		song->Done = true;
}

XMISong::EventSource XMISong::FindNextDue()
{
	// 0xFFFFFFFF stands for never, so the other source wins.
	const uint32_t songWait = CurrentSong->Done ? 0xFFFFFFFF : CurrentSong->Wait;
	const uint32_t offWait = NoteOffs.Size() > 0 ? NoteOffs[0].Wait : 0xFFFFFFFF;
	if (CurrentSong->Done && NoteOffs.Size() == 0)
		return NoSource;
	// Note-offs go before the song's events of the same tick.
	return offWait <= songWait ? NoteOffSource : SongSource;
}

void XMISong::AdvanceSong(uint32_t ticks)
{
	if (ticks == 0)
		return;
	if (!CurrentSong->Done)
	{
		// ticks is the smaller of the two waits, so neither wait goes below zero.
		CurrentSong->Wait -= ticks;
		CurrentSong->Elapsed += ticks;
	}
	NoteOffs.AdvanceTime(ticks);
}

uint32_t *XMISong::MakeEvents(uint32_t *events, uint32_t *limit, uint32_t maxTime)
{
	uint32_t *const start = events;
	// Microseconds written so far: 60 ticks at tempo 500000 and division 60 add 500000. The 64-bit
	// product cannot overflow.
	uint64_t total = 0;
	uint32_t time = HeldTime;
	HeldTime = 0;

	while (NextSource != NoSource && events < limit && total <= maxTime)
	{
		// Repeats while nothing has been written, so the call keeps reading until an event is
		// written or no source is left.
		do
		{
			const uint32_t delay = NextSource == SongSource ? CurrentSong->Wait : NoteOffs[0].Wait;
			time += delay;
			total += uint64_t(delay) * uint32_t(Tempo) / uint32_t(Division);
			AdvanceSong(delay);
			do
			{
				bool noSpace;
				uint32_t *written = SendCommand(events, NextSource, time, limit - events, noSpace);
				// When out of room with events already written, or with nothing held yet, it
				// returns and keeps the time. A message that fails at an empty buffer twice in a
				// row is skipped on the second try.
				if (noSpace && (events != start || !HeldSysEx))
				{
					HeldSysEx = true;
					HeldTime = time;
					return events;
				}
				if (noSpace)
				{
					SkipSysEx = true;
					written = SendCommand(events, NextSource, time, limit - events, noSpace);
					SkipSysEx = false;
				}
				HeldSysEx = false;
				NextSource = FindNextDue();
				// Time resets only when an event was written; otherwise the delay carries over to
				// the next event that is written.
				if (written != events)
					time = 0;
				events = written;
			} while (NextSource != NoSource &&
				(NextSource == SongSource ? CurrentSong->Wait : NoteOffs[0].Wait) == 0 && events < limit);
		} while (events == start && NextSource != NoSource);
		time = 0;
	}
	return events;
}

uint32_t *XMISong::SendCommand(uint32_t *events, EventSource source, uint32_t delay, ptrdiff_t room, bool &noSpace)
{
	noSpace = false;
	if (source == NoteOffSource)
	{
		// The note-off goes out as a note-on with velocity 0.
		AutoNoteOff off = {};
		NoteOffs.Pop(off);
		events[0] = delay;
		events[1] = 0;
		events[2] = uint32_t(MEV_SHORTMSG) << 24 | (0x90 | (off.Channel & 15)) | uint32_t(off.Key & 0x7F) << 8;
		return events + 3;
	}

	TrackInfo *song = CurrentSong;
	if (!BeginTrackEvent(events, delay, *song))
		return events;

	// Every event starts with its status: the delay reader took the bytes
	// below 0x80, so there is no running status. Tempo events change
	// nothing: the clock is fixed.
	const uint8_t status = song->DataStart[song->ReadPos++];
	const FTrackEvent ev = ReadTrackEvent(
		events, *song, status, nullptr, [song] { return song->ReadVarLen(); }, room, SkipSysEx, false);
	if (ev.NoSpace)
	{
		noSpace = true;
		return events;
	}
	const uint8_t event = ev.Status;
	uint8_t data1 = ev.Data1, data2 = ev.Data2;
	bool shortMessage = ev.ShortMessage;

	// System common statuses never match the channel kinds below.
	if (shortMessage)
	{
		const int channel = event & 15;
		if ((event & 0xF0) == 0xB0)
		{
			switch (data1)
			{
			case 7:
				data2 = uint8_t(VolumeControllerChange(channel, data2));
				break;

			case 114:
				// Controller 114 goes out as controller 0, with the same value.
				data1 = 0; // bank select
				break;

			case 116: // FOR
				// Playback resumes at the byte after this event, with the done flag and the clock
				// as they are now.
				if (song->LoopDepth < MaxLoopDepth)
				{
					LoopInfo &loop = song->LoopStack[song->LoopDepth];
					loop.LoopPos = song->ReadPos;
					loop.LoopsLeft = ClampLoopCount(data2);
					loop.LoopDone = song->Done;
					loop.LoopElapsed = song->Elapsed;
				}
				song->LoopDepth++;
				// Loop controllers are not sent to the device.
				shortMessage = false;
				break;

			case 117: // NEXT
				if (song->LoopDepth > MaxLoopDepth)
					song->LoopDepth--;
				else if (song->LoopDepth > 0)
				{
					LoopInfo &loop = song->LoopStack[song->LoopDepth - 1];
					bool again = false;
					// A value of 64 or more asks to repeat. LoopsLeft 0 loops only when Looping is
					// set; otherwise the count runs down, so 3 gives three passes, with the third
					// NEXT bringing it to 0.
					if (data2 >= 64)
					{
						if (loop.LoopsLeft == 0)
							again = Looping;
						else if (--loop.LoopsLeft > 0)
							again = true;
					}
					if (again && song->Elapsed != loop.LoopElapsed)
					{
						song->ReadPos = loop.LoopPos;
						song->Done = loop.LoopDone;
					}
					else
					{
						loop.LoopsLeft = 0;
						song->LoopDepth--;
					}
				}
				shortMessage = false;
				break;

			// These XMI controllers are dropped.
			case 110:
			case 111:
			case 112:
			case 113:
			case 115:
			case 118:
			case 119:
			case 120:
				shortMessage = false;
				break;
			}
		}
		else if ((event & 0xF0) == 0x90)
		{
			// A note-on is followed by its duration in ticks, and the queued note-off fires after
			// that many ticks.
			const uint32_t duration = song->ReadVarLen();
			NoteOffs.AddNoteOff(duration, uint8_t(channel), data1);
		}
	}

	if (shortMessage)
		events[2] = uint32_t(MEV_SHORTMSG) << 24 | event | uint32_t(data1) << 8 | uint32_t(data2) << 16;

	// The next delay is read now, so FindNextDue sees when this song is next due.
	if (!song->Done)
		song->Wait = song->ReadDelay();

	return EndTrackEvent(events, delay);
}
