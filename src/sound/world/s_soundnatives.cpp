// The sound starts that scripts reach directly.

#include "scripting/vm/vm.h"
#include "sound/s_sound.h"

namespace
{

// Object.S_Sound(sound, channel, volume, attenuation): unpositioned. The
// volume and attenuation a call omits come from the declaration's defaults.
int DObject_S_Sound(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	const FSoundID sound(VMReadInt(params, defaults, numparams, 0));
	const int channel = VMReadInt(params, defaults, numparams, 1);
	const double volume = VMReadFloat(params, defaults, numparams, 2);
	const double attenuation = VMReadFloat(params, defaults, numparams, 3);
	S_Sound(channel, sound, float(volume), float(attenuation));
	return 0;
}

VMNativeFunction *DObject_S_Sound_VMPtr;
const AFuncDesc DObject_S_Sound_Desc = {"DObject", "S_Sound", DObject_S_Sound, &DObject_S_Sound_VMPtr};

} // namespace

AREG_RECORD(DObject_S_Sound_Desc);
