// The table of logical sounds.

#include "sound/s_sound.h"

#include <strings.h>

#include "core/superfasthash.h"
#include "playsim/standinlog.h"

TArray<sfxinfo_t> S_sfx;

void S_HashSounds()
{
	unsigned size = S_sfx.Size();
	for (sfxinfo_t &sfx : S_sfx)
		sfx.index = sfx.next = 0;
	// Entry 0 is no sound and never found by name; later entries of a
	// chain are found first, as a redefinition should be.
	for (unsigned i = 1; i < size; i++)
	{
		unsigned bucket = MakeKey(S_sfx[i].name.GetChars()) % size;
		S_sfx[i].next = S_sfx[bucket].index;
		S_sfx[bucket].index = i;
	}
}

int S_FindSound(const char *logicalname)
{
	if (logicalname == nullptr || S_sfx.Size() == 0)
		return 0;
	unsigned i = S_sfx[MakeKey(logicalname) % S_sfx.Size()].index;
	while (i != 0 && strcasecmp(S_sfx[i].name.GetChars(), logicalname) != 0)
		i = S_sfx[i].next;
	return int(i);
}

const char *FSoundID::GetChars() const
{
	if (ID <= 0 || unsigned(ID) >= S_sfx.Size())
		return nullptr;
	return S_sfx[ID].name.GetChars();
}

// Nothing plays yet, so nothing is left over to stop.
void S_Start()
{
	StandInLog.Record("S_Start");
}

void S_PrecacheLevel()
{
	StandInLog.Record("S_PrecacheLevel");
}

AActor *S_ListenerActor;

void S_UpdateSounds(AActor *listenactor)
{
	S_ListenerActor = listenactor;
}

int SoundPausedState = 1;

void S_SetSoundPaused(int state)
{
	SoundPausedState = state;
}

void S_PauseSound(bool sfxOnly, bool pausableOnly)
{
	StandInLog.Record("S_PauseSound", sfxOnly, pausableOnly);
}

void S_ResumeSound(bool pausableOnly)
{
	StandInLog.Record("S_ResumeSound", pausableOnly);
}

FRelinkSoundStandIn RelinkSoundStandIn;

void S_RelinkSound(AActor *from, AActor *to)
{
	RelinkSoundStandIn.Calls.Push({from, to});
	if (RelinkSoundStandIn.Observer != nullptr)
		RelinkSoundStandIn.Observer(from, to);
}
