// What scripts reach of the player classes: the natives of the struct
// PlayerClass and the display name of a pawn class.

#include "actors/actions/actionargs.h"
#include "actors/info.h"
#include "player/d_player.h"
#include "scripting/vm/vm.h"

namespace
{

// Binds the PlayerClass script struct to its C++ entry. Each native takes the entry pointer from
// the first parameter, reads the remaining arguments, forwards to the skin and colour set
// functions and turns the result into a VM return value. The registrations make the natives
// callable from scripts, and the field records expose the entry's members.
const FPlayerClass *PlayerClassSelf(VMValue *params)
{
	return static_cast<const FPlayerClass *>(params[0].a);
}

} // namespace

int _PlayerClass_CheckSkin(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, PlayerClassSelf(params)->CheckSkin(VMReadInt(params, defaults, numparams, 1)));
}

int _PlayerClass_EnumColorSets(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// A null output array is skipped; the native returns no value either way.
	auto *out = static_cast<TArray<int> *>(VMReadPointer(params, defaults, numparams, 1));
	if (out != nullptr)
		EnumColorSets(PlayerClassSelf(params)->Type, out);
	return 0;
}

int _PlayerClass_GetColorSetName(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const FName name = GetColorSetName(PlayerClassSelf(params)->Type, VMReadInt(params, defaults, numparams, 1));
	// The name reaches scripts as its index number.
	return ReturnInt(rets, numrets, int(name.GetIndex()));
}

int APlayerPawn_GetPrintableDisplayName(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	// Nothing is computed when no return slot is asked for.
	if (numrets < 1)
		return 0;
	auto *cls = static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, 0));
	rets[0].SetString(GetPrintableDisplayName(cls));
	return 1;
}

REGISTER_ACTION_NATIVE(_PlayerClass, CheckSkin);
REGISTER_ACTION_NATIVE(_PlayerClass, EnumColorSets);
REGISTER_ACTION_NATIVE(_PlayerClass, GetColorSetName);
REGISTER_ACTION_NATIVE(APlayerPawn, GetPrintableDisplayName);

// The entry's fields under their own names.
DEFINE_FIELD_RECORD(APlayerClass, FPlayerClass, Type, Type, 0);
DEFINE_FIELD_RECORD(APlayerClass, FPlayerClass, Flags, Flags, 0);
DEFINE_FIELD_RECORD(APlayerClass, FPlayerClass, Skins, Skins, 0);
