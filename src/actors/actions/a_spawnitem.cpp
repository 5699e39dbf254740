// Spawning actors from state code, with the set-up that gives a spawn its
// spawner's side, pointers and looks.

#include "actors/actions/a_spawnitem.h"

#include "actors/actions/a_attacks.h"
#include "actors/actions/actionargs.h"
#include "actors/actions/actionrandom.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "mapspecials/portal.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"

bool IsMissile(AActor *actor, bool byclass)
{
	if (actor->flags & MF_MISSILE)
		return true;
	// Reading the class's defaults also counts an actor whose missile flag was cleared at run
	// time.
	return byclass && (GetDefaultByType(static_cast<PClassActor *>(actor->GetClass()))->flags & MF_MISSILE);
}

AActor *WalkMissileOwners(AActor *start, bool byclass, bool &looped)
{
	looped = false;
	AActor *current = start;
	// steps counts links already walked, so the look-back compares next with steps + 1 actors:
	// start through current.
	int steps = 0;
	while (IsMissile(current, byclass))
	{
		// A missile without a target ends the walk on that missile.
		AActor *next = current->target.Get();
		if (next == nullptr)
			break;
		// Chains are a few links long, so looking back over the walk beats
		// keeping a set of the actors seen.
		AActor *seen = start;
		// For A targeting B targeting A: current A, next B, nothing matches; then current B, next
		// A matches start, so looped is set and B returned.
		for (int i = 0; i <= steps; i++, seen = seen->target.Get())
		{
			if (seen == next)
			{
				looped = true;
				return current;
			}
		}
		current = next;
		steps++;
	}
	return current;
}

namespace
{

// Whoever the spawn is credited to: the spawner, or the first non-missile
// up its target chain; none when the chain ends at a missile or loops.
AActor *Originator(AActor *spawner, int flags)
{
	// The spawner is credited itself, even when it is a missile.
	if (flags & SIXF_ORIGINATOR)
		return spawner;
	bool looped;
	AActor *last = WalkMissileOwners(spawner, true, looped);
	// A missile fired by a missile with no target ends on a missile, so nobody is credited.
	return looped || IsMissile(last, true) ? nullptr : last;
}

// A monster spawn takes the side of whoever it is credited to.
void TakeOriginatorsSide(AActor *spawn, AActor *originator)
{
	if (originator->flags3 & MF3_ISMONSTER)
	{
		// A monster passes on its own friendliness instead of a player's.
		spawn->CopyFriendliness(originator, true, true);
		return;
	}
	if (originator->player == nullptr)
		return;
	spawn->flags |= MF_FRIENDLY;
	// FriendPlayer holds the player's index plus one, leaving 0 for none: players[2] gives 3.
	spawn->FriendPlayer = uint8_t(originator->player - players + 1);
	AActor *attacker = originator->player->attacker.Get();
	if (attacker == nullptr)
		return;
	// The spawn hunts the player's last attacker when that one is hostile, or, in deathmatch, a
	// friend of some other player; a friendly attacker of no player is spared.
	if (!(attacker->flags & MF_FRIENDLY) ||
	    (deathmatch && attacker->FriendPlayer != 0 && attacker->FriendPlayer != spawn->FriendPlayer))
	{
		spawn->LastHeard = attacker;
		spawn->target = attacker;
	}
}

void CopyLooks(AActor *spawner, AActor *spawn, int flags)
{
	if (flags & SIXF_TRANSFERSCALE)
		spawn->Scale = spawner->Scale;
	if (flags & SIXF_TRANSFERAMBUSHFLAG)
		spawn->flags = (spawn->flags & ~MF_AMBUSH) | (spawner->flags & MF_AMBUSH);
	// The spawner drops out of lookups by its thing ID.
	if (flags & SIXF_CLEARCALLERTID)
		spawner->RemoveFromHash();
	if (flags & SIXF_TRANSFERSPECIAL)
	{
		spawn->special = spawner->special;
		for (int i = 0; i < 5; i++)
			spawn->args[i] = spawner->args[i];
	}
	// Clearing follows the transfer, so both flags together move the special from spawner to
	// spawn.
	if (flags & SIXF_CLEARCALLERSPECIAL)
	{
		spawner->special = 0;
		for (int &arg : spawner->args)
			arg = 0;
	}
	if (flags & SIXF_TRANSFERSTENCILCOL)
		spawn->fillcolor = spawner->fillcolor;
	if (flags & SIXF_TRANSFERALPHA)
		spawn->Alpha = spawner->Alpha;
	if (flags & SIXF_TRANSFERRENDERSTYLE)
		spawn->RenderStyle = spawner->RenderStyle;
	if (flags & SIXF_TRANSFERSPRITEFRAME)
	{
		spawn->sprite = spawner->sprite;
		spawn->frame = spawner->frame;
	}
	if (flags & SIXF_TRANSFERROLL)
		spawn->roll = spawner->roll;
}

} // namespace

