// The native properties that write script variables of the defaults
// (powerups and morphs), the blood types, the decal and the distance check.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <strings.h>

#include "console/c_cvars.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "scripting/frontends/thingdef_properties.h"
#include "video/v_colormaps.h"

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

// Stores a class in a class-valued script variable of the defaults,
// whatever class the script restricts the variable to; a class outside that
// restriction is an error.
void SetClassVar(AActor *defaults, const char *var, PClass *cls)
{
	auto *field = dyn_cast<PField>(defaults->GetClass()->TypeSymbols.FindSymbol(FName(var), true));
	auto *type = field != nullptr ? dyn_cast<PClassPointer>(field->FieldType) : nullptr;
	// Without such a variable, the lookup reports the missing one.
	PType *wanted = type != nullptr ? static_cast<PType *>(type) : NewClassPointer(RUNTIME_CLASS(AActor));
	auto *slot = static_cast<PClass **>(defaults->ScriptVar(var, wanted));
	if (cls != nullptr && type != nullptr && type->RestrictedTo != nullptr && !cls->InheritsFrom(type->RestrictedTo))
		I_Error("%s does not inherit from %s\n", cls->TypeIdent.GetChars(), type->RestrictedTo->TypeIdent.GetChars());
	*slot = cls;
}

// A class property of the morph classes. A placeholder that DECORATE makes
// here is never saved: the class it stands for may never be defined.
void SetMorphClass(AActor *defaults, Baggage &bag, const char *var, const char *name, PClass *base)
{
	const bool known = name == nullptr || *name == 0 || PClass::FindClass(name) != nullptr;
	PClassActor *cls = FindClassTentative(name, base);
	if (cls != nullptr && !known && bag.IsDecorate)
		cls->ObjFlags |= ObjTransient;
	SetClassVar(defaults, var, cls);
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

DEFINE_CLASS_PROPERTY_PREFIX(powerup, color, "C_f", Inventory)
{
	static const char *const specialmaps[] = {"INVERSEMAP", "GOLDMAP", "REDMAP", "GREENMAP", "BLUEMAP"};
	constexpr uint32_t SPECIALCOLORMAP = 0xB60000;
	CheckPowerup(info, "powerup.color");
	auto *blend = static_cast<uint32_t *>(defaults->ScriptVar("BlendColor", TypeColor));
	if (params[1].i == 1)
	{
		PROP_STRING_PARM(text, 1);
		for (uint32_t i = 0; i < std::size(specialmaps); i++)
		{
			if (strcasecmp(text, specialmaps[i]) == 0)
			{
				*blend = SPECIALCOLORMAP + i;
				return;
			}
		}
		if (strcasecmp(text, "none") == 0 && HasAncestorNamed(info, "PowerupGiver"))
		{
			*blend = SPECIALCOLORMAP | 0xFFFF;
			return;
		}
	}
	int alpha = 0x55;
	if (PROP_PARM_COUNT > 2)
	{
		PROP_DOUBLE_PARM(fraction, 2);
		alpha = TruncToInt32(fraction * 255);
	}
	alpha = std::clamp(alpha, 0, 255);
	*blend = alpha == 0 ? 0 : ColorWithTopByte(ColorParam(bag, params, 0), alpha);
}

DEFINE_CLASS_PROPERTY_PREFIX(powerup, colormap, "FFFfff", Inventory)
{
	CheckPowerup(info, "powerup.colormap");
	float start[3] = {0, 0, 0};
	float end[3];
	const FPropParam *values = params + 1;
	if (PROP_PARM_COUNT == 6)
	{
		for (float &c : start)
			c = float((values++)->d);
	}
	else if (PROP_PARM_COUNT != 3)
	{
		I_Error("\"power.colormap\" must have either 3 or 6 parameters\n");
	}
	for (float &c : end)
		c = float((values++)->d);
	const int index = AddSpecialColormap(start[0], start[1], start[2], end[0], end[1], end[2]);
	*static_cast<uint32_t *>(defaults->ScriptVar("BlendColor", TypeColor)) = 0xB60000u + uint32_t(index);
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

// The class properties of the morph classes: a script variable of the class
// named after the property, of a class derived from base.
#define DEFINE_MORPH_CLASS_PROPERTY(name, cls, var, base) \
	DEFINE_CLASS_PROPERTY(name, "S", cls) \
	{ \
		PROP_STRING_PARM(str, 0); \
		SetMorphClass(defaults, bag, var, str, RUNTIME_CLASS(base)); \
	}
DEFINE_MORPH_CLASS_PROPERTY(playerclass, MorphProjectile, "PlayerClass", APlayerPawn)
DEFINE_MORPH_CLASS_PROPERTY(monsterclass, MorphProjectile, "MonsterClass", AActor)
DEFINE_MORPH_CLASS_PROPERTY(morphflash, MorphProjectile, "MorphFlash", AActor)
DEFINE_MORPH_CLASS_PROPERTY(unmorphflash, MorphProjectile, "UnMorphFlash", AActor)
DEFINE_MORPH_CLASS_PROPERTY(playerclass, PowerMorph, "PlayerClass", APlayerPawn)
DEFINE_MORPH_CLASS_PROPERTY(morphflash, PowerMorph, "MorphFlash", AActor)
DEFINE_MORPH_CLASS_PROPERTY(unmorphflash, PowerMorph, "UnMorphFlash", AActor)
#undef DEFINE_MORPH_CLASS_PROPERTY

DEFINE_CLASS_PROPERTY_PREFIX(powerup, type, "S", PowerupGiver)
{
	PROP_STRING_PARM(str, 0);
	PClass *powerup = PClass::FindClass("Powerup");
	PClass *cls = PClass::FindClass(str);
	if (powerup == nullptr || cls == nullptr || !cls->InheritsFrom(powerup))
	{
		// Without the base there is nothing a powerup could derive from.
		if (!bag.IsDecorate || powerup == nullptr)
			I_Error("Unknown powerup type %s", str);
		FString name = str;
		if (strncasecmp(str, "power", 5) != 0)
			name = FString("Power") + str;
		cls = FindClassTentative(name.GetChars(), powerup);
	}
	SetClassVar(defaults, "PowerupType", cls);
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
