#pragma once
// The sector action class as tests give it where no engine archive is
// loaded: "SectorAction" under the actor class, declaring "TriggerAction",
// whose function records each call in StandInLog as
// "SectorAction.TriggerAction(watched sector, actor, kind)" and answers
// what SectorActionAnswers holds for the action's second argument (0 when
// absent). An action keeps the number of the sector it watches in its
// first argument.

#include <map>
#include <new>
#include <vector>

#include "maploader/r_defs.h"
#include "objects/symbols.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "core/standinlog.h"
#include "scripting/vm/vmfunction.h"
#include "support/fixed_class.h"

// Answers by the actions' second argument; a test sets and clears them.
inline std::map<int, bool> SectorActionAnswers;

inline int SectorActionRecordingCall(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	auto *action = static_cast<AActor *>(params[0].a);
	auto *actor = static_cast<AActor *>(params[1].a);
	StandInLog.Record("SectorAction.TriggerAction", action->args[0], actor, params[2].i);
	const auto answer = SectorActionAnswers.find(action->args[1]);
	if (numrets > 0 && rets != nullptr)
		rets[0].SetInt(answer != SectorActionAnswers.end() && answer->second);
	return numrets > 0 ? 1 : 0;
}

// The recording function, kept for the whole program: out of the list of
// functions that a test's scoped functions free when it ends, and out of
// the class data arena, which a restart of the class system frees.
inline VMFunction *SectorActionRecordingFunction()
{
	alignas(VMNativeFunction) static unsigned char storage[sizeof(VMNativeFunction)];
	static VMFunction *impl = [] {
		auto *func = ::new (static_cast<void *>(storage)) VMNativeFunction(SectorActionRecordingCall, FName("TriggerAction"));
		TArray<VMFunction *> &all = VMFunction::AllFunctions;
		for (unsigned i = all.Size(); i-- > 0;)
		{
			if (all[i] == func)
			{
				all.Delete(i);
				break;
			}
		}
		// Far above the slots of the native actor classes.
		func->VirtualIndex = 220;
		return func;
	}();
	return impl;
}

// The class, made once per program, or the one of that name a test's
// scripts left behind, whose "TriggerAction" becomes the recording one.
// The engine's lookups are started afresh when the slot changed, unless
// lookagain is false.
inline PClassActor *RecordingSectorActionClass(bool lookagain = true)
{
	PClassActor *cls = FixedClass("SectorAction", RUNTIME_CLASS(AActor));
	VMFunction *impl = SectorActionRecordingFunction();
	const unsigned slot = impl->VirtualIndex;
	auto *symbol = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName("TriggerAction"), false));
	bool changed = false;
	if (symbol == nullptr)
	{
		symbol = new PFunction(cls, FName("TriggerAction"));
		cls->TypeSymbols.AddSymbol(symbol);
	}
	if (symbol->VariantList.Size() == 0)
	{
		TArray<uint32_t> flags;
		TArray<FName> argnames;
		symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
		changed = true;
	}
	else if (symbol->VariantList[0].Impl != impl)
	{
		symbol->VariantList[0].Impl = impl;
		changed = true;
	}
	while (cls->VirtualTable.Size() <= slot)
		cls->VirtualTable.Push(nullptr);
	cls->VirtualTable[slot] = impl;
	if (changed && lookagain)
		ForgetVirtualSlots();
	return cls;
}

// A new recording action, unlinked from the world, put after the last
// action of the sector's chain (at its head when the chain is empty).
// answerkey picks its answer in SectorActionAnswers. made gets it, for the
// fixture to destroy.
inline AActor *AddRecordingSectorAction(sector_t *watched, std::vector<AActor *> &made, int answerkey = 0)
{
	auto *action = static_cast<AActor *>(RecordingSectorActionClass()->CreateNew());
	action->args[0] = watched->sectornum;
	action->args[1] = answerkey;
	made.push_back(action);
	AActor *last = watched->SecActTarget;
	if (last == nullptr)
	{
		watched->SecActTarget = action;
		return action;
	}
	while (last->tracer != nullptr)
		last = last->tracer;
	last->tracer = action;
	return action;
}
