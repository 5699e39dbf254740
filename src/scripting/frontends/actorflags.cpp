// Setting and testing actor flags by entry and by name, and the flags kept
// only for compatibility.

#include "scripting/frontends/actorflags.h"

#include <cstring>
#include <strings.h>

#include "actors/info.h"
#include "console/c_console.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "objects/symbols.h"
#include "objects/varflags.h"
#include "player/a_pickups.h"
#include "playsim/actor.h"
#include "scripting/frontends/propertynames.h"
#include "scripting/vm/thingdef.h"

namespace
{

// The bounce styles of the three compatibility codes: the bits that a style
// sets, inside the mask that every style owns.
constexpr unsigned BOUNCE_StyleMask = 0x10EF;
// These are the style values that BounceStyle hands out for the three bounce codes.
constexpr unsigned BOUNCE_Valtrin = 0xC6, BOUNCE_Orsek = 0x8F, BOUNCE_Yelk = 0xAF;

enum
{
	DEPF_FIREDAMAGE = 1,
	DEPF_ICEDAMAGE = 2,
	DEPF_LOWGRAVITY = 3,
	DEPF_LONGMELEERANGE = 4,
	DEPF_SHORTMISSILERANGE = 5,
	DEPF_PICKUPFLASH = 6,
	DEPF_QUARTERGRAVITY = 7,
	DEPF_FIRERESIST = 8,
	DEPF_VALTRINBOUNCE = 9,
	DEPF_ORSEKBOUNCE = 10,
	DEPF_YELKBOUNCE = 11,
	DEPF_INTERHUBSTRIP = 12,
	DEPF_NOTRAIL = 13,
};

// Any code other than the first two gets the third style, so it is only meant for the three bounce
// codes.
unsigned BounceStyle(int index)
{
	switch (index)
	{
	case DEPF_VALTRINBOUNCE: return BOUNCE_Valtrin;
	case DEPF_ORSEKBOUNCE: return BOUNCE_Orsek;
	default: return BOUNCE_Yelk;
	}
}

// Only item classes carry the item codes; the name lookup finds them only
// for those, but the entry forms take any entry.
AInventory *AsItem(AActor *actor)
{
	return actor->IsKindOf(RUNTIME_CLASS(AInventory)) ? static_cast<AInventory *>(actor) : nullptr;
}
const AInventory *AsItem(const AActor *actor)
{
	return actor->IsKindOf(RUNTIME_CLASS(AInventory)) ? static_cast<const AInventory *>(actor) : nullptr;
}

PClassActor *PickupFlashClass()
{
	PClass *root = RUNTIME_CLASS(AActor);
	// A found class that does not inherit from the actor root stops the program with a fatal
	// error, so the cast below only ever sees actor classes.
	PClass *cls = root->FindClassTentative("PickupFlash");
	if (!cls->InheritsFrom(root))
		I_Error("%s does not inherit from %s\n", cls->TypeIdent.GetChars(), root->TypeIdent.GetChars());
	return static_cast<PClassActor *>(cls);
}

// The property's first field, written as a byte of the actor. A field name
// the compiler could not find leaves no field, and a meta field's offset is
// a place in the class's meta block, not in the actor: neither is written.
void SetNoTrail(AActor *defaults, PClassActor *info, bool set)
{
	PSymbol *sym = info->TypeSymbols.FindSymbol(FName(ScriptPropertySymbolName("powerspeed.notrail").GetChars()), true);
	if (sym == nullptr || !sym->IsKindOf(RUNTIME_CLASS(PProperty)))
		return;
	PProperty *prop = static_cast<PProperty *>(sym);
	if (prop->PropertyFields.Size() == 0)
		return;
	PField *field = prop->PropertyFields[0];
	if (field == nullptr || (field->FieldFlags & VFLAG_Meta))
		return;
	// Writes 0 or 1 into that single byte.
	reinterpret_cast<uint8_t *>(defaults)[field->FieldOffset] = set;
}

bool CountsAsMonster(const AActor *actor)
{
	// A friendly or dead monster adds nothing to the kill total even when it carries the count
	// flag.
	return (actor->flags & MF_COUNTKILL) && !(actor->flags & MF_FRIENDLY) && actor->health > 0;
}

// Adds (1) or removes (-1) the actor from the level's totals it counts in.
void CountActor(const AActor *actor, int delta)
{
	// ModActorFlag subtracts the actor before a change and adds it back after, so the totals
	// follow the new flags. For example, setting FRIENDLY on a living counted monster subtracts
	// one and then adds nothing back, so total_monsters drops by one.
	if (CountsAsMonster(actor))
		level.total_monsters += delta;
	if (actor->flags & MF_COUNTITEM)
		level.total_items += delta;
	if (actor->flags5 & MF5_COUNTSECRET)
		level.total_secrets += delta;
}

FFlagDef *FindFlagByName(const PClass *cls, const char *flagname)
{
	// A name with a dot, such as "a.b", is split at the first dot into the qualifier "a" and the
	// flag "b"; a name without one is looked up alone.
	const char *dot = strchr(flagname, '.');
	if (dot == nullptr)
		return FindFlag(cls, flagname, nullptr);
	FString part1(flagname, dot - flagname);
	return FindFlag(cls, part1.GetChars(), dot + 1);
}

} // namespace

