#pragma once
// The script operations of inventory items as tests give them: the item
// class declares each in a slot of its own, as the engine's script
// definitions would, and a test class fills the slot with a native function
// standing in for its script.

#include <iterator>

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

// Gives the class the test's function for the operation. An earlier case (a
// game's own scripts, for one) may have left another function in the slot,
// and the class outlives that case. Functions live in the class data, which
// goes with the classes, so one is made only where the slot lacks this call.
inline void SetItemVirtual(PClass *cls, const char *name, VMNativeCall call)
{
	const unsigned slot = ItemVirtualSlot(name);
	while (cls->VirtualTable.Size() <= slot)
		cls->VirtualTable.Push(nullptr);
	VMFunction *current = cls->VirtualTable[slot];
	auto *native = current != nullptr && (current->VarFlags & VFLAG_Native) ? static_cast<VMNativeFunction *>(current) : nullptr;
	if (native == nullptr || native->NativeCall != call)
		cls->VirtualTable[slot] = new VMNativeFunction(call, FName(name));
}
