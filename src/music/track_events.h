#pragma once

#include <cstdint>

// The batch loop of the readers whose tracks each keep their own wait (MIDI
// files, HMI and HMP): it fills events up to limit or until maxTime
// microseconds of music are written, and holds a system-exclusive message
// that does not fit for the next call together with its time. A message
// that does not fit even into an empty batch is skipped, or the song would
// stall for ever. Song names it a friend.
template <class Song>
uint32_t *MakeTrackEvents(Song &song, uint32_t *events, uint32_t *limit, uint32_t maxTime)
{
	uint32_t *const start = events;
	uint64_t total = 0;
	uint32_t time = song.HeldTime;
	song.HeldTime = 0;

	while (song.NextTrack != nullptr && events < limit && total <= maxTime)
	{
		// A tick made only of meta events never yields an empty batch.
		do
		{
			const uint32_t delay = song.NextTrack->Wait;
			time += delay;
			total += uint64_t(delay) * uint32_t(song.Tempo) / uint32_t(song.Division);
			song.AdvanceTracks(delay);
			do
			{
				bool noSpace;
				uint32_t *written = song.SendCommand(events, song.NextTrack, time, limit - events, noSpace);
				if (noSpace && (events != start || !song.HeldSysEx))
				{
					song.HeldSysEx = true;
					song.HeldTime = time;
					return events;
				}
				if (noSpace)
				{
					song.SkipSysEx = true;
					written = song.SendCommand(events, song.NextTrack, time, limit - events, noSpace);
					song.SkipSysEx = false;
				}
				song.HeldSysEx = false;
				song.NextTrack = song.FindNextDue();
				if (written != events)
					time = 0;
				events = written;
			} while (song.NextTrack != nullptr && song.NextTrack->Wait == 0 && events < limit);
		} while (events == start && song.NextTrack != nullptr);
		time = 0;
	}
	return events;
}
