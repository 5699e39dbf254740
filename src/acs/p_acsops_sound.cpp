// The opcodes that play sounds at the activation line's sector, at actors,
// at the activator or everywhere, start sector sequences and change the
// music.

#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "acs/p_acsrun.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "sound/world/s_sndseq.h"

namespace
{

// Volumes run from 0 to 127.
float Volume(int32_t volume)
{
	// 127 is full volume: 127 gives 1.0 and 64 about 0.504.
	return float(volume / 127.0);
}

sector_t *LineSector(const DLevelScript *script)
{
	// The activation line's front sector, or null when the script has no line.
	return script->activationline != nullptr ? script->activationline->frontsector : nullptr;
}

void PlayOnTID(int tid, const char *name, float volume)
{
	// Each actor with the thing ID plays the sound at itself, at the given volume.
	ACS_ForEachActorWithTID(tid, [&](AActor *actor) { S_Sound(actor, 0, S_FindSound(name), volume, 1.0f); });
}

bool IsConsolePlayers(const AActor *actor)
{
	return actor != nullptr && actor == players[consoleplayer].mo;
}

// The music operands: the text, or null when the handle has none, which
// keeps the music playing.
void ChangeMusic(int32_t music, int32_t order)
{
	if (const char *name = FBehavior::StaticLookupString(uint32_t(music)))
		S_ChangeMusic(name, order, true, false);
}

} // namespace

bool ACS_SoundOpcode(FACSRunView &run, int opcode)
{
	DLevelScript *script = run.Script;
	switch (opcode)
	{
	case 94:
	case 95:
	case 102:
	case 103:
	{
		// The name lies under the volume. Both are dropped before a missing name returns, so the
		// stack stays balanced.
		const char *name = FBehavior::StaticLookupString(uint32_t(run.Top(2)));
		const float volume = Volume(run.Top(1));
		run.Drop(2);
		if (name == nullptr)
			return true;
		const FSoundID sound = S_FindSound(name);
		// Opcode 103 plays only when this machine views through the activator, and not at all
		// without an activator.
		AActor *activator = script->activator.Get();
		if (opcode == 94)
		{
			// Plays at the line's front sector when there is one; otherwise the sound is
			// non-positional, with 1.0 as the last argument.
			if (sector_t *sector = LineSector(script))
				S_Sound(sector, 0, sound, volume, 1.0f);
			else
				S_Sound(0, sound, volume, 1.0f);
		}
		else if (opcode == 95)
			S_Sound(0, sound, volume, 0.0f);
		else if (opcode == 102)
		{
			// Plays at the activator when there is one; otherwise it is non-positional with 0.0 as
			// the last argument, like opcode 95.
			if (activator != nullptr)
				S_Sound(activator, 0, sound, volume, 1.0f);
			else
				S_Sound(0, sound, volume, 0.0f);
		}
		else if (activator != nullptr && activator->CheckLocalView(consoleplayer))
			S_Sound(0, sound, volume, 0.0f);
		return true;
	}
	case 96:
	{
		const char *name = FBehavior::StaticLookupString(uint32_t(run.Pop()));
		sector_t *sector = LineSector(script);
		// Needs both a name and an activation line; the sequence starts at the line's front
		// sector.
		if (name != nullptr && sector != nullptr)
			SN_StartSequence(sector, 3, name, 0);
		return true;
	}
	case 100:
	{
		const int32_t tid = run.Top(3);
		const char *name = FBehavior::StaticLookupString(uint32_t(run.Top(2)));
		const float volume = Volume(run.Top(1));
		run.Drop(3);
		// Thing ID 0 plays nothing.
		if (name != nullptr && tid != 0)
			PlayOnTID(tid, name, volume);
		return true;
	}
	case 132:
	{
		const int32_t music = run.Top(2), order = run.Top(1);
		run.Drop(2);
		ChangeMusic(music, order);
		return true;
	}
	case 153:
	case 155:
	{
		// Three operands, of which only the first two are used; the third is dropped unread.
		const int32_t music = run.Top(3), order = run.Top(2);
		run.Drop(3);
		// Opcode 155 changes the music only when the activator is the console player's body.
		if (opcode == 153 || IsConsolePlayers(script->activator.Get()))
			ChangeMusic(music, order);
		return true;
	}
	case 154:
	case 156:
	{
		// Three inline words: a module string index, the order and one skipped word, fetched in
		// that order to keep the code stream in step.
		const int32_t music = ACS_DirectString(run.Module, run.FetchInt());
		const int32_t order = int32_t(run.FetchInt());
		run.FetchInt();
		if (opcode == 154 || IsConsolePlayers(script->activator.Get()))
			ChangeMusic(music, order);
		return true;
	}
	}
	return false;
}
