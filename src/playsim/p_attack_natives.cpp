// The script natives of hitscans, blood decals and the ring search.

#include "actors/actions/a_attacks.h"
#include "actors/info.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "scripting/vm/vm.h"

namespace
{

// LineAttack(angle, distance, pitch, damage, damage type, puff class, flags,
// victim): the puff and the damage dealt.
int AActor_LineAttack(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Arguments are read by position, with self at 0 and the victim pointer at 8. These indices
	// must match the script declaration's parameter order.
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	const DAngle angle(VMReadFloat(params, defaults, numparams, 1));
	const double distance = VMReadFloat(params, defaults, numparams, 2);
	const DAngle pitch(VMReadFloat(params, defaults, numparams, 3));
	const int damage = VMReadInt(params, defaults, numparams, 4);
	const FName damageType(ENamedName(VMReadInt(params, defaults, numparams, 5)));
	auto *puffType = static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, 6));
	const int flags = VMReadInt(params, defaults, numparams, 7);
	auto *victim = static_cast<FTranslatedLineTarget *>(VMReadPointer(params, defaults, numparams, 8));

	// A null puff class falls back to the class named BulletPuff.
	if (puffType == nullptr)
		puffType = ActorClassNamed(NAME_BulletPuff);
	// acdmg starts at 0 and only changes if P_LineAttack writes the damage it dealt.
	int acdmg = 0;
	AActor *puff = P_LineAttack(self, angle, distance, pitch, damage, damageType, puffType, flags, victim, &acdmg);
	// Each result is set only when the caller left a slot for it. The returned count is capped at
	// 2, so a caller asking for three values still gets two.
	if (numrets > 0)
		rets[0].SetObject(puff);
	if (numrets > 1)
		rets[1].SetInt(acdmg);
	return numrets < 2 ? numrets : 2;
}

// TraceBleed(damage, missile): away from the missile, or in a random
// direction without one.
int AActor_TraceBleed(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	const int damage = VMReadInt(params, defaults, numparams, 1);
	auto *missile = VMReadObject<AActor>(params, defaults, numparams, 2);
	// A null missile selects the random-direction overload rather than passing null on.
	if (missile != nullptr)
		P_TraceBleed(damage, self, missile);
	else
		P_TraceBleed(damage, self);
	return 0;
}

// TraceBleedAngle sprays decals from the actor's centre along the given angle and pitch. It
// returns no values.
int AActor_TraceBleedAngle(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	const int damage = VMReadInt(params, defaults, numparams, 1);
	const DAngle angle(VMReadFloat(params, defaults, numparams, 2));
	const DAngle pitch(VMReadFloat(params, defaults, numparams, 3));
	P_TraceBleed(damage, self, angle, pitch);
	return 0;
}

// The distance argument counts blockmap cells, not map units. The two flag arguments arrive as
// ints, so any nonzero value means true.
int AActor_RoughMonsterSearch(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	const int distance = VMReadInt(params, defaults, numparams, 1);
	const bool onlyseekable = VMReadInt(params, defaults, numparams, 2) != 0;
	const bool frontonly = VMReadInt(params, defaults, numparams, 3) != 0;
	AActor *found = P_RoughMonsterSearch(self, distance, onlyseekable, frontonly);
	// With no return slot, the search still runs, but its result is dropped.
	if (numrets < 1)
		return 0;
	rets[0].SetObject(found);
	return 1;
}

int FTranslatedLineTarget_TraceBleed(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *self = static_cast<FTranslatedLineTarget *>(VMReadPointer(params, defaults, numparams, 0));
	const int damage = VMReadInt(params, defaults, numparams, 1);
	// The missile is read with VMReadObjectNotNull, unlike AActor_TraceBleed, so this form has no
	// random-direction fallback.
	auto *missile = VMReadObjectNotNull<AActor>(params, defaults, numparams, 2, "\"missile\"");
	P_TraceBleed(damage, self, missile);
	return 0;
}

// Each descriptor below holds the address of one of these pointers.
VMNativeFunction *AActor_LineAttack_VMPtr;
VMNativeFunction *AActor_TraceBleed_VMPtr;
VMNativeFunction *AActor_TraceBleedAngle_VMPtr;
VMNativeFunction *AActor_RoughMonsterSearch_VMPtr;
VMNativeFunction *FTranslatedLineTarget_TraceBleed_VMPtr;

// Each descriptor pairs a script class and method name with the native that serves it. The
// FTranslatedLineTarget entry uses the name "_FTranslatedLineTarget" as written.
const AFuncDesc AActor_LineAttack_Desc = {"AActor", "LineAttack", AActor_LineAttack, &AActor_LineAttack_VMPtr};
const AFuncDesc AActor_TraceBleed_Desc = {"AActor", "TraceBleed", AActor_TraceBleed, &AActor_TraceBleed_VMPtr};
const AFuncDesc AActor_TraceBleedAngle_Desc = {"AActor", "TraceBleedAngle", AActor_TraceBleedAngle,
    &AActor_TraceBleedAngle_VMPtr};
const AFuncDesc AActor_RoughMonsterSearch_Desc = {"AActor", "RoughMonsterSearch", AActor_RoughMonsterSearch,
    &AActor_RoughMonsterSearch_VMPtr};
const AFuncDesc FTranslatedLineTarget_TraceBleed_Desc = {"_FTranslatedLineTarget", "TraceBleed",
    FTranslatedLineTarget_TraceBleed, &FTranslatedLineTarget_TraceBleed_VMPtr};

} // namespace

// These registrations sit outside the anonymous namespace but refer to the descriptors defined
// inside it.
AREG_RECORD(AActor_LineAttack_Desc);
AREG_RECORD(AActor_TraceBleed_Desc);
AREG_RECORD(AActor_TraceBleedAngle_Desc);
AREG_RECORD(AActor_RoughMonsterSearch_Desc);
AREG_RECORD(FTranslatedLineTarget_TraceBleed_Desc);
