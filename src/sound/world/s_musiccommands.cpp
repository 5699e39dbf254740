// The console's music commands: the music cheat's "torqe", changing and
// stopping the music, the CD player's buttons and the playlist commands.

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "music/musinfo.h"
#include "platform/i_cd.h"
#include "sound/s_playlist.h"
#include "sound/s_sound.h"
#include "video/gi.h"

namespace
{

// The map whose music "torqe" plays: a map number in games of MAPxx names,
// otherwise the episode and map digits. Empty when the argument names none.
FString TorqeMapName(const char *arg)
{
	if (gameinfo.flags & GI_MAPxx)
	{
		const int map = atoi(arg);
		if (map >= 100)
		{
			Printf("%s\n", GStrings("STSTR_NOMUS"));
			return FString();
		}
		return CalcMapName(0, map);
	}
	// Both digits must be there: a shorter argument would give its end as
	// the map digit, or read past it.
	if (strlen(arg) < 2)
		return FString();
	return CalcMapName(arg[0] - '0', arg[1] - '0');
}

bool PlayListReady()
{
	if (ActivePlayList != nullptr)
		return true;
	Printf("No playlist is playing.\n");
	return false;
}

} // namespace

CCMD(torqe)
{
	if (nomusic || argv.argc() < 2)
		return;
	const FString map = TorqeMapName(argv[1]);
	if (map.IsEmpty())
		return;
	const level_info_t *info = FindLevelInfo(map.GetChars(), true);
	if (info != nullptr && !info->Music.IsEmpty())
	{
		S_ChangeMusic(info->Music.GetChars(), info->musicorder, true, false);
		Printf("%s\n", GStrings("STSTR_MUS"));
	}
}

CCMD(changemus)
{
	if (nomusic)
		return;
	if (argv.argc() > 1)
	{
		S_DeletePlayList();
		S_ChangeMusic(argv[1], argv.argc() > 2 ? atoi(argv[2]) : 0, true, false);
		return;
	}
	const char *name;
	S_GetMusic(&name);
	if (name != nullptr)
		Printf("currently playing %s\n", name);
	else
		Printf("no music playing\n");
}

CCMD(stopmus)
{
	S_DeletePlayList();
	S_StopMusic(true);
	PreviousMusic = "";
}

CCMD(cd_play)
{
	FString name;
	if (argv.argc() < 2)
		name = ",CD,";
	else
		name.Format(",CD,%d", atoi(argv[1]));
	S_ChangeMusic(name.GetChars(), 0, true, false);
}

CCMD(cd_stop)
{
	CD_Stop();
}

CCMD(cd_eject)
{
	CD_Eject();
}

CCMD(cd_close)
{
	CD_UnEject();
}

CCMD(cd_pause)
{
	CD_Pause();
}

CCMD(cd_resume)
{
	CD_Resume();
}

UNSAFE_CCMD(playlist)
{
	const int argc = argv.argc();
	if (argc < 2 || argc > 3)
	{
		Printf("playlist <playlist.m3u> [<position>|shuffle]\n");
		return;
	}
	if (ActivePlayList != nullptr)
		ActivePlayList->ChangeList(argv[1]);
	else
		ActivePlayList = new FPlayList(argv[1]); // owned through ActivePlayList
	if (ActivePlayList->GetNumSongs() == 0)
	{
		S_DeletePlayList();
		return;
	}
	if (argc == 3)
	{
		if (strcasecmp(argv[2], "shuffle") == 0)
			ActivePlayList->Shuffle();
		else
			ActivePlayList->SetPosition(atoi(argv[2]));
	}
	S_PlayFromPlayList(false);
}

CCMD(playlistpos)
{
	if (!PlayListReady() || argv.argc() < 2)
		return;
	// The command counts songs from 1.
	ActivePlayList->SetPosition(atoi(argv[1]) - 1);
	S_PlayFromPlayList(false);
}

CCMD(playlistnext)
{
	if (!PlayListReady())
		return;
	ActivePlayList->Advance();
	S_PlayFromPlayList(false);
}

CCMD(playlistprev)
{
	if (!PlayListReady())
		return;
	ActivePlayList->Backup();
	S_PlayFromPlayList(true);
}

CCMD(playliststatus)
{
	if (!PlayListReady())
		return;
	const int position = ActivePlayList->GetPosition();
	Printf("Song %d of %d:\n%s\n", position + 1, ActivePlayList->GetNumSongs(), ActivePlayList->GetSong(position));
}
