// The one path from the play simulation into a state's action function, and
// the item state chains that run a custom item's states at once.

#include "actors/actionparams.h"
#include "actors/info.h"
#include "actors/states.h"
#include "console/c_console.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "playsim/actor.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"

FRandom FState::pr_statetics("StateTics");

namespace
{

// The owning class's name and the state's index in its array, for messages.
struct FStateWhere
{
	const char *ClassName;
	int Index;
};

FStateWhere WhereIs(const FState *state)
{
	PClassActor *owner = FState::StaticFindStateOwner(state);
	if (owner == nullptr)
		return {"None", 0};
	return {owner->TypeIdent.GetChars(), int(state - owner->StateArray)};
}

const char *ClassNameOf(const DObject *obj)
{
	return obj != nullptr ? obj->GetClass()->TypeIdent.GetChars() : "None";
}

// The location prefix of an abort: only layer states have one.
const char *StateKindPrefix(const AActor *self, const AActor *stateowner, const FStateParamInfo *info)
{
	if (info == nullptr || info->StateKind != STATE_Psprite)
		return "";
	PClass *weapon = PClass::FindClass(FName("Weapon", true));
	if (weapon != nullptr && stateowner != nullptr && stateowner->IsKindOf(weapon))
		return stateowner != self ? "weapon " : "overlay ";
	return "overlay ";
}

bool ReturnsType(const VMFunction *func, unsigned index, std::initializer_list<const PType *> types)
{
	if (func->Proto == nullptr || func->Proto->RetTypes.Size() <= index)
		return false;
	for (const PType *type : types)
	{
		if (func->Proto->RetTypes[index] == type)
			return true;
	}
	return false;
}

} // namespace

bool FState::CallAction(AActor *self, AActor *stateowner, FStateParamInfo *info, FState **stateret)
{
	if (Action == nullptr)
		return false;

	ActionCycles -= VMClock();
	VMValue params[3] = {VMValue(static_cast<DObject *>(self)), VMValue(static_cast<DObject *>(stateowner)),
		VMValue(static_cast<void *>(info))};
	VMReturn ret;
	int numret = 0;
	if (stateret != nullptr)
	{
		*stateret = nullptr;
		if (ReturnsType(Action, 0, {TypeState}))
		{
			ret.PointerAt(reinterpret_cast<void **>(stateret));
			numret = 1;
		}
	}
	try
	{
		GlobalVMStack.Call(Action, params, Action->ImplicitArgs, numret > 0 ? &ret : nullptr, numret);
	}
	catch (CVMAbortException &err)
	{
		// The time spent counts even when the action failed, so that the
		// think page never shows a negative figure.
		ActionCycles += VMClock();
		err.MaybePrintMessage();
		FStateWhere where = WhereIs(this);
		CVMAbortException::AddTraceLine("Called from %sstate %s.%d in %s\n", StateKindPrefix(self, stateowner, info),
		    where.ClassName, where.Index, ClassNameOf(stateowner));
		throw;
	}
	catch (...)
	{
		ActionCycles += VMClock();
		throw;
	}
	ActionCycles += VMClock();
	return true;
}

VMFunction *FState::SetAction(const char *name)
{
	Action = FindVMFunction(RUNTIME_CLASS(AActor), name);
	return Action;
}

int FState::GetTics() const
{
	if (TicRange == 0)
		return Tics;
	return Tics + int(uint32_t(pr_statetics.GenRand32()) % (uint32_t(TicRange) + 1));
}

//===========================================================================
// Item state chains
//===========================================================================

namespace
{

void PrintNotFlagged(const FState *state)
{
	FStateWhere where = WhereIs(state);
	Printf("\034GState %s.%d not flagged for use in CustomInventory state chains.\n", where.ClassName, where.Index);
}

// The chain runs at most this many states.
constexpr int MaxChainStates = 10000;

} // namespace

