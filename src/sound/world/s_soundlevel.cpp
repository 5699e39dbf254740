// The sound core at program start and at every level start: reading the
// sound definitions, and reading them again when a level names others.

#include <strings.h>

#include "core/standinlog.h"
#include "gameflow/g_level.h"
#include "resourcefiles/w_wad.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "sound/s_soundcore.h"
#include "sound/world/s_sndseq.h"

FString LastLevelSndInfo;
FString LastLevelSndSeq;

namespace
{

int LevelSndSeqLump(const FString &name)
{
	return name.IsEmpty() ? -1 : Wads.CheckNumForFullName(name.GetChars());
}

// A level that names the definitions of the previous one keeps every loaded
// sample; another set is read over the global definitions.
void ApplyLevelSoundDefinitions()
{
	const level_info_t *info = level.info;
	const FString sndinfo = info != nullptr ? info->SoundInfo : FString();
	const FString sndseq = info != nullptr ? info->SndSeq : FString();
	if (info != nullptr && strcasecmp(sndinfo.GetChars(), LastLevelSndInfo.GetChars()) == 0)
	{
		if (sndseq.Compare(LastLevelSndSeq) != 0)
			S_ParseSndSeq(LevelSndSeqLump(sndseq));
	}
	else
	{
		for (unsigned i = 1; i < S_sfx.Size(); i++)
			S_UnloadSound(&S_sfx[i]);
		S_ParseSndInfo(true);
		if (!sndinfo.IsEmpty())
		{
			const int lump = Wads.CheckNumForFullName(sndinfo.GetChars());
			if (lump >= 0)
				S_AddLocalSndInfo(lump);
		}
		S_ParseSndSeq(LevelSndSeqLump(sndseq));
	}
	LastLevelSndInfo = sndinfo;
	LastLevelSndSeq = sndseq;
}

void StartLevelMusic()
{
	// The savegame's or the hub snapshot's music is restored by its reader.
	if (savegamerestore)
		return;
	const level_info_t *info = level.info;
	if (info != nullptr && info->Snapshot.Payload != nullptr && info->isValid())
		return;
	if (level.CDTrack != 0)
	{
		FString cdname;
		if (level.CDId != 0)
			cdname.Format(",CD,%d,%x", level.CDTrack, level.CDId);
		else
			cdname.Format(",CD,%d", level.CDTrack);
		if (S_ChangeMusic(cdname.GetChars(), 0, true))
			return;
	}
	S_ChangeMusic(level.Music.GetChars(), level.musicorder, true);
}

} // namespace

void S_InitData()
{
	LastLevelSndInfo = "";
	LastLevelSndSeq = "";
	S_ParseSndInfo(false);
	S_ParseSndSeq(-1);
}

void S_Start()
{
	// The order of a level's set-up is noted for its tests.
	StandInRecord("S_Start");
	if (GSnd != nullptr)
	{
		S_StopAllChannels();
		ApplyLevelSoundDefinitions();
	}
	if (MusicIsPaused)
	{
		S_StopMusic(true);
		MusicIsPaused = false;
	}
	StartLevelMusic();
}