bool PrepareSpawnedItem(AActor *spawner, AActor *spawn, int flags)
{
	if (spawn == nullptr)
		return false;
	// A spawn that refuses translation keeps its own; transferring the translation wins over the
	// blood color.
	if (!(spawn->flags2 & MF2_DONTTRANSLATE))
	{
		if (flags & SIXF_TRANSFERTRANSLATION)
			spawn->Translation = spawner->Translation;
		else if (flags & SIXF_USEBLOODCOLOR)
			spawn->Translation = spawner->BloodTranslation;
	}
	if (flags & SIXF_TRANSFERPOINTERS)
	{
		// Reading through Get gives null for destroyed actors, so dead links are not copied.
		spawn->target = spawner->target.Get();
		spawn->master = spawner->master.Get();
		spawn->tracer = spawner->tracer.Get();
	}
	// Always copied; A_SpawnItemEx later overwrites it with its own angle.
	spawn->angle = spawner->angle;
	if (flags & SIXF_TRANSFERPITCH)
		spawn->pitch = spawner->pitch;

	// Found before any pointer below changes, so the credit follows the spawner's links as they
	// were.
	AActor *originator = Originator(spawner, flags);
	if (flags & SIXF_TELEFRAG)
	{
		P_TeleportMove(spawn, spawn->pos, true, true);
		// The telefrag cleared the spot, so the fit test below is skipped.
		flags |= SIXF_NOCHECKPOSITION;
	}
	if (spawn->flags3 & MF3_ISMONSTER)
	{
		if (!(flags & SIXF_NOCHECKPOSITION) && !P_TestMobjLocation(spawn))
		{
			// Counters are cleared first so the level totals do not keep a monster that is
			// destroyed at once.
			spawn->ClearCounters();
			spawn->Destroy();
			return false;
		}
		if (originator != nullptr && !(flags & SIXF_NOPOINTERS))
			TakeOriginatorsSide(spawn, originator);
	}
	else if (!(flags & SIXF_TRANSFERPOINTERS))
	{
		// A non-monster, such as a missile, is credited to the originator, or to the spawner when
		// there is none.
		spawn->target = originator != nullptr ? originator : spawner;
	}

	// Clearing after the assignments above wins over them, while SETMASTER, SETTARGET and
	// SETTRACER below still apply and may store null.
	if (flags & SIXF_NOPOINTERS)
	{
		spawn->LastHeard = nullptr;
		spawn->target = nullptr;
		spawn->master = nullptr;
		spawn->tracer = nullptr;
	}
	if (flags & SIXF_SETMASTER)
		spawn->master = originator;
	if (flags & SIXF_SETTARGET)
		spawn->target = originator;
	if (flags & SIXF_SETTRACER)
		spawn->tracer = originator;

	CopyLooks(spawner, spawn, flags);

	// These link the spawner back to its spawn.
	if (flags & SIXF_ISTARGET)
		spawner->target = spawn;
	if (flags & SIXF_ISMASTER)
		spawner->master = spawn;
	if (flags & SIXF_ISTRACER)
		spawner->tracer = spawn;
	return true;
}

namespace
{

bool MassacreSpares(AActor *spawner, PClassActor *cls)
{
	// A spawner that died by massacre spawns no monsters; callers then report success without an
	// actor.
	return spawner->DamageType == NAME_Massacre && (GetDefaultByType(cls)->flags3 & MF3_ISMONSTER);
}

// (x, y) turned by a, with y pointing to the right of the facing.
DVector2 TurnedXY(double x, double y, DAngle a)
{
	const double c = a.Cos(), s = a.Sin();
	// At an angle of 90, (10, 0) becomes (0, 10) and (0, 10) becomes (10, 0): x runs along the
	// facing, y to its right.
	return DVector2(x * c + y * s, x * s - y * c);
}

} // namespace

