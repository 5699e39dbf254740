// Game-console music: the library emulates the console's sound chips; the
// song starts tracks, fades them out when they do not loop, and copies the
// library's 16-bit stereo output into the stream.

#include "music/gme_song.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gme/gme.h>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/files.h"
#include "music/i_music.h"
#include "music/musinfo.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"

namespace
{
// Fade point of a track that tells no length.
constexpr int DefaultSongLength = 150000;
// Size in bytes of the stream buffer the constructor asks the sound back end for; Read is then
// asked to fill it in pieces of len bytes.
constexpr int GMEStreamBytes = 32768;

// The library's stereo depth runs from 0 to 1, but the cvar can hold anything: 1.5 becomes 1.0 and
// -0.2 becomes 0.0.
double ClampDepth(float depth)
{
	return std::clamp<double>(depth, 0.0, 1.0);
}
} // namespace

// A change only reaches the song that is playing now; a song opened later takes the current value
// in GME_OpenSong.
CUSTOM_CVAR(Float, gme_stereodepth, 0.f, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (currSong != nullptr)
		currSong->GMEDepthChanged(self);
}

CVAR(Float, spc_amp, 1.875f, CVF_ARCHIVE | CVF_GLOBAL)

const char *GME_CheckFormat(uint32_t id)
{
	// Bytes are rebuilt least significant first, so the identifier gives back the file's byte
	// order: 0x04030201 becomes {1, 2, 3, 4}.
	uint8_t header[4] = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
	return gme_identify_header(header);
}

MusInfo *GME_OpenSong(FileReader &reader, const char *fmt)
{
	// The emulator type comes from the format text alone; the data is checked only when it is
	// loaded below.
	const gme_type_t type = gme_identify_extension(fmt);
	if (type == nullptr)
		return nullptr;
	// The emulator renders at the output rate, the same rate the constructor opens the stream at.
	const int rate = MusicOutputRate();
	Music_Emu *emu = gme_new_emu(type, rate);
	if (emu == nullptr)
		return nullptr;

	// The whole rest of the reader's window, from the current position on, is read into memory at
	// once.
	const long start = reader.Tell();
	const long length = reader.GetWindowLength() - start;
	std::vector<uint8_t> data(length > 0 ? static_cast<size_t>(length) : 0);
	// On empty or short data, the emulator is freed and the reader is rewound to where it started,
	// so another loader can try the same data.
	if (length <= 0 || reader.Read(data.data(), length) != length)
	{
		gme_delete(emu);
		reader.Seek(start, SEEK_SET);
		return nullptr;
	}
	if (gme_err_t err = gme_load_data(emu, data.data(), length); err != nullptr)
	{
		Printf("Failed loading song: %s\n", err);
		gme_delete(emu);
		reader.Seek(start, SEEK_SET);
		return nullptr;
	}
	gme_set_stereo_depth(emu, ClampDepth(gme_stereodepth));
	// No fade until a track that does not loop is started.
	gme_set_fade(emu, -1);
	// The song takes ownership of the emulator; its destructor deletes it.
	return new GMESong(emu, rate);
}

// Returns the fade point in milliseconds: the stated length if the track has one, otherwise the
// intro plus two loops (intro 10000 and loop 30000 give 70000), otherwise the default.
int GME_SongLength(const gme_info_t *info)
{
	if (info == nullptr)
		return DefaultSongLength;
	if (info->length > 0)
		return info->length;
	if (info->loop_length > 0)
		return info->intro_length + info->loop_length * 2;
	return DefaultSongLength;
}

GMESong::GMESong(Music_Emu *emu, int sample_rate) : Emu(emu), SampleRate(sample_rate)
{
	// Without a sound back end Stream stays null, and Play then never reaches the playing state.
	if (GSnd != nullptr)
		Stream = GSnd->CreateStream(Read, GMEStreamBytes, 0, sample_rate, this);
}

GMESong::~GMESong()
{
	Stop();
	// The stream, whose callback works on this song's emulator, is deleted before the emulator is
	// freed.
	delete Stream;
	Stream = nullptr;
	if (Info != nullptr)
		gme_free_info(Info);
	if (Emu != nullptr)
		gme_delete(Emu);
}

void GMESong::GMEDepthChanged(float val)
{
	if (Emu != nullptr)
		gme_set_stereo_depth(Emu, ClampDepth(val));
}

void GMESong::Play(bool looping, int track)
{
	// Looping has to be set before StartTrack, because StartTrack reads it to decide on the fade.
	Status = STATE_Stopped;
	Looping = looping;
	if (StartTrack(track) && Stream != nullptr && Stream->Play(looping, 1.f))
		Status = STATE_Playing;
}

// getcritsec takes Lock only around the library call; Read passes false because it already holds
// Lock.
bool GMESong::StartTrack(int track, bool getcritsec)
{
	gme_err_t err;
	if (getcritsec)
	{
		FMusicLockGuard guard(Lock);
		err = gme_start_track(Emu, track);
	}
	else
	{
		err = gme_start_track(Emu, track);
	}
	if (err != nullptr)
	{
		Printf("Could not start track %d: %s\n", track, err);
		return false;
	}
	CurrentTrack = track;
	GetTrackInfo();
	// Without looping, the track fades out at its computed length, so Read later sees it end.
	if (!Looping)
		gme_set_fade(Emu, CalcSongLength());
	return true;
}

bool GMESong::GetTrackInfo()
{
	// The old info is freed first, so a failed lookup leaves Info null rather than stale; GetStats
	// then prints nothing and CalcSongLength uses the default length.
	if (Info != nullptr)
	{
		gme_free_info(Info);
		Info = nullptr;
	}
	if (gme_err_t err = gme_track_info(Emu, &Info, CurrentTrack); err != nullptr)
	{
		Printf("Could not get track %d info: %s\n", CurrentTrack, err);
		Info = nullptr;
		return false;
	}
	return true;
}

int GMESong::CalcSongLength()
{
	return GME_SongLength(Info);
}

bool GMESong::SetSubsong(int track)
{
	// Asking for the track that is already current does nothing and reports false instead of
	// restarting it.
	if (CurrentTrack == track)
		return false;
	return StartTrack(track);
}

FString GMESong::GetStats()
{
	FString out;
	if (Emu != nullptr && Info != nullptr)
	{
		// The time is in milliseconds and is split into minutes, seconds and milliseconds: 125432
		// shows as "  2:05:432".
		const int time = gme_tell(Emu);
		out.Format("Track: \034K%d\034-  Time:\034K%3d:%02d:%03d\034-  System: \034K%s\034-", CurrentTrack,
			time / 60000, (time / 1000) % 60, time % 1000, Info->system);
	}
	return out;
}

// Stream callback; it runs under the song's Lock. At the end of a track it either fills the buffer
// with silence and returns false, or restarts the same track when looping.
bool GMESong::Read(SoundStream *, void *buff, int len, void *userdata)
{
	auto *song = static_cast<GMESong *>(userdata);
	FMusicLockGuard guard(song->Lock);
	if (gme_track_ended(song->Emu))
	{
		if (!song->Looping)
		{
			memset(buff, 0, size_t(len));
			return false;
		}
		song->StartTrack(song->CurrentTrack, false);
	}
	// The library counts 16-bit samples across both channels, so len bytes are len / 2 samples
	// (32768 bytes are 16384 samples); the result is true when the library reports no error.
	return gme_play(song->Emu, len / 2, static_cast<short *>(buff)) == nullptr;
}