bool AStateProvider::CallStateChain(AActor *actor, FState *state)
{
	if (state == nullptr)
		return false;
	if (!(state->UseFlags & SUF_ITEM))
	{
		PrintNotFlagged(state);
		return false;
	}

	// The item's current state is back as it was on every way out.
	struct FRestoreState
	{
		AStateProvider *Item;
		FState *Saved;
		~FRestoreState() { Item->curstate = Saved; }
	} restore = {this, curstate};

	FStateParamInfo stp = {state, STATE_StateChain, 1};
	bool result = false;
	for (int counter = 1;; counter++)
	{
		curstate = state;
		FState *nextstate = nullptr;

		if (state->Action != nullptr && state->Action->Unsafe)
		{
			FStateWhere where = WhereIs(state);
			Printf("\034GUnsafe state call in state %s.%d to %s which accesses user variables. The action function has "
			       "been removed from this state\n",
			    where.ClassName, where.Index, state->Action->PrintableName.GetChars());
			state->Action = nullptr;
		}
		if (state->Action != nullptr)
		{
			VMFunction *func = state->Action;
			stp.RunningState = state;
			VMValue params[3] = {VMValue(static_cast<DObject *>(actor)), VMValue(static_cast<DObject *>(this)),
				VMValue(static_cast<void *>(&stp))};
			// The return slots by the prototype: a jump and a success, a
			// jump alone (failed unless it jumps), a success alone, or none.
			int success = 1;
			VMReturn rets[2];
			int numret = 0;
			const unsigned numtypes = func->Proto != nullptr ? func->Proto->RetTypes.Size() : 0;
			const bool firstjumps = ReturnsType(func, 0, {TypeState});
			if (numtypes >= 2 && firstjumps && ReturnsType(func, 1, {TypeSInt32, TypeUInt32, TypeBool}))
			{
				rets[numret++].PointerAt(reinterpret_cast<void **>(&nextstate));
				rets[numret++].IntAt(&success);
			}
			else if (numtypes == 1 && firstjumps)
			{
				rets[numret++].PointerAt(reinterpret_cast<void **>(&nextstate));
				success = 0;
			}
			else if (ReturnsType(func, 0, {TypeSInt32, TypeUInt32, TypeBool}))
			{
				rets[numret++].IntAt(&success);
			}
			try
			{
				GlobalVMStack.Call(func, params, func->ImplicitArgs, numret > 0 ? rets : nullptr, numret);
			}
			catch (CVMAbortException &err)
			{
				err.MaybePrintMessage();
				FStateWhere where = WhereIs(state);
				CVMAbortException::AddTraceLine("Called from state %s.%d in inventory state chain in %s\n",
				    where.ClassName, where.Index, ClassNameOf(this));
				throw;
			}
			// A jump counts neither way.
			if (nextstate == nullptr)
				result |= success != 0;
		}

		if (counter == MaxChainStates)
			break;
		if (nextstate == nullptr)
		{
			nextstate = state->NextState;
			if (nextstate == state)
			{
				result = false;
				break;
			}
			if (nextstate == nullptr)
				break;
		}
		if (!(nextstate->UseFlags & SUF_ITEM))
		{
			PrintNotFlagged(nextstate);
			return false;
		}
		state = nextstate;
	}
	return result;
}

namespace
{

// CallStateChain(Actor actor, State state) of CustomInventory: self is the
// item. Without an actor nothing runs.
int ACustomInventory_CallStateChain(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	auto *self = VMReadObject<AStateProvider>(params, defaults, numparams, 0);
	auto *actor = VMReadObject<AActor>(params, defaults, numparams, 1);
	auto *state = static_cast<FState *>(VMReadPointer(params, defaults, numparams, 2));
	bool result = self != nullptr && actor != nullptr && self->CallStateChain(actor, state);
	return ActionReturnBool(rets, numrets, result);
}

VMNativeFunction *ACustomInventory_CallStateChain_VMPtr;
const AFuncDesc ACustomInventory_CallStateChain_Desc = {"ACustomInventory", "CallStateChain",
    ACustomInventory_CallStateChain, &ACustomInventory_CallStateChain_VMPtr};

} // namespace

AREG_RECORD(ACustomInventory_CallStateChain_Desc);
