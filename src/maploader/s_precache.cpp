// Loading the sounds a new level uses, and unloading the others.

#include "maploader/s_precache.h"

#include "gameflow/g_level.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "sound/i_sound.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "sound/s_soundcore.h"
#include "video/gi.h"

namespace
{

FVirtualSlot PrecacheSoundsSlot = {"MarkPrecacheSounds"};

void PrecacheMark(FSoundID sound)
{
	unsigned id = unsigned(sound.GetIndex());
	if (id < S_sfx.Size())
		S_sfx[id].MarkUsed();
}

} // namespace

void S_PrecacheLevel()
{
	if (GSnd == nullptr)
		return;
	for (sfxinfo_t &sfx : S_sfx)
		sfx.IsUsed = false;

	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (DThinker *thinker = it.Next())
	{
		AActor *actor = static_cast<AActor *>(thinker);
		if (VMFunction *func = FindScriptOverride(actor, RUNTIME_CLASS(AActor), PrecacheSoundsSlot))
			CallOverride(func, actor);
		else
			actor->MarkPrecacheSounds();
	}
	for (FSoundID sound : gameinfo.PrecacheSounds)
		PrecacheMark(sound);
	if (level.info != nullptr)
	{
		for (FSoundID sound : level.info->PrecacheSounds)
			PrecacheMark(sound);
	}
	// A sound that plays on stays, whether or not the level names it.
	for (FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
		PrecacheMark(chan->SoundID);

	for (unsigned i = 1; i < S_sfx.Size(); i++)
	{
		if (S_sfx[i].IsUsed)
			S_CacheSound(&S_sfx[i]);
	}
	// An entry with a link shares another's sample, or has none.
	for (unsigned i = 1; i < S_sfx.Size(); i++)
	{
		if (!S_sfx[i].IsUsed && S_sfx[i].Link == sfxinfo_t::NO_LINK)
			S_UnloadSound(&S_sfx[i]);
	}
}
