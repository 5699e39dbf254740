// Decals and earthquakes that state code starts.

#include "actors/actions/actionargs.h"
#include "combat/p_effects.h"

// A_SprayDecal(string name)
int AActor_A_SprayDecal(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	SprayDecal(ActionSelf(params), VMReadString(params, defaults, numparams, 1).GetChars());
	return 0;
}

// A_Quake(int intensity, int duration, int damrad, int tremrad, sound sfx)
int AActor_A_Quake(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FActionArgs args = METHOD_ARGS;
	P_StartQuake(ActionSelf(params), 0, args.Int(0), args.Int(1), args.Int(2), args.Int(3), args.Sound(4));
	return 0;
}

// A_QuakeEx(int intensityX, int intensityY, int intensityZ, int duration, int damrad, int tremrad, sound sfx,
// int flags, double mulWaveX, double mulWaveY, double mulWaveZ, int falloff, int highpoint,
// double rollIntensity, double rollWave)
int AActor_A_QuakeEx(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FActionArgs args = METHOD_ARGS;
	P_StartQuakeXYZ(ActionSelf(params), 0, args.Int(0), args.Int(1), args.Int(2), args.Int(3), args.Int(4),
	    args.Int(5), args.Sound(6), args.Int(7), args.Float(8), args.Float(9), args.Float(10), args.Int(11),
	    args.Int(12), args.Float(13), args.Float(14));
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_SprayDecal);
REGISTER_ACTION_NATIVE(AActor, A_Quake);
REGISTER_ACTION_NATIVE(AActor, A_QuakeEx);
