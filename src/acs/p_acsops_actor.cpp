// The actor opcodes: counting, spawning, querying and changing actors by
// thing ID, their properties, projectiles, states, damage, morphs and the
// scripted marine's settings.

#include <vector>

#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "acs/p_acsrun.h"
#include "actors/info.h"
#include "combat/a_morphedmonster.h"
#include "combat/p_morph.h"
#include "console/c_console.h"
#include "core/name.h"
#include "core/numconv.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_things.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_tidhash.h"

namespace
{

// A morph or unmorph changes the ID chain, so the actors are taken first.
std::vector<AActor *> ActorsWithTID(int tid)
{
	// Collects in hash-chain order, with actors whose ID differs already skipped by the helper.
	std::vector<AActor *> actors;
	ACS_ForEachActorWithTID(tid, [&](AActor *actor) { actors.push_back(actor); });
	return actors;
}

// The yaw as 65,536 units a turn.
int32_t Yaw(const AActor *actor)
{
	// BAMs hold a full turn in 32 bits, so keeping the top 16 gives 65,536 units a turn: 90
	// degrees is 0x40000000 BAMs, which becomes 16384.
	return int32_t(actor->angle.BAMs() >> 16);
}

// The pitch as 65,536 units a turn, signed, folded into +-180 degrees.
int32_t Pitch(const AActor *actor)
{
	// The signed cast makes angles past half a turn negative: 0xC0000000 gives -90 degrees, and
	// times 65536/360 that is -16384.
	const double degrees = int32_t(actor->pitch.BAMs()) * (360. / 4294967296.);
	return TruncToInt32(degrees * 182.04444444444445);
}

// Light at the actor's height: with 3D-floor light layers, the level of the layer whose lower
// plane is the first at or below the actor, else the sector's own light level.
int32_t LightLevel(const AActor *actor)
{
	const sector_t *sector = actor->Sector;
	if (sector == nullptr)
		return 0;
	// No extra sector data or an empty list means no layers, so the plain sector light applies.
	const TArray<lightentry_t> *lights = sector->e != nullptr ? &sector->e->XFloor.lightlist : nullptr;
	if (lights == nullptr || lights->Size() == 0)
		return sector->lightlevel;
	// A layer without a light pointer counts as level 0.
	auto level = [](const lightentry_t &entry) { return entry.lightLevel != nullptr ? *entry.lightLevel : 0; };
	const unsigned count = lights->Size();
	// Entry 0 is never tested, only taken as the layer above plane 1. With planes at 128 (entry 1)
	// and 64 (entry 2), an actor at z 100 gets entry 1's level; one at z 10 passes every plane
	// test and falls through to entry 2.
	for (unsigned i = 1; i < count; i++)
	{
		if ((*lights)[i].plane.ZatPoint(actor->pos.X, actor->pos.Y) <= actor->pos.Z)
			return level((*lights)[i - 1]);
	}
	return level((*lights)[count - 1]);
}

// Holds references to one run view and its script, made afresh for each opcode by ACS_ActorOpcode.
struct FActorOps
{
	FACSRunView &Frame;
	DLevelScript &Script;

	AActor *Activator() { return Script.GetActivator(); }
	const char *Text(int32_t handle) { return ACS_HandleText(handle); }
	// The actor of the ID: the activator for 0.
	AActor *Single(int tid) { return SingleActorFromTID(tid, Activator()); }
	// Replaces the operand on top by the query's answer for its actor.
	template<class Query>
	void QueryTop(Query query)
	{
		// The ID on top is replaced in place; an ID with no actor, or 0 without an activator,
		// yields 0.
		AActor *actor = Single(Frame.Top());
		Frame.Top() = actor != nullptr ? query(actor) : 0;
	}
	// Pops n operands, deepest first into args.
	template<int N>
	void PopArgs(int32_t (&args)[N])
	{
		// Filling from the back keeps the push order: a script pushing a, b, c gets args {a, b,
		// c}.
		for (int i = N - 1; i >= 0; i--)
			args[i] = Frame.Pop();
	}

