// Playing and stopping an actor's sounds.

#include "actors/actions/actionargs.h"
#include "core/name.h"

namespace
{

constexpr int CHAN_LOOP = 0x100;
// Only with this bit does a one-shot sound refuse to start over itself.
constexpr int CHAN_NOSTOP = 0x1000;

// "Auto", "Weapon", ... "SoundSlot7" are channels 0 to 7 by their order in
// the name table; any other name is channel 0.
int ChannelOfName(FName slot)
{
	const int index = slot.GetIndex() - NAME_Auto;
	return index >= 0 && index <= NAME_SoundSlot7 - NAME_Auto ? index : 0;
}

// Whether a looping sound (or a one-shot one asked not to stop itself)
// already plays, so that starting it again would restart it.
bool AlreadyPlaying(AActor *self, int channel, FSoundID sound)
{
	return S_IsActorPlayingSomething(self, channel & 7, sound);
}

} // namespace

// A_PlaySound(sound whattoplay, int slot, double volume, bool looping, double attenuation, bool local)
int AActor_A_PlaySound(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const FSoundID sound = args.Sound(0);
	int channel = args.Int(1);
	if (args.Bool(3))
	{
		if (AlreadyPlaying(self, channel, sound))
			return 0;
		channel |= CHAN_LOOP;
	}
	else if ((channel & CHAN_NOSTOP) && AlreadyPlaying(self, channel, sound))
	{
		return 0;
	}
	S_PlaySound(self, channel, sound, float(args.Float(2)), float(args.Float(4)), args.Bool(5));
	return 0;
}

// A_PlaySoundEx(sound whattoplay, name slot, bool looping, int attenuation)
int AActor_A_PlaySoundEx(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const FSoundID sound = args.Sound(0);
	int channel = ChannelOfName(args.Name(1));
	const int code = args.Int(3);
	const float attenuation = code == -1 ? 3.f : (code == 1 || code == 2) ? 0.f : 1.f;
	if (args.Bool(2))
	{
		if (AlreadyPlaying(self, channel, sound))
			return 0;
		channel |= CHAN_LOOP;
	}
	S_Sound(self, channel, sound, 1.f, attenuation);
	return 0;
}

// A_StopSound(int slot)
int AActor_A_StopSound(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	S_StopSound(ActionSelf(params), METHOD_ARGS.Int(0));
	return 0;
}

// A_StopSoundEx(name slot)
int AActor_A_StopSoundEx(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	const int channel = ChannelOfName(METHOD_ARGS.Name(0));
	// "Auto" names no channel of its own: nothing to stop.
	if (channel != 0)
		S_StopSound(ActionSelf(params), channel);
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_PlaySound);
REGISTER_ACTION_NATIVE(AActor, A_PlaySoundEx);
REGISTER_ACTION_NATIVE(AActor, A_StopSound);
REGISTER_ACTION_NATIVE(AActor, A_StopSoundEx);
