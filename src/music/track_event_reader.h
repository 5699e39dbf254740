#pragma once
// The event reading the MIDI-family formats share (MIDI files, HMI and HMP,
// XMI): only their length codings, their own statuses and controllers
// differ, and those stay with each reader.

#include <cstdint>

#include "music/mididevice.h"
#include "music/midistreamer.h"

template <class ReadVarLen>
MIDIStreamer::FTrackEvent MIDIStreamer::ReadTrackEvent(uint32_t *events, FTrackBase &track, uint8_t status,
	uint8_t *lastStatus, ReadVarLen readVarLen, ptrdiff_t room, bool skipSysEx, bool tempoEvents)
{
	const uint8_t *const data = track.DataStart;
	const uint32_t eventPos = track.ReadPos - 1;
	FTrackEvent ev;
	ev.Status = status;
	// Set where the rest of the track cannot be followed: no delay is read.
	bool cut = false;

	if (status == 0xF0 || status == 0xF7)
	{
		const uint32_t len = readVarLen();
		if (len > track.DataLength - track.ReadPos)
			cut = true; // its bytes would come from beyond the track
		else if (len > MaxSysExLength || RequestedDevice == MIDIDEV_SNDSYS || skipSysEx)
			track.ReadPos += len;
		else if (uint64_t(len) + 12 >= uint64_t(room) * 4)
		{
			track.ReadPos = eventPos;
			ev.NoSpace = true;
			return ev;
		}
		else
		{
			WriteSysExEvent(events, status, data + track.ReadPos, len);
			track.ReadPos += len;
		}
	}
	else if (status == 0xFF)
	{
		if (track.ReadPos >= track.DataLength)
			cut = true;
		else
		{
			const uint8_t type = data[track.ReadPos++];
			const uint32_t len = readVarLen();
			if (len > track.DataLength - track.ReadPos)
				cut = true;
			else
			{
				if (type == 0x2F)
					track.Done = true;
				else if (type == 0x51 && len >= 3 && tempoEvents)
				{
					const uint8_t *t = data + track.ReadPos;
					const int tempo = t[0] << 16 | t[1] << 8 | t[2];
					// A tempo of 0 would stop the clock.
					if (tempo != 0)
					{
						Tempo = tempo;
						events[2] = uint32_t(MEV_TEMPO) << 24 | uint32_t(tempo);
					}
				}
				track.ReadPos += len;
				if (track.ReadPos == track.DataLength)
					track.Done = true;
			}
		}
	}
	else if (status > 0xF0)
	{
		const int count = MIDI_CommonLengths[status & 15];
		if (track.DataLength - track.ReadPos < uint32_t(count))
			cut = true;
		else
		{
			if (count > 0)
				ev.Data1 = data[track.ReadPos++];
			if (count > 1)
				ev.Data2 = data[track.ReadPos++];
			ev.ShortMessage = true;
		}
	}
	else
	{
		if (status < 0x80 && lastStatus != nullptr)
		{
			// Running status; with no status before it the track is not
			// MIDI data we can follow.
			if (*lastStatus < 0x80)
				cut = true;
			ev.Data1 = status;
			ev.Status = *lastStatus;
		}
		else
		{
			if (lastStatus != nullptr)
				*lastStatus = status;
			if (track.ReadPos >= track.DataLength)
				cut = true;
			else
				ev.Data1 = data[track.ReadPos++];
		}
		if (!cut && MIDI_EventLengths[(ev.Status >> 4) & 7] == 2)
		{
			if (track.ReadPos >= track.DataLength)
				cut = true;
			else
				ev.Data2 = data[track.ReadPos++];
		}
		ev.ShortMessage = !cut;
	}

	if (cut)
	{
		track.ReadPos = track.DataLength;
		track.Done = true;
	}
	return ev;
}

template <class ReadVarLen>
void MIDIStreamer::ProcessInitialTrackMetaEvents(FTrackBase &track, ReadVarLen readVarLen)
{
	while (!track.Done && track.DataLength - track.ReadPos > 4 && track.DataStart[track.ReadPos] == 0 &&
		track.DataStart[track.ReadPos + 1] == 0xFF)
	{
		const uint8_t type = track.DataStart[track.ReadPos + 2];
		track.ReadPos += 3;
		const uint32_t len = readVarLen();
		if (len > track.DataLength - track.ReadPos)
		{
			track.ReadPos = track.DataLength;
			break;
		}
		const uint8_t *data = track.DataStart + track.ReadPos;
		if (type == 0x2F)
			track.Done = true;
		else if (type == 0x51 && len >= 3)
		{
			const int tempo = data[0] << 16 | data[1] << 8 | data[2];
			// A tempo of 0 would stop the clock: no time would ever pass.
			if (tempo != 0)
				SetTempo(tempo);
		}
		track.ReadPos += len;
	}
	if (track.DataLength - track.ReadPos <= 4)
		track.Done = true;
}
