// The built-in functions that query and change actors chosen by thing ID:
// velocity, angles, classes, flags and fog classes, forced spawns,
// warping, hitscans, sight, proximity, states, damage, picking along a
// line, and the script's activator.

#include <strings.h>

#include <utility>

#include "acs/p_acsfuncs.h"
#include "acs/p_acsopframe.h"
#include "actors/actorptrselect.h"
#include "actors/info.h"
#include "combat/p_interaction.h"
#include "combat/p_sight.h"
#include "core/name.h"
#include "core/numconv.h"
#include "maploader/p_terrain.h"
#include "mapspecials/p_things.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_tidhash.h"
#include "scripting/frontends/actorflags.h"
#include "textures/textures.h"

namespace
{

DAngle ActorAngle(int32_t value)
{
	// Scripts count 65536 units to a full turn: 16384 becomes 90 degrees.
	return DAngle(FACSCall::Degrees(value));
}

bool Live(const AActor *actor)
{
	// Both a null pointer and an object already marked ObjDestroyed count as not live.
	return actor != nullptr && !(actor->ObjFlags & ObjDestroyed);
}

// The first actor of a non-zero ID, else the activator.
AActor *ActorOrActivator(const FACSCall &call, int tid)
{
	return tid != 0 ? FirstActorByTID(tid) : call.Activator();
}

int Velocity(const FACSCall &call, int axis)
{
	const AActor *actor = ACS_SingleActor(call[0], call.Activator());
	if (actor == nullptr)
		return 0;
	// Axis 0 reads X and axis 1 reads Y; any other axis reads Z. The result is fixed point, so a
	// speed of 1.5 returns 98304.
	return FloatToFixed(axis == 0 ? actor->Vel.X : axis == 1 ? actor->Vel.Y : actor->Vel.Z);
}

int SetActivator(const FACSCall &call)
{
	DLevelScript *self = call.Script;
	const int tid = call[0];
	AActor *chosen;
	// Without a pointer selector (fewer than two arguments, or call[1] of 0), the tid goes to
	// FirstActorByTID as it is, without the rule that 0 means the activator. With a selector, the
	// walk starts from the actor of the tid, or from the activator for 0.
	if (call.Size() < 2 || call[1] == 0)
		chosen = FirstActorByTID(tid);
	else
		chosen = COPY_AAPTR(ActorOrActivator(call, tid), call[1]);
	// A null or destroyed choice overwrites the activator with none rather than keeping the old
	// one. The result is 1 only when an activator is left.
	self->activator = Live(chosen) ? chosen : nullptr;
	return self->activator.Get() != nullptr ? 1 : 0;
}

int SetActivatorToTarget(const FACSCall &call)
{
	AActor *actor = ACS_SingleActor(call[0], call.Activator());
	if (actor == nullptr)
		return 0;
	// A live player's new activator is whatever the aim trace from the player finds, not the
	// stored target. A trace that finds nothing leaves the activator unchanged and returns 0.
	if (actor->player != nullptr && actor->player->playerstate == EPlayerState::Live)
	{
		FTranslatedLineTarget aimed;
		P_BulletSlope(actor, &aimed, 32);
		if (aimed.linetarget == nullptr)
			return 0;
		call.Script->activator = aimed.linetarget;
		return 1;
	}
	AActor *target = actor->target.Get();
	// Other actors hand over their target field, but a target with no health left is refused.
	if (target == nullptr || target->health <= 0)
		return 0;
	call.Script->activator = target;
	return 1;
}

int ViewHeight(const FACSCall &call)
{
	const AActor *actor = ACS_SingleActor(call[0], call.Activator());
	if (actor == nullptr)
		return 0;
	// A player reports the view height of its body plus the crouch adjustment. Any other actor
	// reports its camera height. Both are returned in fixed point.
	if (actor->player != nullptr && actor->player->mo != nullptr)
		return FloatToFixed(actor->player->mo->ViewHeight + actor->player->crouchviewdelta);
	return FloatToFixed(actor->GetCameraHeight());
}

int SetVelocity(const FACSCall &call)
{
	// Arguments 1 to 3 are fixed-point components, and every matching actor gets this same vector.
	// Arguments 4 and 5 are passed on as booleans.
	const DVector3 velocity(FACSCall::Fixed(call[1]), FACSCall::Fixed(call[2]), FACSCall::Fixed(call[3]));
	FACSActorsOfTID actors(call[0], call.Activator());
	while (AActor *actor = actors.Next())
		P_Thing_SetVelocity(actor, velocity, call[4] != 0, call[5] != 0);
	return 0;
}

int IsExactClass(const FACSCall &call)
{
	const AActor *actor = ACS_SingleActor(call[0], call.Activator());
	const char *name = FACSCall::Text(call[1]);
	if (actor == nullptr || name == nullptr)
		return 0;
	// The names are compared without regard to case, and only the actor's own class can match; a
	// parent class never does.
	return strcasecmp(actor->GetClass()->TypeIdent.GetChars(), name) == 0 ? 1 : 0;
}

int CheckSight(const FACSCall &call)
{
	// The flags start at 1. Bit 1 of call[2] adds 8, and bit 2 adds 2 and 4, so call[2] of 3 gives
	// 15.
	int flags = 1;
	if (call[2] & 1)
		flags |= 8;
	if (call[2] & 2)
		flags |= 2 | 4;
	AActor *activator = call.Activator();
	const int source = call[0], target = call[1];
	if (source == 0)
	{
		// Both IDs of 0 compare the activator with itself and succeed at once, even when there is
		// no activator.
		if (target == 0)
			return 1;
		if (activator == nullptr)
			return 0;
		// The target ID is non-zero here, so the walk needs no activator.
		FACSActorsOfTID targets(target, nullptr);
		while (AActor *seen = targets.Next())
			if (P_CheckSight(activator, seen, flags))
				return 1;
		return 0;
	}
	FACSActorsOfTID sources(source, nullptr);
	// The first pair with sight returns 1. The result is 0 only after every looker has been tried
	// against every target.
	while (AActor *looker = sources.Next())
	{
		if (target == 0)
		{
			if (activator != nullptr && P_CheckSight(looker, activator, flags))
				return 1;
			continue;
		}
		// The target walk is built anew for each looker, because a walk cannot be restarted.
		FACSActorsOfTID targets(target, nullptr);
		while (AActor *seen = targets.Next())
			if (P_CheckSight(looker, seen, flags))
				return 1;
	}
	return 0;
}

int SetPointer(const FACSCall &call)
{
	AActor *activator = call.Activator();
	if (activator == nullptr)
		return 0;
	AActor *target = ActorOrActivator(call, call[1]);
	if (call.Size() >= 3)
		target = COPY_AAPTR(target, call[2]);
	const int flags = call.Or(3, 0);
	// call[0] chooses which of the activator's pointers is set, and argument 3 gives the flags.
	// Aiming the activator at itself clears the pointer instead. The result is 1 only when some
	// other actor was assigned.
	ASSIGN_AAPTR(activator, call[0], target == activator ? nullptr : target, flags);
	return target != nullptr && target != activator ? 1 : 0;
}

int LineAttack(const FACSCall &call)
{
	const DAngle angle = ActorAngle(call[1]);
	const DAngle pitch = ActorAngle(call[2]);
	const int damage = call[3];
	// An absent or zero optional argument takes its fallback: the puff "BulletPuff", no damage
	// type, or a range of 2048 units.
	const char *puffName = call.Size() >= 5 && call[4] != 0 ? FACSCall::TextOrEmpty(call[4]) : "BulletPuff";
	const FName type = call.Size() >= 6 && call[5] != 0 ? FName(FACSCall::TextOrEmpty(call[5])) : FName(NAME_None);
	const double range = call.Size() >= 7 && call[6] != 0 ? FACSCall::Fixed(call[6]) : 2048.;
	// Only the two low bits of argument 7 are kept, shifted up one place: 1 becomes 2 and 3
	// becomes 6.
	const int flags = (call.Or(7, 0) & 3) * 2;
	const int puffTid = call.Or(8, 0);
	FACSActorsOfTID shooters(call[0], call.Activator());
	while (AActor *shooter = shooters.Next())
	{
		AActor *puff = P_LineAttack(shooter, angle, range, pitch, damage, type, FName(puffName), flags);
		if (puff != nullptr && puffTid != 0)
		{
			// Each shooter's puff gets the same tid and is linked into the hash, so later calls
			// can find it by that ID.
			puff->tid = puffTid;
			puff->AddToHash();
		}
	}
	return 0;
}

int ClassName(const FACSCall &call)
{
	const AActor *actor = ACS_SingleActor(call[0], call.Activator());
	// "None" is pooled when there is no actor, so the result is always a pooled string handle.
	return FACSCall::PoolString(actor != nullptr ? actor->GetClass()->TypeIdent.GetChars() : "None");
}

int SetAngles(const FACSCall &call, bool roll)
{
	// Both the tid and the angle are needed; with fewer arguments, nothing changes.
	if (call.Size() < 2)
		return 0;
	const DAngle angle = ActorAngle(call[1]);
	const bool interpolate = call.Or(2, 0) != 0;
	FACSActorsOfTID actors(call[0], call.Activator());
	while (AActor *actor = actors.Next())
	{
		if (roll)
			actor->SetRoll(angle, interpolate);
		else
			actor->SetAngle(angle, interpolate);
	}
	return 0;
}

int PickActor(const FACSCall &call)
{
	// The tid, angle, pitch, distance and new tid must all be given; the masks and flags after
	// them are optional.
	if (call.Size() < 5)
		return 0;
	AActor *source = ACS_SingleActor(call[0], call.Activator());
	if (source == nullptr)
		return 0;
	const uint32_t actorMask = uint32_t(call.Or(5, 4));
	const uint32_t wallMask = uint32_t(call.Or(6, 0x8008000));
	const int flags = call.Or(7, 0);
	// Argument 1 is the angle, argument 2 the pitch and argument 3 the fixed-point distance.
	AActor *picked = P_LinePickActor(source, ActorAngle(call[1]), FACSCall::Fixed(call[3]), ActorAngle(call[2]), actorMask, wallMask);
	if (picked == nullptr)
		return 0;
	const int newTid = call[4];
	// Flag bit 1 forces the new tid, even 0. The actor is unlinked first, so it moves to the hash
	// bucket of its new ID.
	if (flags & 1)
	{
		picked->RemoveFromHash();
		picked->tid = newTid;
		picked->AddToHash();
	}
	else if (newTid == 0 && picked->tid == 0)
		return 0;
	else if (newTid != 0 && picked->tid == 0)
	{
		picked->tid = newTid;
		picked->AddToHash();
	}
	// Flag bit 2 returns the picked actor's tid, which is its old one when it was kept, instead of
	// 1.
	return (flags & 2) ? picked->tid : 1;
}

int SamePointer(const FACSCall &call)
{
	// The number of arguments decides the starting actors. With two, both sides start from the
	// activator. With three, call[2] is the first side and the second starts from the activator.
	// With four, call[2] and call[3] are the two sides.
	const int tid1 = call.Size() == 3 || call.Size() == 4 ? call[2] : 0;
	const int tid2 = call.Size() == 4 ? call[3] : 0;
	AActor *first = ActorOrActivator(call, tid1);
	// Equal tids reuse the first lookup rather than searching twice.
	AActor *second = tid2 == tid1 ? first : ActorOrActivator(call, tid2);
	return COPY_AAPTR(first, call[0]) == COPY_AAPTR(second, call[1]) ? 1 : 0;
}

int CanRaise(const FACSCall &call)
{
	if (call.Size() < 1)
		return 0;
	if (call[0] == 0)
	{
		AActor *activator = call.Activator();
		// Without an activator, tid 0 answers 1.
		return activator == nullptr || P_Thing_CanRaise(activator) ? 1 : 0;
	}
	FACSActorsOfTID actors(call[0], nullptr);
	// Every actor of the tid must be raisable. One that is not gives 0, and a tid with no actors
	// gives 1.
	while (AActor *actor = actors.Next())
		if (!P_Thing_CanRaise(actor))
			return 0;
	return 1;
}

// An empty name leaves the fog class; a name of no actor class clears it.
void SetFog(PClassActor *&field, int32_t handle)
{
	const char *name = FACSCall::TextOrEmpty(handle);
	if (*name != 0)
		field = ACS_ActorClass(name, true);
}

int SetTeleFog(const FACSCall &call)
{
	// Both fog arguments are required. Each actor's source and destination fog are updated
	// separately, so an empty name leaves only that one unchanged.
	if (call.Size() < 3)
		return 0;
	FACSActorsOfTID actors(call[0], call.Activator());
	while (AActor *actor = actors.Next())
	{
		SetFog(actor->TeleFogSourceType, call[1]);
		SetFog(actor->TeleFogDestType, call[2]);
	}
	return 0;
}

int SwapTeleFog(const FACSCall &call)
{
	if (call.Size() < 1)
		return 0;
	int swapped = 0;
	FACSActorsOfTID actors(call[0], call.Activator());
	while (AActor *actor = actors.Next())
	{
		// Actors whose two fogs are already equal are skipped, so the result counts only actors
		// that really changed.
		if (actor->TeleFogSourceType == actor->TeleFogDestType)
			continue;
		std::swap(actor->TeleFogSourceType, actor->TeleFogDestType);
		swapped++;
	}
	return swapped;
}

int Roll16(const FACSCall &call)
{
	const AActor *actor = ACS_SingleActor(call[0], call.Activator());
	// BAMs count 2^32 to a turn, so shifting by 16 gives the scripts' 65536-a-turn unit: a roll of
	// 90 degrees returns 16384.
	return actor != nullptr ? int32_t(actor->roll.BAMs() >> 16) : 0;
}

int Warp(const FACSCall &call)
{
	AActor *activator = call.Activator();
	// The activator is the actor that moves, so nothing happens without one.
	if (activator == nullptr)
		return 0;
	const int destination = call[0];
	const int flags = call[5];
	AActor *reference;
	// With flag 0x2000 set and a non-zero destination, call[0] is read as a pointer selector from
	// the activator rather than as a thing ID.
	if ((flags & 0x2000) && destination != 0)
		reference = COPY_AAPTR(activator, destination);
	else
		reference = destination == 0 ? activator : FirstActorByTID(destination);
	if (reference == nullptr)
		return 0;
	const double heightOffset = FACSCall::Fixed(call.Or(8, 0));
	const double radiusOffset = FACSCall::Fixed(call.Or(9, 0));
	const DAngle pitch = ActorAngle(call.Or(10, 0));
	// A failed warp returns 0 and skips the state change below.
	if (!P_Thing_Warp(activator, reference, FACSCall::Fixed(call[1]), FACSCall::Fixed(call[2]), FACSCall::Fixed(call[3]), ActorAngle(call[4]), flags,
	        heightOffset, radiusOffset, pitch))
		return 0;
	if (call.Size() >= 7)
	{
		if (const char *name = FACSCall::Text(call[6]))
		{
			// Argument 6 names a state and argument 7 asks for an exact match. A state the class
			// lacks leaves the actor as it was, and the result is still 1.
			const bool exact = call.Size() >= 8 && call[7] != 0;
			// The warp may have run the activator's scripts; ask again.
			if (AActor *mover = call.Activator())
			{
				FState *state = static_cast<PClassActor *>(mover->GetClass())->FindStateByString(name, exact);
				if (state != nullptr)
					mover->SetState(state);
			}
		}
	}
	return 1;
}

int Proximity(const FACSCall &call)
{
	AActor *actor = ActorOrActivator(call, call[0]);
	const char *name = FACSCall::Text(call[1]);
	PClass *cls = name != nullptr ? PClass::FindClass(name) : nullptr;
	// A missing class name passes a null class on. Arguments 3 to 5 default to 1, 0 and 0.
	return P_Thing_CheckProximity(actor, cls, FACSCall::Fixed(call[2]), call.Or(3, 1), call.Or(4, 0), call.Or(5, 0), false);
}

int HasState(const FACSCall &call)
{
	AActor *actor = ActorOrActivator(call, call[0]);
	const char *name = FACSCall::Text(call[1]);
	if (actor == nullptr || name == nullptr)
		return 0;
	const bool exact = call.Size() >= 3 && call[2] != 0;
	return static_cast<PClassActor *>(actor->GetClass())->FindStateByString(name, exact) != nullptr ? 1 : 0;
}

int IsActorClassName(const FACSCall &call)
{
	const char *name = FACSCall::Text(call[0]);
	// A text that is not already a known name gives NAME_None, so no class can bear it and the
	// class lookup is skipped.
	if (name == nullptr || FName(name, true) == NAME_None)
		return 0;
	return ACS_ActorClass(name, false) != nullptr ? 1 : 0;
}

int Damage(const FACSCall &call)
{
	// Target and inflictor each start from a tid, or the activator for 0, then follow a pointer
	// selector. The inflictor is passed as the source too, and argument 5 names the damage type.
	AActor *target = COPY_AAPTR(ActorOrActivator(call, call[0]), call[1]);
	AActor *inflictor = COPY_AAPTR(ActorOrActivator(call, call[2]), call[3]);
	return P_DamageMobj(target, inflictor, inflictor, call[4], FName(FACSCall::TextOrEmpty(call[5])), 0, DAngle(0.));
}

int SetFlag(const FACSCall &call)
{
	const FString flag = FACSCall::TextOrEmpty(call[1]);
	const bool set = call[2] != 0;
	// For tid 0, only the activator is changed, and the result is 1 or 0 from ModActorFlag. For
	// other tids, the result counts the actors it succeeded on.
	if (call[0] == 0)
		return ModActorFlag(call.Activator(), flag, set, true) ? 1 : 0;
	int changed = 0;
	FACSActorsOfTID actors(call[0], nullptr);
	while (AActor *actor = actors.Next())
		if (ModActorFlag(actor, flag, set, false))
			changed++;
	return changed;
}

int SetTranslation(const FACSCall &call)
{
	const FName name(FACSCall::TextOrEmpty(call[1]));
	FACSActorsOfTID actors(call[0], call.Activator());
	while (AActor *actor = actors.Next())
		actor->SetTranslation(name);
	// Always 1, even when no actor matched.
	return 1;
}

int FloorTexture(const FACSCall &call)
{
	const AActor *actor = ACS_SingleActor(call[0], call.Activator());
	const FTexture *texture = actor != nullptr ? TexMan[actor->floorpic] : nullptr;
	// No actor, or a floor slot without a texture, yields the empty string.
	return FACSCall::PoolString(texture != nullptr ? texture->Name.GetChars() : "");
}

int FloorTerrain(const FACSCall &call)
{
	const AActor *actor = ACS_SingleActor(call[0], call.Activator());
	// The unsigned cast makes a negative terrain index fail the bound too, so any index outside
	// the table gives the empty string.
	if (actor == nullptr || unsigned(actor->floorterrain) >= Terrains.Size())
		return FACSCall::PoolString("");
	return FACSCall::PoolString(Terrains[actor->floorterrain].TerrainName.GetChars());
}

} // namespace

