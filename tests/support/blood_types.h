#pragma once
// Blood classes for the actors of a class, given the way a script class
// gives them: an override of the virtual "GetBloodType" in the class's
// virtual table, answering the class for each kind (0 blood, 1 splatter,
// 2 axe splatter). The base declaration is made once per class system,
// before the first GetBloodType call looks its slot up.

#include <array>
#include <map>

#include "actors/info.h"
#include "objects/symbols.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmfunction.h"

namespace blood_types_detail
{

// Far above the slots of the declared operations, so that no other
// override shares it.
constexpr unsigned Slot = 400;

inline std::map<const PClass *, std::array<PClassActor *, 3>> &Table()
{
	static std::map<const PClass *, std::array<PClassActor *, 3>> table;
	return table;
}

inline int Override(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *rets, int numrets)
{
	auto *self = static_cast<AActor *>(params[0].a);
	const int kind = numparams > 1 ? params[1].i : 0;
	PClassActor *found = nullptr;
	auto it = Table().find(self->GetClass());
	if (it != Table().end() && kind >= 0 && kind < 3)
		found = it->second[size_t(kind)];
	if (numrets < 1)
		return 0;
	rets[0].SetPointer(found);
	return 1;
}

inline VMFunction *Declare()
{
	// The declaration and its function live in the class system, which a
	// test may take down: a class system without the declaration is a new
	// one, whose classes the table must not confuse with the old ones at
	// the same addresses.
	static VMFunction *impl = nullptr;
	PClass *actor = RUNTIME_CLASS(AActor);
	auto *declared = dyn_cast<PFunction>(actor->TypeSymbols.FindSymbol(FName("GetBloodType"), false));
	if (impl != nullptr && declared != nullptr && declared->VariantList.Size() > 0 &&
	    declared->VariantList[0].Impl == impl)
		return impl;
	Table().clear();
	// Kept for the life of the class system: out of the list of functions
	// that a test's scoped functions free when it ends.
	auto *func = new VMNativeFunction(Override, FName("GetBloodType"));
	TArray<VMFunction *> &all = VMFunction::AllFunctions;
	for (unsigned i = all.Size(); i-- > 0;)
	{
		if (all[i] == func)
		{
			all.Delete(i);
			break;
		}
	}
	func->VirtualIndex = Slot;
	auto *symbol = new PFunction(actor, FName("GetBloodType"));
	TArray<uint32_t> flags;
	TArray<FName> argnames;
	symbol->AddVariant(nullptr, flags, argnames, func, 0, 0);
	actor->TypeSymbols.AddSymbol(symbol);
	// A case that bled before this declaration cached the slot as missing:
	// every slot is looked up again.
	ForgetVirtualSlots();
	impl = func;
	return impl;
}

} // namespace blood_types_detail

// The base declaration, made before anything bleeds, since the slot is
// looked up only once per class system.
inline void DeclareBloodTypes()
{
	blood_types_detail::Declare();
}

// Actors of exactly cls bleed blood, splatter and axe as their blood
// classes (null for none).
inline void GiveBloodTypes(PClassActor *cls, PClassActor *blood, PClassActor *splatter = nullptr,
    PClassActor *axe = nullptr)
{
	using namespace blood_types_detail;
	VMFunction *impl = Declare();
	while (cls->VirtualTable.Size() <= Slot)
		cls->VirtualTable.Push(nullptr);
	cls->VirtualTable[Slot] = impl;
	Table()[cls] = {blood, splatter, axe};
}