// A_SpawnItem(class<Actor> missile, double distance, double zheight,
// bool useammo, bool transfer_translation) -> (bool, Actor)
int AActor_A_SpawnItem(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	PClassActor *cls = args.Class(0);
	// No class gives failure with no actor.
	if (cls == nullptr)
		return ActionReturnBoolObject(ret, numret, false, nullptr);
	if (MassacreSpares(self, cls))
		return ActionReturnBoolObject(ret, numret, true, nullptr);
	const bool useammo = args.Bool(3);
	// From a player's weapon layer, a missing ready weapon or failed ammo use ends as success
	// without a spawn.
	if (self->player != nullptr && ActionOnWeaponLayer(params, numparams))
	{
		AWeapon *weapon = self->player->ReadyWeapon.Get();
		if (weapon == nullptr || (useammo && !weapon->DepleteAmmo(weapon->bAltFire)))
			return ActionReturnBoolObject(ret, numret, true, nullptr);
	}
	const double distance = args.Float(1);
	const DVector2 spot =
	    P_GetOffsetPosition(self->pos.X, self->pos.Y, self->angle.Cos() * distance, self->angle.Sin() * distance);
	// Height counts from the caller's drawn position: its z plus bob, less floor clipping, plus
	// zheight.
	const double z = self->pos.Z + self->GetBobOffset() - self->Floorclip + args.Float(2);
	AActor *spawn = AActor::StaticSpawn(cls, DVector3(spot.X, spot.Y, z), ALLOW_REPLACE);
	// Using ammo makes the spawn's master the originator.
	const int flags = (args.Bool(4) ? SIXF_TRANSFERTRANSLATION : 0) + (useammo ? SIXF_SETMASTER : 0);
	// A null spawn, or a monster that did not fit, makes this false.
	const bool prepared = PrepareSpawnedItem(self, spawn, flags);
	return ActionReturnBoolObject(ret, numret, prepared, spawn);
}

// A_SpawnItemEx(class<Actor> missile, double xofs, double yofs, double zofs,
// double xvel, double yvel, double zvel, double angle, int flags,
// int failchance, int tid) -> (bool, Actor)
int AActor_A_SpawnItemEx(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	PClassActor *cls = args.Class(0);
	if (cls == nullptr)
		return ActionReturnBoolObject(ret, numret, false, nullptr);
	const int flags = args.Int(8);
	const int chance = args.Int(9);
	// With failchance 64, a random draw below 64 skips the spawn and still reports success; 0 or
	// less never skips.
	if ((chance > 0 && pr_spawnitemex() < chance) || MassacreSpares(self, cls))
		return ActionReturnBoolObject(ret, numret, true, nullptr);

	const DAngle a = (flags & SIXF_ABSOLUTEANGLE) ? DAngle(args.Float(7)) : self->angle + DAngle(args.Float(7));
	DVector2 offset(args.Float(1), args.Float(2));
	// The offset turns with the final angle: facing 0, xofs 0 and yofs 8 lands 8 units toward
	// negative y, to the right.
	if (!(flags & SIXF_ABSOLUTEPOSITION))
		offset = TurnedXY(offset.X, offset.Y, a);
	const DVector2 spot = P_GetOffsetPosition(self->pos.X, self->pos.Y, offset.X, offset.Y);
	const double z = self->pos.Z - self->Floorclip + self->GetBobOffset() + args.Float(3);
	DVector2 vel(args.Float(4), args.Float(5));
	// Only horizontal velocity turns; zvel is always taken as given.
	if (!(flags & SIXF_ABSOLUTEVELOCITY))
		vel = TurnedXY(vel.X, vel.Y, a);

	AActor *spawn = AActor::StaticSpawn(cls, DVector3(spot.X, spot.Y, z), ALLOW_REPLACE);
	const bool prepared = PrepareSpawnedItem(self, spawn, flags);
	if (prepared)
	{
		// A tid of 0 leaves the spawn out of thing ID lookups.
		if (const int tid = args.Int(10); tid != 0)
		{
			spawn->tid = tid;
			spawn->AddToHash();
		}
		spawn->Vel = DVector3(vel.X, vel.Y, args.Float(6));
		// All three velocity parts scale by the spawn's own Speed.
		if (flags & SIXF_MULTIPLYSPEED)
			spawn->Vel *= spawn->Speed;
		// Set after preparation, replacing the spawner's angle copied there.
		spawn->angle = a;
	}
	return ActionReturnBoolObject(ret, numret, prepared, spawn);
}

REGISTER_ACTION_NATIVE(AActor, A_SpawnItem);
REGISTER_ACTION_NATIVE(AActor, A_SpawnItemEx);
