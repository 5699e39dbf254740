// The native properties that write script variables of the defaults
// (powerups and morphs), the blood types, the decal and the distance check.

#include <cstdint>
#include <strings.h>

#include "console/c_cvars.h"
#include "core/i_error.h"
#include "objects/types.h"
#include "playsim/actor.h"
#include "scripting/frontends/thingdef_properties.h"

namespace
{

// The class or an ancestor has the name.
bool HasAncestorNamed(const PClass *cls, const char *name)
{
	for (; cls != nullptr; cls = cls->Parent)
	{
		if (strcasecmp(cls->TypeIdent.GetChars(), name) == 0)
			return true;
	}
	return false;
}

void CheckPowerup(PClassActor *info, const char *property)
{
	if (!HasAncestorNamed(info, "Powerup") && !HasAncestorNamed(info, "PowerupGiver"))
		I_Error("\"%s\" requires an actor of type \"Powerup\"\n", property);
}

// A negative duration is in seconds. The multiply wraps in 32 bits, as it
// did where int was the register width, so that no value is undefined.
int DurationTics(int value)
{
	if (value >= 0)
		return value;
	return int32_t(uint32_t(0u - uint32_t(value)) * 35u);
}

} // namespace

DEFINE_CLASS_PROPERTY_PREFIX(powerup, duration, "I", Inventory)
{
	CheckPowerup(info, "powerup.duration");
	PROP_INT_PARM(i, 0);
	*static_cast<int *>(defaults->ScriptVar("EffectTics", TypeSInt32)) = DurationTics(i);
}

DEFINE_CLASS_PROPERTY_PREFIX(powerup, strength, "F", Inventory)
{
	CheckPowerup(info, "powerup.strength");
	PROP_DOUBLE_PARM(f, 0);
	*static_cast<double *>(defaults->ScriptVar("Strength", TypeFloat64)) = f;
}

DEFINE_CLASS_PROPERTY_PREFIX(powerup, mode, "S", Inventory)
{
	CheckPowerup(info, "powerup.mode");
	PROP_STRING_PARM(str, 0);
	*static_cast<FName *>(defaults->ScriptVar("Mode", TypeName)) = str;
}

DEFINE_CLASS_PROPERTY(duration, "I", MorphProjectile)
{
	PROP_INT_PARM(i, 0);
	*static_cast<int *>(defaults->ScriptVar("Duration", TypeSInt32)) = DurationTics(i);
}

DEFINE_CLASS_PROPERTY(morphstyle, "M", MorphProjectile)
{
	PROP_INT_PARM(i, 0);
	*static_cast<int *>(defaults->ScriptVar("MorphStyle", TypeSInt32)) = i;
}

DEFINE_CLASS_PROPERTY(morphstyle, "M", PowerMorph)
{
	PROP_INT_PARM(i, 0);
	*static_cast<int *>(defaults->ScriptVar("MorphStyle", TypeSInt32)) = i;
}

DEFINE_PROPERTY(bloodtype, "Sss", Actor)
{
	// A missing type repeats the one before it; the cells of missing
	// arguments are not there.
	FName blood = params[1].s;
	defaults->BloodType = blood;
	if (PROP_PARM_COUNT > 1)
		blood = params[2].s;
	defaults->BloodType2 = blood;
	if (PROP_PARM_COUNT > 2)
		blood = params[3].s;
	defaults->BloodType3 = blood;
}

DEFINE_PROPERTY(decal, "S", Actor)
{
	PROP_STRING_PARM(str, 0);
	// The decal library reads the slot back as an unsigned number and
	// replaces every value below the name count by the decal of that name.
	defaults->DecalGenerator = reinterpret_cast<FDecalBase *>(uintptr_t(unsigned(FName(str).GetIndex())));
}

DEFINE_PROPERTY(distancecheck, "S", Actor)
{
	PROP_STRING_PARM(cvar, 0);
	FBaseCVar *scratch;
	FBaseCVar *cv = FindCVar(cvar, &scratch);
	if (cv == nullptr)
		I_Error("CVar %s not defined", cvar);
	if (cv->GetRealType() != CVT_Int)
		I_Error("CVar %s must of type Int", cvar);
	info->DistanceCheck = static_cast<FIntCVar *>(cv);
}
