// Warping next to another actor, and teleporting to a special spot of the
// level.

#include <cstdint>

#include "actors/actions/actionargs.h"
#include "actors/actions/actionrandom.h"
#include "actors/actorptrselect.h"
#include "combat/a_specialspot.h"
#include "mapspecials/p_teleport.h"
#include "mapspecials/p_things.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "playsim/p_tidhash.h"

namespace
{

// A jump (null for none) and a bool; the bool is written only when the
// caller asks for both.
int ReturnStateBool(VMReturn *ret, int numret, FState *state, bool value)
{
	if (numret < 1)
		return 0;
	ret[0].SetPointer(state);
	if (numret < 2)
		return 1;
	ret[1].SetInt(value ? 1 : 0);
	return 2;
}

enum
{
	WARPF_USETID = 0x2000, // the selector is a thing ID
};

} // namespace

// A_Warp(int ptr_destination, double xofs, double yofs, double zofs,
// double angle, int flags, statelabel success_state, double heightoffset,
// double radiusoffset, double pitch)
int AActor_A_Warp(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	const int selector = args.Int(0);
	const int flags = args.Int(5);
	AActor *reference = (flags & WARPF_USETID) ? SingleActorFromTID(selector, self) : COPY_AAPTR(self, selector);
	if (reference == nullptr)
		return ReturnStateBool(ret, numret, nullptr, false);
	if (!P_Thing_Warp(self, reference, args.Float(1), args.Float(2), args.Float(3), DAngle(args.Float(4)), flags,
	        args.Float(7), args.Float(8), DAngle(args.Float(9))))
		return ReturnStateBool(ret, numret, nullptr, false);
	FState *success = ActionReadState(params, defaults, numparams, ActionArg(6));
	return ReturnStateBool(ret, numret, success, success == nullptr);
}

namespace
{

enum
{
	TF_TELEFRAG = 0x1,
	TF_RANDOMDECIDE = 0x2,   // the healthier, the less likely
	TF_FORCED = 0x4,         // placed there even when the spot is taken
	TF_KEEPVELOCITY = 0x8,
	TF_KEEPANGLE = 0x10,
	TF_USESPOTZ = 0x20,
	TF_NOSRCFOG = 0x40,
	TF_NODESTFOG = 0x80,
	TF_USEACTORFOG = 0x100,
	TF_NOJUMP = 0x200,
	TF_OVERRIDE = 0x400,     // even a NOTELEPORT actor
	TF_SENSITIVEZ = 0x800,   // only where the actor has room
};

// Chances (out of 256) of a teleport by eighths of the spawn health left:
// a hurt actor flees more often, one at full health never.
constexpr int TeleportChance[9] = {192, 120, 120, 120, 64, 64, 32, 16, 0};

bool DecidesToTeleport(AActor *mobj)
{
	const int spawnhealth = mobj->SpawnHealth();
	// In 64 bits: the most negative health divided by -1 does not overflow.
	const int64_t divisor = (spawnhealth >= -7 && spawnhealth <= 7) ? 1 : spawnhealth / 8;
	int64_t k = int64_t(mobj->health) / divisor;
	if (k < 0 || k > 8)
		k = 8;
	return pr_teleport() < TeleportChance[k];
}

PClassActor *SpotClass(PClassActor *given)
{
	if (given != nullptr)
		return given;
	return dyn_cast<PClassActor>(PClass::FindClass("BossSpot"));
}

bool HasRoom(AActor *mobj, AActor *spot, int flags)
{
	if (flags & TF_USESPOTZ)
		return spot->ceilingz >= spot->pos.Z + mobj->Height && spot->floorz <= spot->pos.Z;
	return spot->floorz + mobj->Height <= spot->ceilingz;
}

// Fog where the actor left and where it arrived: of the given class, or
// the actor's own with TF_USEACTORFOG.
void SpawnFogs(AActor *mobj, PClassActor *fogtype, const DVector3 &from, int flags)
{
	const bool ownfog = (flags & TF_USEACTORFOG) != 0;
	if (fogtype == nullptr && !ownfog)
		return;
	const DVector3 spots[2] = {from, mobj->pos};
	const int skipflags[2] = {TF_NOSRCFOG, TF_NODESTFOG};
	for (int i = 0; i < 2; i++)
	{
		if (flags & skipflags[i])
			continue;
		if (ownfog)
			P_SpawnTeleportFog(mobj, spots[i], i == 0, true);
		else if (AActor *fog = AActor::StaticSpawn(fogtype, spots[i], ALLOW_REPLACE))
			fog->target = mobj;
	}
}

} // namespace

// A_Teleport(statelabel teleportstate, class<SpecialSpot> targettype,
// class<Actor> fogtype, int flags, double mindist, double maxdist, int ptr)
int AActor_A_Teleport(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	FState *teleportstate = ActionReadState(params, defaults, numparams, ActionArg(0));
	const int flags = args.Int(3);
	AActor *mobj = COPY_AAPTR(self, args.Int(6));
	if (mobj == nullptr || ((mobj->flags2 & MF2_NOTELEPORT) && !(flags & TF_OVERRIDE)))
		return ReturnStateBool(ret, numret, nullptr, false);
	if ((flags & TF_RANDOMDECIDE) && !DecidesToTeleport(mobj))
		return ReturnStateBool(ret, numret, nullptr, false);

	PClassActor *spotclass = SpotClass(args.Class(1));
	AActor *spot = spotclass != nullptr ?
	    DSpotState::GetSpotState()->GetSpotWithMinMaxDistance(spotclass, mobj->pos.X, mobj->pos.Y, args.Float(4),
	        args.Float(5)) :
	    nullptr;
	if (spot == nullptr || ((flags & TF_SENSITIVEZ) && !HasRoom(mobj, spot, flags)))
		return ReturnStateBool(ret, numret, nullptr, false);

	double destz = spot->floorz;
	if (spot->ceilingz < spot->pos.Z + spot->Height)
		destz = spot->ceilingz - mobj->Height;
	if (spot->floorz <= spot->pos.Z)
		destz = spot->pos.Z;
	const DVector3 from = mobj->pos;
	const DVector3 to(spot->pos.X, spot->pos.Y, destz);
	if (!P_TeleportMove(mobj, to, (flags & TF_TELEFRAG) != 0))
	{
		if (!(flags & TF_FORCED))
			return ReturnStateBool(ret, numret, nullptr, false);
		mobj->SetOrigin(to, false);
	}
	SpawnFogs(mobj, args.Class(2), from, flags);

	mobj->pos.Z = (flags & TF_USESPOTZ) ? spot->pos.Z : mobj->floorz;
	if (!(flags & TF_KEEPANGLE))
		mobj->angle = spot->angle;
	if (!(flags & TF_KEEPVELOCITY))
		mobj->Vel = DVector3(0., 0., 0.);

	if (flags & TF_NOJUMP)
		return ReturnStateBool(ret, numret, nullptr, true);
	if (teleportstate == nullptr)
		teleportstate = self->FindState(FName("Teleport"));
	return ReturnStateBool(ret, numret, teleportstate, false);
}

REGISTER_ACTION_NATIVE(AActor, A_Warp);
REGISTER_ACTION_NATIVE(AActor, A_Teleport);
