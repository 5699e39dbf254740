#pragma once
// The animations of a pawn class as tests give them: the pawn class
// declares each in a slot of its own, as the engine's script definitions
// would, and a test class fills the slot with a native function that
// records the call in StandInLog as "APlayerPawn::<name>" with the pawn.

#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "player/d_player.h"
#include "playsim/actor_virtual.h"
#include "core/standinlog.h"
#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmvirtual.h"

// The slot of the animation, declared on the pawn class on first use.
// Declare every one before the engine first looks one up: the engine looks
// each slot up once per start of the actor classes.
inline unsigned PawnVirtualSlot(const char *name)
{
	static const char *const names[] = {"PlayIdle", "PlayRunning", "PlayAttacking", "PlayAttacking2",
	    "MorphPlayerThink"};
	// Far above any slot the native actor classes and the item tests use.
	constexpr unsigned firstslot = 220;
	unsigned slot = firstslot;
	for (const char *known : names)
	{
		if (FName(known) == FName(name))
			break;
		slot++;
	}
	PClass *pawn = RUNTIME_CLASS(APlayerPawn);
	const int declared = GetVirtualIndex(pawn, name);
	if (declared >= 0)
		return unsigned(declared);
	if (pawn->TypeSymbols.FindSymbol(FName(name), false) == nullptr)
	{
		auto *impl = new VMNativeFunction(
		    [](VMValue *, TArray<VMValue> &, int, VMReturn *, int) { return 0; }, FName(name));
		impl->VirtualIndex = slot;
		auto *symbol = new PFunction(pawn, FName(name));
		TArray<uint32_t> flags;
		TArray<FName> argnames;
		symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
		pawn->TypeSymbols.AddSymbol(symbol);
		// A lookup before this declaration cached the slot as missing.
		ForgetVirtualSlots();
	}
	return slot;
}

template<const char *Name>
int PawnVirtualRecorder(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	StandInLog.Record(Name, static_cast<AActor *>(static_cast<DObject *>(params[0].a)));
	return 0;
}

inline constexpr char PawnPlayIdleCall[] = "APlayerPawn::PlayIdle";
inline constexpr char PawnPlayRunningCall[] = "APlayerPawn::PlayRunning";
inline constexpr char PawnPlayAttackingCall[] = "APlayerPawn::PlayAttacking";
inline constexpr char PawnPlayAttacking2Call[] = "APlayerPawn::PlayAttacking2";
inline constexpr char PawnMorphPlayerThinkCall[] = "APlayerPawn::MorphPlayerThink";

// Gives the class recording functions for all five animations.
inline void SetRecordingPawnVirtuals(PClass *cls)
{
	struct Entry
	{
		const char *name;
		VMNativeCall call;
	} const entries[] = {
	    {"PlayIdle", PawnVirtualRecorder<PawnPlayIdleCall>},
	    {"PlayRunning", PawnVirtualRecorder<PawnPlayRunningCall>},
	    {"PlayAttacking", PawnVirtualRecorder<PawnPlayAttackingCall>},
	    {"PlayAttacking2", PawnVirtualRecorder<PawnPlayAttacking2Call>},
	    {"MorphPlayerThink", PawnVirtualRecorder<PawnMorphPlayerThinkCall>},
	};
	for (const Entry &entry : entries)
		PawnVirtualSlot(entry.name);
	for (const Entry &entry : entries)
	{
		const unsigned slot = PawnVirtualSlot(entry.name);
		while (cls->VirtualTable.Size() <= slot)
			cls->VirtualTable.Push(nullptr);
		cls->VirtualTable[slot] = new VMNativeFunction(entry.call, FName(entry.name));
	}
}
