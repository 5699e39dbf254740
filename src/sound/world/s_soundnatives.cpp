// The sound starts that scripts reach directly.

#include "scripting/vm/vm.h"
#include "sound/s_sound.h"

namespace
{

// Object.S_Sound(sound, channel, volume, attenuation): unpositioned. The
// volume and attenuation a call omits come from the declaration's defaults.
int DObject_S_Sound(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// The sound is started with no actor, sector, polyobject or point, so it plays unpositioned at
	// the listener, whatever object the script calls it from.
	const FSoundID sound(VMReadInt(params, defaults, numparams, 0));
	const int channel = VMReadInt(params, defaults, numparams, 1);
	const double volume = VMReadFloat(params, defaults, numparams, 2);
	const double attenuation = VMReadFloat(params, defaults, numparams, 3);
	S_Sound(channel, sound, float(volume), float(attenuation));
	return 0;
}

// The descriptor pairs the script-side class and method name with the native function and the
// address of its pointer variable.
VMNativeFunction *DObject_S_Sound_VMPtr;
const AFuncDesc DObject_S_Sound_Desc = {"DObject", "S_Sound", DObject_S_Sound, &DObject_S_Sound_VMPtr};

// Object.S_ChangeMusic(music_name, order, looping, force).
int DObject_S_ChangeMusic(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	const FString name = VMReadString(params, defaults, numparams, 0);
	const int order = VMReadInt(params, defaults, numparams, 1);
	const bool looping = VMReadInt(params, defaults, numparams, 2) != 0;
	const bool force = VMReadInt(params, defaults, numparams, 3) != 0;
	const bool served = S_ChangeMusic(name.GetChars(), order, looping, force);
	// A result is written only when the caller asked for one: returning 1 tells the VM one value
	// was set, and 0 that none was.
	if (numret > 0)
	{
		ret->SetInt(served);
		return 1;
	}
	return 0;
}

VMNativeFunction *DObject_S_ChangeMusic_VMPtr;
const AFuncDesc DObject_S_ChangeMusic_Desc = {"DObject", "S_ChangeMusic", DObject_S_ChangeMusic,
	&DObject_S_ChangeMusic_VMPtr};

} // namespace

// Both descriptors are handed to the registration macro at file scope, outside the anonymous
// namespace that holds them.
AREG_RECORD(DObject_S_Sound_Desc);
AREG_RECORD(DObject_S_ChangeMusic_Desc);