	bool Execute(int opcode);
	int32_t JumpToState(int tid, const char *state, bool exact);
	int32_t Morph(const int32_t (&args)[7]);
	int32_t Unmorph(int tid, bool force);
	void Projectile(const int32_t (&args)[7], bool byName);
	void MarineWeapon(int tid, int weapon);
	void MarineSprite(int tid, const char *type);
};

// False for an unhandled number lets the caller try another family; each handled case ends at the
// shared return true.
bool FActorOps::Execute(int opcode)
{
	switch (opcode)
	{
	// --- Counting and spawning.
	case 59:
	{
		// Two operands become one: the ID is popped and the type beneath it is replaced by the
		// count; -1 fills the filters this opcode does not use.
		const int tid = Frame.Pop();
		Frame.Top() = DLevelScript::ThingCount(Frame.Top(), -1, tid, -1);
		break;
	}
	case 60:
	{
		// Both operands come from the code stream, so the count is pushed rather than replacing a
		// stack entry.
		const int type = int32_t(Frame.FetchInt());
		const int tid = int32_t(Frame.FetchInt());
		Frame.Push(DLevelScript::ThingCount(type, -1, tid, -1));
		break;
	}
	case 288:
	{
		const int tid = Frame.Pop();
		// Like 59, but the remaining operand goes into ThingCount's second parameter instead of
		// the first.
		Frame.Top() = DLevelScript::ThingCount(-1, Frame.Top(), tid, -1);
		break;
	}
	case 342:
	case 343:
	{
		int32_t args[3];
		PopArgs(args);
		// 342 passes its first operand as ThingCount's first argument, 343 as its second; both
		// pass the other two operands to the last two parameters.
		Frame.Push(opcode == 342 ? DLevelScript::ThingCount(args[0], -1, args[1], args[2])
		                         : DLevelScript::ThingCount(-1, args[0], args[1], args[2]));
		break;
	}
	case 149:
	case 150:
	{
		int32_t args[6];
		// 149 takes six stack operands; 150 reads six from the code stream, and its first, a
		// module string index, is tagged with the module's library bits so it resolves like a
		// stack string handle.
		if (opcode == 149)
			PopArgs(args);
		else
		{
			for (int32_t &arg : args)
				arg = int32_t(Frame.FetchInt());
			args[0] = ACS_DirectString(Frame.Module, uint32_t(args[0]));
		}
		Frame.Push(DLevelScript::DoSpawn(args[0], args[1], args[2], args[3], args[4], args[5], false));
		break;
	}
	case 151:
	case 152:
	{
		int32_t args[4];
		// Same split as 149/150, with four operands for the spawn-at-spot form.
		if (opcode == 151)
			PopArgs(args);
		else
		{
			for (int32_t &arg : args)
				arg = int32_t(Frame.FetchInt());
			args[0] = ACS_DirectString(Frame.Module, uint32_t(args[0]));
		}
		Frame.Push(Script.DoSpawnSpot(args[0], args[1], args[2], args[3], false));
		break;
	}
	case 289:
	{
		int32_t args[3];
		PopArgs(args);
		Frame.Push(Script.DoSpawnSpotFacing(args[0], args[1], args[2], false));
		break;
	}
	case 348: Frame.Top() = Script.DoClassifyActor(Frame.Top()); break;

	// --- Queries.
	case 196: QueryTop([](AActor *actor) { return FloatToFixed(actor->pos.X); }); break;
	case 197: QueryTop([](AActor *actor) { return FloatToFixed(actor->pos.Y); }); break;
	case 198: QueryTop([](AActor *actor) { return FloatToFixed(actor->pos.Z + actor->GetBobOffset(0)); }); break;
	case 259: QueryTop([](AActor *actor) { return FloatToFixed(actor->floorz); }); break;
	case 282: QueryTop([](AActor *actor) { return FloatToFixed(actor->ceilingz); }); break;
	case 260: QueryTop(Yaw); break;
	case 331: QueryTop(Pitch); break;
	case 340: QueryTop(LightLevel); break;
	case 246:
	{
		const int property = Frame.Pop();
		// The property is on top, with the ID under it replaced by the answer.
		Frame.Top() = Script.GetActorProperty(Frame.Top(), property);
		break;
	}
	case 338:
	case 339:
	{
		const int texture = Frame.Pop();
		// The texture is popped and the ID below is replaced; the final flag is true only for 339.
		Frame.Top() = DLevelScript::DoCheckActorTexture(Frame.Top(), Activator(), texture, opcode == 339);
		break;
	}

	// --- Changes.
	case 245:
	{
		int32_t args[3];
		PopArgs(args);
		// Operands are ID, property and value; ID 0 means the activator alone, any other ID every
		// actor carrying it.
		if (args[0] == 0)
			Script.DoSetActorProperty(Activator(), args[1], args[2]);
		else
			ACS_ForEachActorWithTID(args[0], [&](AActor *actor) { Script.DoSetActorProperty(actor, args[1], args[2]); });
		break;
	}
	case 276:
	{
		// The yaw operand is in 65,536 units a turn, so 16384 sets 90 degrees; with ID 0 and no
		// activator nothing changes.
		const DAngle yaw = DAngle(Frame.Pop() * (360. / 65536));
		const int tid = Frame.Pop();
		if (tid == 0)
		{
			if (AActor *self = Activator())
				self->SetAngle(yaw, false);
		}
		else
			ACS_ForEachActorWithTID(tid, [&](AActor *actor) { actor->SetAngle(yaw, false); });
		break;
	}
	case 332:
	{
		// The pitch is on top and the ID below it; both operands are consumed and nothing is
		// pushed.
		const int pitch = Frame.Pop();
		DoSetActorPitch(Activator(), Frame.Pop(), pitch, false);
		break;
	}
	case 283:
	{
		int32_t args[5];
		PopArgs(args);
		AActor *actor = Single(args[0]);
		// Position operands are 16.16 fixed point, so 0x10000 is 1.0; the last operand is passed
		// on as a flag, and 0 is pushed when no actor matches.
		const DVector3 pos(ACS_FixedToDouble(args[1]), ACS_FixedToDouble(args[2]), ACS_FixedToDouble(args[3]));
		Frame.Push(actor != nullptr && P_MoveThing(actor, pos, args[4] != 0));
		break;
	}
	case 334:
	{
		int32_t args[3];
		PopArgs(args);
		// Operands are ID, state-name handle and the exact-match flag; the count of actors moved
		// is pushed.
		Frame.Push(JumpToState(args[0], Text(args[1]), args[2] != 0));
		break;
	}
	case 335:
	{
		int32_t args[3];
		PopArgs(args);
		const char *type = Text(args[2]);
		// A handle that names no text becomes an empty damage type name.
		Frame.Push(P_Thing_Damage(args[0], Activator(), args[1], FName(type != nullptr ? type : "")));
		break;
	}
	case 252:
	case 280:
	{
		int32_t args[7];
		PopArgs(args);
		Projectile(args, opcode == 280);
		break;
	}
	case 345:
	{
		int32_t args[7];
		PopArgs(args);
		Frame.Push(Morph(args));
		break;
	}
	case 346:
	{
		// The force flag is on top; the ID beneath it is replaced by the number of actors
		// unmorphed.
		const bool force = Frame.Pop() != 0;
		Frame.Top() = Unmorph(Frame.Top(), force);
		break;
	}
	case 244:
	{
		const int weapon = Frame.Pop();
		MarineWeapon(Frame.Pop(), weapon);
		break;
	}
	case 249:
	{
		const char *type = Text(Frame.Pop());
		MarineSprite(Frame.Pop(), type);
		break;
	}
	default: return false;
	}
	return true;
}

// A name handle with no text returns 0 before any actor is looked at; ID 0 yields 1 or 0, any
// other ID the number of actors whose class has the state.
int32_t FActorOps::JumpToState(int tid, const char *name, bool exact)
{
	if (name == nullptr)
		return 0;
	auto jump = [&](AActor *actor) {
		FState *state = static_cast<PClassActor *>(actor->GetClass())->FindStateByString(name, exact);
		if (state == nullptr)
			return false;
		actor->SetState(state, false);
		return true;
	};
	if (tid == 0)
	{
		AActor *self = Activator();
		return self != nullptr && jump(self);
	}
	int count = 0;
	ACS_ForEachActorWithTID(tid, [&](AActor *actor) { count += jump(actor); });
	return count;
}

// Operands: id, player class, monster class, duration, style, morph flash,
// unmorph flash.
int32_t FActorOps::Morph(const int32_t (&args)[7])
{
	// Names are added to the name table here; a name that is no actor class passes null to the
	// morph calls.
	PClassActor *playerClass = ACS_ActorClass(Text(args[1]), true);
	PClassActor *monsterClass = ACS_ActorClass(Text(args[2]), true);
	PClassActor *morphFlash = ACS_ActorClass(Text(args[5]), true);
	PClassActor *unmorphFlash = ACS_ActorClass(Text(args[6]), true);
	AActor *self = Activator();
	player_t *activatorPlayer = self != nullptr ? self->player : nullptr;
	// A player target is morphed on behalf of the asking player: for ID 0 the activator's own
	// player, otherwise the activator's player, which may be null.
	auto morph = [&](AActor *actor, player_t *asker) {
		if (actor->player != nullptr)
			return P_MorphPlayer(asker, actor->player, playerClass, args[3], args[4], morphFlash, unmorphFlash);
		return P_MorphMonster(actor, monsterClass, args[3], args[4], morphFlash, unmorphFlash);
	};
	if (args[0] == 0)
	{
		if (self == nullptr)
			return 0;
		return morph(self, self->player);
	}
	int count = 0;
	for (AActor *actor : ActorsWithTID(args[0]))
		count += morph(actor, activatorPlayer);
	return count;
}

int32_t FActorOps::Unmorph(int tid, bool force)
{
	AActor *self = Activator();
	player_t *activatorPlayer = self != nullptr ? self->player : nullptr;
	// A player's morph is undone on someone's behalf: without an asking
	// player it counts as failed.
	auto unmorph = [&](AActor *actor) {
		if (actor->player != nullptr)
			return activatorPlayer != nullptr && P_UndoPlayerMorph(activatorPlayer, actor->player, 0, force);
		if (actor->IsKindOf(RUNTIME_CLASS(AMorphedMonster)))
			return P_UndoMonsterMorph(static_cast<AMorphedMonster *>(actor), force);
		return false;
	};
	if (tid == 0)
		return self != nullptr && unmorph(self);
	int count = 0;
	for (AActor *actor : ActorsWithTID(tid))
		count += unmorph(actor);
	return count;
}

// Operands: id, spawn type or class name, byte angle, speed and vertical
// speed in eighths, gravity, new ID.
void FActorOps::Projectile(const int32_t (&args)[7], bool byName)
{
	// Byte angles run 256 to a turn, so 1.40625 degrees each: 64 becomes 90 degrees; speeds are in
	// eighths, so 16 becomes 2.0.
	const int type = byName ? 0 : args[1];
	const char *name = byName ? Text(args[1]) : nullptr;
	P_Thing_Projectile(args[0], Activator(), type, name, DAngle(args[2] * 1.40625), args[3] * 0.125, args[4] * 0.125,
	    0, nullptr, args[5], args[6], false);
}

void FActorOps::MarineWeapon(int tid, int weapon)
{
	// Without the marine class, nothing changes; for ID 0 the activator must also be of that
	// class.
	PClass *marine = PClass::FindClass(FName(NAME_ScriptedMarine));
	if (tid == 0)
	{
		AActor *self = Activator();
		if (self != nullptr && marine != nullptr && self->IsKindOf(marine))
			SetMarineWeapon(self, weapon);
		return;
	}
	if (marine == nullptr)
		return;
	ACS_ForEachActorWithTID(tid, [&](AActor *actor) {
		if (actor->IsKindOf(marine))
			SetMarineWeapon(actor, weapon);
	});
}

void FActorOps::MarineSprite(int tid, const char *type)
{
	// The lookup does not add the name to the name table; an unknown type prints a message and
	// leaves every actor unchanged.
	PClassActor *source = ACS_ActorClass(type, false);
	if (source == nullptr)
	{
		Printf("Unknown actor type: %s\n", type != nullptr ? type : "");
		return;
	}
	PClass *marine = PClass::FindClass(FName(NAME_ScriptedMarine));
	if (tid == 0)
	{
		AActor *self = Activator();
		if (self != nullptr && marine != nullptr && self->IsKindOf(marine))
			SetMarineSprite(self, source);
		return;
	}
	if (marine == nullptr)
		return;
	ACS_ForEachActorWithTID(tid, [&](AActor *actor) {
		if (actor->IsKindOf(marine))
			SetMarineSprite(actor, source);
	});
}

} // namespace

bool ACS_ActorOpcode(FACSRunView &frame, int opcode)
{
	// Dereferences the view's script, so the view must carry one.
	FActorOps ops{frame, *frame.Script};
	return ops.Execute(opcode);
}
