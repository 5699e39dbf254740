// Choosing the music: a request names a lump, a file, a stream location, a
// string-table key, an alias, a CD track or the level's own music ("*");
// the name is resolved, the song made and started, and what plays is kept
// so that it can be restarted and saved.

#include <cstring>
#include <strings.h>

#include "console/c_console.h"
#include "console/g_state.h"
#include "core/cmdlib.h"
#include "core/files.h"
#include "core/name.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "music/i_music.h"
#include "music/music_formats.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_cdmusicname.h"
#include "sound/s_musictables.h"
#include "sound/s_playlist.h"
#include "sound/s_sound.h"

namespace
{

void StopAndClear()
{
	S_StopMusic(true);
	CurrentMusic.Name = "";
	PreviousMusic = "";
}

// Same name, same looping: the song is not loaded again. Only an order
// change or a song that has ended does anything.
bool ContinueCurrentSong(const char *musicname, int order, bool looping)
{
	MusInfo *song = CurrentMusic.Song;
	if (CurrentMusic.Name.IsEmpty() || song == nullptr || CurrentMusic.Name.CompareNoCase(musicname) != 0 ||
	    song->Looping != looping)
		return false;
	if (order == CurrentMusic.BaseOrder)
	{
		if (!song->IsPlaying())
			song->Play(looping, order);
	}
	else if (song->SetSubsong(order))
	{
		CurrentMusic.BaseOrder = order;
	}
	return true;
}

// The lump or file of the name, or a song streamed from its location. False
// when there is none; the current music then keeps playing.
bool OpenMusic(const char *musicname, FileReader **reader, MusInfo **urlsong)
{
	*reader = nullptr;
	*urlsong = nullptr;
	if (FileExists(musicname))
	{
		auto *file = new FileReader; // passed on to the song, or deleted
		if (!file->Open(musicname))
		{
			delete file;
			return false;
		}
		*reader = file;
		return true;
	}
	const int lump = Wads.CheckNumForFullName(musicname, true, NAMESPACE_MUSIC);
	if (lump == -1)
	{
		const char *scheme = strstr(musicname, "://");
		if (scheme != nullptr && scheme > musicname)
		{
			*urlsong = I_RegisterURLSong(musicname);
			if (*urlsong == nullptr)
			{
				Printf("Could not open \"%s\"\n", musicname);
				return false;
			}
			return true;
		}
		Printf("Music \"%s\" not found\n", musicname);
		return false;
	}
	if (Wads.LumpLength(lump) == 0)
		return false;
	*reader = Wads.ReopenLumpNumNewFile(lump);
	return *reader != nullptr;
}

// Keeps the request and starts the song; without a song only the name is
// kept (and the music stays silent).
bool StartSong(MusInfo *song, const char *musicname, int order, bool looping)
{
	CurrentMusic.Loop = looping;
	CurrentMusic.Name = musicname;
	CurrentMusic.BaseOrder = 0;
	PreviousMusic = "";
	if (song == nullptr)
		return false;
	CurrentMusic.Song = song;
	song->Start(looping, S_GetMusicVolume(musicname), order);
	CurrentMusic.BaseOrder = order;
	return true;
}

} // namespace

bool S_ChangeMusic(const char *musicname, int order, bool looping, bool force)
{
	if (!force && ActivePlayList != nullptr)
		return false;
	if (musicname == nullptr)
	{
		StopAndClear();
		return true;
	}
	// The request may name the current or previous music, whose text the
	// stop below empties.
	const FString requested = musicname;
	musicname = requested.GetChars();

	FString musicnamebuf;
	if (strcmp(musicname, "*") == 0)
	{
		if ((gamestate != InLevel && gamestate != TitleLevel) || level.Music.IsEmpty())
		{
			StopAndClear();
			return true;
		}
		musicnamebuf = level.Music;
		musicname = musicnamebuf.GetChars();
		order = level.musicorder;
	}
	if (*musicname == '\0')
	{
		StopAndClear();
		return true;
	}
	if (*musicname == '$')
	{
		if (const char *text = GStrings[musicname + 1])
		{
			musicnamebuf.Format("D_%s", text);
			musicname = musicnamebuf.GetChars();
		}
	}

	FString aliased;
	if (const FName *alias = MusicAliases.CheckKey(FName(musicname, true)))
	{
		// An alias to None silences nothing: the request is served by
		// keeping what plays.
		if (*alias == NAME_None)
			return true;
		aliased = alias->GetChars();
		musicname = aliased.GetChars();
	}

	if (ContinueCurrentSong(musicname, order, looping))
		return true;

	MusInfo *song;
	int track;
	unsigned int id;
	if (S_ParseCDMusicName(musicname, &track, &id))
	{
		S_StopMusic(true);
		song = I_RegisterCDSong(track, int(id));
	}
	else
	{
		// The device setting belongs to the name as written, "file://"
		// included.
		MidiDeviceSetting *device = MidiDevices.CheckKey(FName(musicname, true));
		if (strncmp(musicname, "file://", 7) == 0)
			musicname += 7;
		FileReader *reader;
		MusInfo *urlsong;
		if (!OpenMusic(musicname, &reader, &urlsong))
			return false;

		S_StopMusic(true);
		if (snd_musicvolume <= 0)
		{
			CurrentMusic.Loop = looping;
			CurrentMusic.Name = musicname;
			CurrentMusic.BaseOrder = order;
			PreviousMusic = musicname;
			delete reader;
			// A song made for a stream is not kept: the name alone comes
			// back when the volume is raised.
			delete urlsong;
			return true;
		}
		song = urlsong != nullptr ? urlsong : I_RegisterSong(reader, device);
	}
	return StartSong(song, musicname, order, looping);
}

bool S_StartMusic(const char *musicname)
{
	return S_ChangeMusic(musicname, 0, false, false);
}

bool S_ChangeCDMusic(int track, unsigned int id, bool looping)
{
	FString name;
	if (id != 0)
		name.Format(",CD,%d,%x", track, id);
	else
		name.Format(",CD,%d", track);
	return S_ChangeMusic(name.GetChars(), 0, looping, false);
}
