#pragma once
// The script operations of inventory items as tests give them: the item
// class declares each in a slot of its own, as the engine's script
// definitions would, and a test class fills the slot with a native function
// standing in for its script.

#include <algorithm>
#include <iterator>
#include <vector>

#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "player/a_pickups.h"
#include "playsim/actor_virtual.h"
#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmvirtual.h"

// The slot of the operation, declared on the item class on first use. Call
// it for every operation before the engine first looks one up: the engine
// looks each slot up once per program.
inline unsigned ItemVirtualSlot(const char *name)
{
	static const char *const names[] = {"DetachFromOwner", "CreateTossable", "AbsorbDamage", "ModifyDamage",
	    "AlterWeaponSprite", "Use", "DepleteOrDestroy", "GetBlend", "GetSpeedFactor", "GetNoTeleportFreeze"};
	// Far above any slot the native actor classes use.
	constexpr unsigned firstslot = 200;
	unsigned slot = firstslot;
	for (const char *known : names)
	{
		if (FName(known) == FName(name))
			break;
		slot++;
	}
	PClass *inventory = RUNTIME_CLASS(AInventory);
	// Script definitions that declare it already chose the slot.
	const int declared = GetVirtualIndex(inventory, name);
	if (declared >= 0)
		return unsigned(declared);
	if (inventory->TypeSymbols.FindSymbol(FName(name), false) == nullptr)
	{
		auto *impl = new VMNativeFunction(
		    [](VMValue *, TArray<VMValue> &, int, VMReturn *, int) { return 0; }, FName(name));
		impl->VirtualIndex = slot;
		auto *symbol = new PFunction(inventory, FName(name));
		TArray<uint32_t> flags;
		TArray<FName> argnames;
		symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
		inventory->TypeSymbols.AddSymbol(symbol);
		// A lookup before this declaration cached the slot as missing.
		ForgetVirtualSlots();
	}
	return slot;
}

inline void DeclareItemVirtuals()
{
	for (const char *name : {"DetachFromOwner", "CreateTossable", "AbsorbDamage", "ModifyDamage", "AlterWeaponSprite",
	         "Use", "DepleteOrDestroy", "GetBlend", "GetSpeedFactor", "GetNoTeleportFreeze"})
		ItemVirtualSlot(name);
}

// Gives the class the test's function for the operation. The slot is set
// every time: an earlier case (a game's own scripts, for one) may have left
// its function there, and the class outlives that case.
inline void SetItemVirtual(PClass *cls, const char *name, VMNativeCall call)
{
	const unsigned slot = ItemVirtualSlot(name);
	while (cls->VirtualTable.Size() <= slot)
		cls->VirtualTable.Push(nullptr);
	// One function object per operation and call, made once: classes live
	// for the whole program, and so do the functions their slots hold.
	struct Made
	{
		VMNativeCall call;
		FName name;
		VMNativeFunction *fn;
	};
	static std::vector<Made> made;
	auto found = std::find_if(made.begin(), made.end(),
	    [&](const Made &m) { return m.call == call && m.name == FName(name); });
	if (found == made.end())
		found = made.insert(made.end(), {call, FName(name), new VMNativeFunction(call, FName(name))});
	cls->VirtualTable[slot] = found->fn;
}