// The null entry ends the list, and MatchString stops there.
const char *statenames[] = {"Spawn", "See", "Melee", "Missile", "Pain", "Death", "XDeath", "Burn", "Ice", "Raise",
    "Crash", "Crush", "Wound", "Disintegrate", "Heal", nullptr};

int MatchString(const char *in, const char **strings)
{
	// Compares case-insensitively and returns the first match, or -1 when nothing matches.
	for (int i = 0; strings[i] != nullptr; i++)
	{
		if (strcasecmp(in, strings[i]) == 0)
			return i;
	}
	return -1;
}

void ModActorFlag(AActor *actor, FFlagDef *fd, bool set)
{
	// Compatibility entries have offset -1 and must go through HandleDeprecatedFlags instead.
	assert(fd->WordOffset >= 0);
	// Read and write exactly the word's width: the 8- and 16-bit words have
	// neighbours.
	uint8_t *word = reinterpret_cast<uint8_t *>(actor) + fd->WordOffset;
	switch (fd->WordSize)
	{
	case 4:
	{
		uint32_t v;
		memcpy(&v, word, 4);
		v = set ? (v | fd->Bit) : (v & ~fd->Bit);
		memcpy(word, &v, 4);
		break;
	}
	case 2:
	{
		uint16_t v;
		memcpy(&v, word, 2);
		v = uint16_t(set ? (v | fd->Bit) : (v & ~fd->Bit));
		memcpy(word, &v, 2);
		break;
	}
	case 1:
		*word = uint8_t(set ? (*word | fd->Bit) : (*word & ~fd->Bit));
		break;
	default:
		assert(false && "flag word of unknown width");
	}
}

bool CheckActorFlag(const AActor *actor, FFlagDef *fd)
{
	// A compatibility entry keeps its code in Bit rather than a mask.
	if (fd->WordOffset == -1)
		return CheckDeprecatedFlags(actor, static_cast<PClassActor *>(actor->GetClass()), fd->Bit);
	const uint8_t *word = reinterpret_cast<const uint8_t *>(actor) + fd->WordOffset;
	switch (fd->WordSize)
	{
	case 4:
	{
		uint32_t v;
		memcpy(&v, word, 4);
		return (v & fd->Bit) != 0;
	}
	case 2:
	{
		uint16_t v;
		memcpy(&v, word, 2);
		return (v & fd->Bit) != 0;
	}
	case 1:
		return (*word & fd->Bit) != 0;
	}
	assert(false && "flag word of unknown width");
	return false;
}

// Maps each compatibility code onto the real field it stands for. Clearing writes back the values
// given here: no damage type, gravity 1, zero ranges, fire factor 1, and no style bits.
void HandleDeprecatedFlags(AActor *defaults, PClassActor *info, bool set, int index)
{
	switch (index)
	{
	case DEPF_FIREDAMAGE:
		defaults->DamageType = set ? FName(NAME_Fire) : FName(NAME_None);
		break;
	case DEPF_ICEDAMAGE:
		defaults->DamageType = set ? FName(NAME_Ice) : FName(NAME_None);
		break;
	case DEPF_LOWGRAVITY:
		defaults->Gravity = set ? 1. / 8 : 1.;
		break;
	case DEPF_LONGMELEERANGE:
		defaults->meleethreshold = set ? 196 : 0;
		break;
	case DEPF_SHORTMISSILERANGE:
		defaults->maxtargetrange = set ? 896 : 0;
		break;
	case DEPF_QUARTERGRAVITY:
		defaults->Gravity = set ? 1. / 4 : 1.;
		break;
	case DEPF_FIRERESIST:
		info->SetDamageFactor(NAME_Fire, set ? 0.5 : 1.);
		break;
	case DEPF_VALTRINBOUNCE:
	case DEPF_ORSEKBOUNCE:
	case DEPF_YELKBOUNCE:
		// The whole style mask is cleared first, so switching from one of the three styles to
		// another leaves none of the old style's bits behind.
		defaults->bounceflags &= uint16_t(~BOUNCE_StyleMask);
		if (set)
			defaults->bounceflags |= uint16_t(BounceStyle(index));
		break;
	case DEPF_PICKUPFLASH:
		// An actor that is not an item is left unchanged.
		if (AInventory *item = AsItem(defaults))
			item->PickupFlash = set ? PickupFlashClass() : nullptr;
		break;
	case DEPF_INTERHUBSTRIP:
		if (AInventory *item = AsItem(defaults))
			item->InterHubAmount = set ? 0 : 1;
		break;
	case DEPF_NOTRAIL:
		SetNoTrail(defaults, info, set);
		break;
	default:
		break; // code 0 and unknown codes change nothing
	}
}