bool ACS_ActorFunction(FACSCall &call, int funcIndex, int &result)
{
	DLevelScript *self = call.Script;
	// Numbers of other families return false so the caller can try the next family; result is
	// written only when this returns true.
	switch (funcIndex)
	{
	case 9: result = Velocity(call, 0); return true;
	case 10: result = Velocity(call, 1); return true;
	case 11: result = Velocity(call, 2); return true;
	case 12: result = SetActivator(call); return true;
	case 13: result = SetActivatorToTarget(call); return true;
	case 14: result = ViewHeight(call); return true;
	case 20: result = self->DoSpawnSpot(call[0], call[1], call[2], call[3], true); return true;
	case 21: result = self->DoSpawnSpotFacing(call[0], call[1], call[2], true); return true;
	case 22: result = self->CheckActorProperty(call[0], call[1], call[2]) ? 1 : 0; return true;
	case 23: result = SetVelocity(call); return true;
	case 27: result = IsExactClass(call); return true;
	case 35: result = CheckSight(call); return true;
	case 36: result = DLevelScript::DoSpawn(call[0], call[1], call[2], call[3], call[4], call[5], true); return true;
	case 38: result = SetPointer(call); return true;
	case 46:
		// Both arguments are optional, and a negative second argument becomes 0.
		result = P_FindUniqueTID(call.Or(0, 0), call.Size() >= 2 && call[1] >= 0 ? call[1] : 0);
		return true;
	case 47: result = P_IsTIDUsed(call[0]) ? 1 : 0; return true;
	case 60: result = LineAttack(call); return true;
	case 68: result = ClassName(call); return true;
	case 75:
	{
		AActor *actor = ACS_SingleActor(call[0], call.Activator());
		result = actor != nullptr && CheckActorFlag(actor, FACSCall::TextOrEmpty(call[1]), true) ? 1 : 0;
		return true;
	}
	case 79: result = SetAngles(call, false); return true;
	case 80:
		// Setting the pitch needs a tid and a pitch, and the result is 0 whether or not it
		// happened.
		if (call.Size() >= 2)
			DoSetActorPitch(call.Activator(), call[0], call[1], call.Or(2, 0) != 0);
		result = 0;
		return true;
	case 83: result = PickActor(call); return true;
	case 84: result = SamePointer(call); return true;
	case 85: result = CanRaise(call); return true;
	case 86: result = SetTeleFog(call); return true;
	case 87: result = SwapTeleFog(call); return true;
	case 88:
	{
		// Function 88 sets the roll without interpolation and reads no argument beyond 1.
		FACSActorsOfTID actors(call[0], call.Activator());
		while (AActor *actor = actors.Next())
			actor->SetRoll(ActorAngle(call[1]), false);
		result = 0;
		return true;
	}
	case 89: result = SetAngles(call, true); return true;
	case 90: result = Roll16(call); return true;
	case 92: result = Warp(call); return true;
	case 98: result = Proximity(call); return true;
	case 99: result = HasState(call); return true;
	case 200: result = IsActorClassName(call); return true;
	case 201: result = Damage(call); return true;
	case 202: result = SetFlag(call); return true;
	case 203: result = SetTranslation(call); return true;
	case 204: result = FloorTexture(call); return true;
	case 205: result = FloorTerrain(call); return true;
	default: return false;
	}
}
