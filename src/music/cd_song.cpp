// CD songs: the CD layer plays and loops the track, the song only keeps its
// state in step.

#include "music/cd_song.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "platform/i_cd.h"

namespace
{
// The drive's mode while audio plays.
constexpr int CDModePlaying = 3;
} // namespace

CDSong::CDSong(int track, int id)
{
	const bool found = id != 0 ? CD_InitID(unsigned(id), -1) : CD_Init();
	if (found && (track == 0 || CD_CheckTrack(track)))
	{
		Valid = true;
		Track = track;
	}
}

CDSong::~CDSong()
{
	if (Status != STATE_Stopped)
		CD_Stop();
	Status = STATE_Stopped;
}

void CDSong::Play(bool looping, int)
{
	Status = STATE_Stopped;
	Looping = looping;
	const bool started = Track != 0 ? CD_Play(Track, looping) : CD_PlayCD(looping);
	if (started)
		Status = STATE_Playing;
}

void CDSong::Pause()
{
	if (Status == STATE_Playing)
	{
		CD_Pause();
		Status = STATE_Paused;
	}
}

void CDSong::Resume()
{
	if (Status == STATE_Paused && CD_Resume())
		Status = STATE_Playing;
}

void CDSong::Stop()
{
	if (Status != STATE_Stopped)
	{
		Status = STATE_Stopped;
		CD_Stop();
	}
}

bool CDSong::IsPlaying()
{
	if (Status == STATE_Playing && CD_GetMode() != CDModePlaying)
		Stop();
	return Status != STATE_Stopped;
}

// The shortcut's fields are read one by one, little-endian, and nothing is
// read past the end of the reader's data.
CDDAFile::CDDAFile(FileReader &reader)
{
	const long start = reader.Tell();
	if (reader.Seek(0, SEEK_END) != 0)
		return;
	const long end = reader.Tell();
	if (reader.Seek(start + 12, SEEK_SET) != 0)
		return;

	long pos = start + 12;
	bool found = false;
	while (pos < end - 8)
	{
		uint8_t chunk[8];
		if (reader.Read(chunk, 8) != 8)
			return;
		if (memcmp(chunk, "fmt ", 4) == 0)
		{
			found = true;
			break;
		}
		const uint32_t length = uint32_t(chunk[4]) | uint32_t(chunk[5]) << 8 | uint32_t(chunk[6]) << 16 | uint32_t(chunk[7]) << 24;
		if (length > uint32_t(end - pos - 8))
			return;
		pos += 8 + long(length);
		if (reader.Seek(pos, SEEK_SET) != 0)
			return;
	}
	if (!found)
		return;

	// Past the chunk id come its length and two more bytes before the track.
	if (reader.Seek(pos + 4 + 6, SEEK_SET) != 0)
		return;
	uint8_t fields[6];
	if (reader.Read(fields, 6) != 6)
		return;
	const int track = fields[0] | fields[1] << 8;
	const uint32_t id = uint32_t(fields[2]) | uint32_t(fields[3]) << 8 | uint32_t(fields[4]) << 16 | uint32_t(fields[5]) << 24;
	if (CD_InitID(id, -1) && CD_CheckTrack(track))
	{
		Track = track;
		Valid = true;
	}
}
