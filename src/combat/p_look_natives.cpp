// The script natives of target search and waiting, and the fields scripts
// see of the look limits.

#include <cstddef>

#include "actors/info.h"
#include "actors/states.h"
#include "combat/p_enemy.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"
#include "scripting/vm/vm.h"

namespace
{

FState *LookSeeState(AActor *self, int label)
{
	return StateLabels.GetState(label, static_cast<PClassActor *>(self->GetClass()), false);
}

} // namespace

#define LOOKEXPARAMS_FIELD(name) DEFINE_FIELD_RECORD(ALookExParams, FLookExParams, name, name, 0)
LOOKEXPARAMS_FIELD(viewAngle);
LOOKEXPARAMS_FIELD(minSeeDist);
LOOKEXPARAMS_FIELD(maxSeeDist);
LOOKEXPARAMS_FIELD(maxHearDist);
LOOKEXPARAMS_FIELD(flags);
LOOKEXPARAMS_FIELD(seeState);

// bool LookForPlayers(bool allaround, LookExParams params = null)
ACTOR_NATIVE(LookForPlayers)
{
	return NativeReturn(rets, numrets, P_LookForPlayers(a.Self(), a.Bool(1), a.Pointer<FLookExParams>(2)));
}

// bool LookForEnemies(bool allaround, LookExParams params = null)
ACTOR_NATIVE(LookForEnemies)
{
	return NativeReturn(rets, numrets, P_LookForEnemies(a.Self(), a.Bool(1), a.Pointer<FLookExParams>(2)));
}

// bool LookForTID(bool allaround, LookExParams params = null)
ACTOR_NATIVE(LookForTID)
{
	return NativeReturn(rets, numrets, P_LookForTID(a.Self(), a.Bool(1), a.Pointer<FLookExParams>(2)));
}

// bool LookForMonsters()
ACTOR_NATIVE(LookForMonsters)
{
	return NativeReturn(rets, numrets, P_LookForMonsters(a.Self()));
}

// bool IsVisible(Actor other, bool allaround, LookExParams params = null)
ACTOR_NATIVE(IsVisible)
{
	return NativeReturn(rets, numrets, P_IsVisible(a.Self(), a.Object(1), a.Bool(2), a.Pointer<FLookExParams>(3)));
}

// void A_Look()
ACTOR_NATIVE(A_Look)
{
	A_Look(a.Self());
	return 0;
}

// void A_LookEx(int flags, double minseedist, double maxseedist,
// double maxheardist, double fov, StateLabel label): a view angle of 0
// is the half circle ahead.
ACTOR_NATIVE(A_LookEx)
{
	AActor *self = a.Self();
	const double fov = a.Float(5) != 0 ? a.Float(5) : 180.;
	A_LookEx(self, a.Int(1), a.Float(2), a.Float(3), a.Float(4), fov, LookSeeState(self, a.Int(6)));
	return 0;
}

// void A_Look2()
ACTOR_NATIVE(A_Look2)
{
	A_Look2(a.Self());
	return 0;
}

// void A_Wander(int flags = 0)
ACTOR_NATIVE(A_Wander)
{
	A_Wander(a.Self(), a.Int(1));
	return 0;
}

// void A_ClearLastHeard()
ACTOR_NATIVE(A_ClearLastHeard)
{
	a.Self()->LastHeard = nullptr;
	return 0;
}