bool CheckDeprecatedFlags(const AActor *actor, PClassActor *info, int index)
{
	switch (index)
	{
	case DEPF_FIREDAMAGE:
		return actor->DamageType == NAME_Fire;
	case DEPF_ICEDAMAGE:
		return actor->DamageType == NAME_Ice;
	case DEPF_LOWGRAVITY:
		// An exact comparison with the value the setter writes, so gravity set to anything else
		// tests false.
		return actor->Gravity == 1. / 8;
	case DEPF_QUARTERGRAVITY:
		return actor->Gravity == 1. / 4;
	case DEPF_LONGMELEERANGE:
		return actor->meleethreshold == 196;
	case DEPF_SHORTMISSILERANGE:
		return actor->maxtargetrange == 896;
	case DEPF_FIRERESIST:
	{
		// A class with no damage factor table cannot have the fire factor of 0.5.
		if (info->DamageFactors == nullptr)
			return false;
		const double *factor = info->DamageFactors->CheckKey(NAME_Fire);
		return factor != nullptr && *factor == 0.5;
	}
	case DEPF_VALTRINBOUNCE:
	case DEPF_ORSEKBOUNCE:
	case DEPF_YELKBOUNCE:
		// The whole style must match inside the mask; sharing a few of its bits is not enough.
		return (actor->bounceflags & BOUNCE_StyleMask) == BounceStyle(index);
	case DEPF_PICKUPFLASH:
	{
		const AInventory *item = AsItem(actor);
		return item != nullptr && item->PickupFlash != nullptr && item->PickupFlash == PClass::FindClass("PickupFlash");
	}
	case DEPF_INTERHUBSTRIP:
	{
		const AInventory *item = AsItem(actor);
		return item != nullptr && item->InterHubAmount == 0;
	}
	default:
		return false; // NOTRAIL, code 0 and unknown codes test false
	}
}

bool ModActorFlag(AActor *actor, const FString &flagname, bool set, bool printerror)
{
	if (actor == nullptr)
		return false;
	PClassActor *cls = static_cast<PClassActor *>(actor->GetClass());
	FFlagDef *fd = FindFlagByName(cls, flagname.GetChars());
	if (fd == nullptr)
	{
		if (printerror)
			DPrintf(1, "ACS/DECORATE: '%s' is not a flag in '%s'\n", flagname.GetChars(), cls->TypeIdent.GetChars());
		return false;
	}
	// Taken out of the level totals before the change and added back afterwards with the new
	// flags.
	CountActor(actor, -1);
	if (fd->WordOffset == -1)
	{
		HandleDeprecatedFlags(actor, cls, set, fd->Bit);
	}
	else if (fd->WordOffset == FoundationImports.ActorFlag.Words[FW_flags].Offset && (fd->Bit & (MF_NOSECTOR | MF_NOBLOCKMAP)))
	{
		// These two bits govern how the actor is linked into the world, so unlinking runs under
		// the old setting and relinking under the new one.
		FLinkContext ctx;
		actor->UnlinkFromWorld(&ctx);
		ModActorFlag(actor, fd, set);
		actor->LinkToWorld(&ctx);
	}
	else
	{
		ModActorFlag(actor, fd, set);
	}
	CountActor(actor, 1);
	return true;
}

bool CheckActorFlag(AActor *actor, const char *flagname, bool printerror)
{
	if (actor == nullptr)
		return false;
	PClass *cls = actor->GetClass();
	FFlagDef *fd = FindFlagByName(cls, flagname);
	// The cast to const selects the entry overload rather than this name overload.
	if (fd != nullptr)
		return CheckActorFlag(static_cast<const AActor *>(actor), fd);
	// An unknown name is printed here with Printf, while the setter prints it only at debug level
	// 1.
	if (printerror)
		Printf("Unknown flag '%s' in '%s'\n", flagname, cls->TypeIdent.GetChars());
	return false;
}
