#pragma once
// The game, player, inventory and actor opcode families, which see a run
// through the same view as the other families (p_acsrun.h), and the operand
// helpers they share with them.

#include <cstdint>

#include "playsim/actor.h"

class AActor;
class DLevelScript;
class FBehavior;
class PClassActor;
struct FACSRunView;

// The game, player and inventory opcodes; false for any other number.
bool ACS_GameOpcode(FACSRunView &frame, int opcode);
// The actor opcodes; false for any other number.
bool ACS_ActorOpcode(FACSRunView &frame, int opcode);

// The operands of an array-printing opcode on a 4,096-entry stack: with a
// range, count (top) and start above the array number and its base offset.
// False, with all four dropped, for a count below 1 or a negative start.
bool PopPrintRange(const int32_t *stack, int &sp, bool withRange, int &arraynum, int &offset, int &count);

// Text of a string handle; null for a handle that names none.
const char *ACS_HandleText(int32_t handle);
// A code-stream string operand: a module string index, tagged with the
// module's library bits before the lookup.
int32_t ACS_DirectString(FBehavior *module, uint32_t index);
// The actor class a script names, or null: text that is no class, or a
// class that is no actor class. Without create, an unknown name is not
// added to the name table.
PClassActor *ACS_ActorClass(const char *text, bool create);

// Every actor of the ID, in its hash chain's order; the next one is taken
// before the visit, which may move or remove the current one.
template<class Visit>
void ACS_ForEachActorWithTID(int tid, Visit visit)
{
	for (AActor *actor = AActor::TIDHash[tid & 127], *next; actor != nullptr; actor = next)
	{
		next = actor->tidnext;
		if (actor->tid == tid)
			visit(actor);
	}
}

// A fixed-point script value (16 fraction bits) as a double.
inline double ACS_FixedToDouble(int32_t value)
{
	return value * (1. / 65536);
}
