// Spawning the converted things of a map in order, and the user variables
// text maps give them.

#include "maploader/mapthing.h"

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "playsim/actor.h"
#include "playsim/p_spawnmapthing.h"
#include "quilletscript/qs_script.h"

CVAR(Bool, dumpspawnedthings, false, 0)

namespace
{

// Fields a map may not set: the engine's own, hidden ones and globals.
constexpr uint32_t NOT_A_USER_VARIABLE = VFLAG_Native | VFLAG_Private | VFLAG_Protected | VFLAG_Static;
static_assert(NOT_A_USER_VARIABLE == 0x2068);

// A plain scalar field that a script declared in the actor's class or one
// of its ancestors, or null.
PField *FindUserVariable(AActor *actor, FName name)
{
	PSymbol *symbol = actor->GetClass()->TypeSymbols.FindSymbol(name, true);
	auto *field = dyn_cast<PField>(symbol);
	if (field == nullptr || (field->FieldFlags & NOT_A_USER_VARIABLE) != 0 || field->FieldType == nullptr
	    || !field->FieldType->IsKindOf(RUNTIME_CLASS(PBasicType)))
		return nullptr;
	return field;
}

// The thing's list runs from first up to the entry named None.
void SetUserVariables(AActor *actor, unsigned first)
{
	for (unsigned i = first; i < MapThingsUserData.Size() && MapThingsUserData[i].Property != NAME_None; i++)
	{
		const FMapThingUserData &data = MapThingsUserData[i];
		PField *field = FindUserVariable(actor, data.Property);
		if (field == nullptr)
		{
			DPrintf(2, "%s is not a user variable in class %s\n", data.Property.GetChars(),
				actor->GetClass()->TypeIdent.GetChars());
			continue;
		}
		field->FieldType->SetValue(reinterpret_cast<uint8_t *>(actor) + field->FieldOffset, data.Value);
	}
}

} // namespace

AActor *SpawnMapThing(int index, FMapThing *mt, int position)
{
	AActor *spawned = P_SpawnMapThing(mt, position);
	if (dumpspawnedthings)
	{
		Printf("%5d: (%5f, %5f, %5f), yelkednum = %5d, flags = %04x, type = %s\n", index, mt->pos.X, mt->pos.Y,
			mt->pos.Z, mt->type, mt->flags,
			spawned != nullptr ? spawned->GetClass()->TypeIdent.GetChars() : "(none)");
	}
	T_AddSpawnedThing(spawned);
	return spawned;
}

void P_SpawnThings(int position)
{
	for (unsigned i = 0; i < MapThingsConverted.Size(); i++)
	{
		AActor *actor = SpawnMapThing(int(i), &MapThingsConverted[i], position);
		const unsigned *first = MapThingsUserDataIndex.CheckKey(i);
		if (actor != nullptr && first != nullptr)
			SetUserVariables(actor, *first);
	}
}
