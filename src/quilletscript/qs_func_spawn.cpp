// The object built-ins that make actors or change their state machine:
// spawning things, explosions and shots, counting them, entering named
// states, waking and raising them.

#include "actors/info.h"
#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "objects/dobjtype.h"
#include "player/a_pickups.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_map.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_parser.h"
#include "quilletscript/qs_thinker.h"
#include "sound/s_sound.h"

namespace
{

// The sound channels the legacy built-ins play on.
constexpr int LegacyVoiceChannel = 2;
// The death sound of spawnexplosion plays on this channel; spawnshot2's see sound uses the voice
// channel.
constexpr int LegacyBodyChannel = 4;

// The floor under a point of the map.
double FloorAt(double x, double y)
{
	// Finds the sector through the subsector that holds the point. On a sloped floor, the height
	// is taken at that exact point.
	sector_t *sector = P_PointInSubsector(x, y)->sector;
	return sector->floorplane.ZatPoint(x, y);
}

// "objstate" numbers 1 to 9.
const ENamedName LegacyStates[9] = {NAME_Spawn, NAME_See, NAME_Missile, NAME_Melee, NAME_Pain, NAME_Death,
    NAME_Raise, NAME_XDeath, NAME_Crash};

// The actors of exactly that class, as "thingcount" counts them.
int CountExactClass(PClassActor *cls, bool aliveonly)
{
	// Inventory classes count only items with no owner and ignore aliveonly. Other classes count
	// every actor, or only those with health above 0 when aliveonly is set.
	const bool item = cls->InheritsFrom(RUNTIME_CLASS(AInventory));
	int count = 0;
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	for (DThinker *thinker = it.Next(); thinker != nullptr; thinker = it.Next())
	{
		auto *mo = static_cast<AActor *>(thinker);
		// Exact class match, so subclasses of cls are not counted.
		if (mo->GetClass() != cls)
			continue;
		if (item)
		{
			if (static_cast<AInventory *>(mo)->Owner == nullptr)
				count++;
		}
		else if (!aliveonly || mo->health > 0)
			count++;
	}
	return count;
}

} // namespace

// Accepts three forms: a class name, an actor whose own class is taken, or a legacy number that
// indexes ThingTypes.
PClassActor *T_GetMobjType(const svalue_t &arg)
{
	if (arg.type == SV_STRING)
	{
		PClassActor *cls = PClass::FindActor(arg.string.GetChars());
		if (cls == nullptr)
			script_error("unknown object type: %s\n", arg.string.GetChars());
		return cls;
	}
	if (arg.type == SV_MOBJ)
	{
		AActor *mo = actorvalue(arg);
		// A mobj value that resolves to no actor gives null, which every caller treats as nothing
		// to do.
		return mo != nullptr ? static_cast<PClassActor *>(mo->GetClass()) : nullptr;
	}
	const int index = intvalue(arg);
	// One unsigned compare rejects both negative and too-large numbers. The second test rejects
	// entries whose name found no class at start-up.
	if (unsigned(index) >= unsigned(NUMTHINGTYPES) || ThingTypes[index] == nullptr)
		script_error("unknown object type: %i\n", index);
	return ThingTypes[index];
}

void FParser::SF_Spawn()
{
	CheckArgs(3);
	PClassActor *type = T_GetMobjType(ArgValues[0]);
	if (type == nullptr)
		return;
	const double x = floatvalue(ArgValues[1]);
	const double y = floatvalue(ArgValues[2]);
	// The angle defaults to 0 when no fourth argument is given.
	const DAngle angle = DAngle(ArgCount > 3 ? floatvalue(ArgValues[3]) : 0.);
	// With fewer than five arguments, the thing goes on the floor. A fifth argument gives z, which
	// a nonzero sixth makes relative to the floor at (x, y): z 16 over a floor at 64 gives 80.
	double z = ZPOS_FLOOR;
	if (ArgCount > 4)
	{
		z = floatvalue(ArgValues[4]);
		if (ArgCount > 5 && intvalue(ArgValues[5]) != 0)
			z += FloorAt(x, y);
	}
	AActor *mo = AActor::StaticSpawn(type, DVector3(x, y, z), ALLOW_REPLACE);
	if (mo != nullptr)
	{
		mo->angle = angle;
		DQuilletThinker *thinker = DQuilletThinker::ActiveThinker;
		// The active thinker's nocheckposition setting turns the fit test off. With no active
		// thinker, the test always runs.
		const bool check = thinker == nullptr || !thinker->nocheckposition;
		if (check && !P_TestMobjLocation(mo))
		{
			// A thing that does not fit never counts for the level.
			if (mo->flags & MF_COUNTKILL)
				level.total_monsters--;
			if (mo->flags & MF_COUNTITEM)
				level.total_items--;
			mo->Destroy();
			mo = nullptr;
		}
	}
	// The result is null when spawning failed or the thing did not fit.
	ReturnValue.SetMobj(mo);
}

void FParser::SF_SpawnExplosion()
{
	CheckArgs(3);
	PClassActor *type = T_GetMobjType(ArgValues[0]);
	if (type == nullptr)
		return;
	const double x = floatvalue(ArgValues[1]);
	const double y = floatvalue(ArgValues[2]);
	// Without a fourth argument, the explosion starts on the floor at (x, y).
	const double z = ArgCount > 3 ? floatvalue(ArgValues[3]) : FloorAt(x, y);
	AActor *spawn = AActor::StaticSpawn(type, DVector3(x, y, z), ALLOW_REPLACE);
	int result = 0;
	if (spawn != nullptr)
	{
		spawn->ClearCounters();
		// The sound and position are copied before SetState, because the actor may no longer exist
		// after it.
		const FSoundID sound = spawn->DeathSound;
		const DVector3 pos = spawn->pos;
		// The result is SetState's boolean return value, converted to 0 or 1.
		result = spawn->SetState(spawn->FindState(NAME_Death));
		// A death state that ends at once has destroyed the actor: the
		// sound then comes from where it stood.
		if (sound != 0)
		{
			if (spawn->ObjFlags & ObjDestroyed)
				S_Sound(pos, LegacyBodyChannel, sound, 1.f, ATTN_NORM);
			else
				S_Sound(spawn, LegacyBodyChannel, sound, 1.f, ATTN_NORM);
		}
	}
	ReturnValue.SetInt(result);
}

void FParser::SF_SpawnMissile()
{
	CheckArgs(3);
	AActor *source = actorvalue(ArgValues[0]);
	AActor *target = actorvalue(ArgValues[1]);
	PClassActor *type = T_GetMobjType(ArgValues[2]);
	if (source != nullptr && target != nullptr && type != nullptr)
		P_SpawnMissile(source, target, type);
	ReturnValue.SetInt(0);
}

void FParser::SF_SpawnShot2()
{
	CheckArgs(2);
	// A negative integer first argument stands for the script's trigger. Any other value is read
	// as an actor.
	AActor *source = ArgValues[0].type == SV_INT && ArgValues[0].value < 0 ? Script->trigger.Get()
	                                                                          : actorvalue(ArgValues[0]);
	const double zoffset = ArgCount > 2 ? floatvalue(ArgValues[2]) : 0.;
	PClassActor *type = T_GetMobjType(ArgValues[1]);
	if (source == nullptr || type == nullptr)
		return;
	// Spawns at the source's position, raised by zoffset.
	AActor *shot = AActor::StaticSpawn(type, source->pos + DVector3(0., 0., zoffset), ALLOW_REPLACE);
	if (shot != nullptr)
	{
		S_Sound(shot, LegacyVoiceChannel, shot->SeeSound, 1.f, ATTN_NORM);
		shot->target = source;
		shot->angle = source->angle;
		// Velocity is added along the source's facing: angle 0 with Speed 20 adds 20 to Vel.X and
		// 0 to Vel.Y.
		shot->Vel.X += shot->angle.Cos() * shot->Speed;
		shot->Vel.Y += shot->angle.Sin() * shot->Speed;
		// The spawn check is given the source's radius. A shot that fails it makes the result
		// null.
		if (!P_CheckMissileSpawn(shot, source->radius))
			shot = nullptr;
	}
	ReturnValue.SetMobj(shot);
}

void FParser::SF_ThingCount()
{
	CheckArgs(1);
	PClassActor *type = T_GetMobjType(ArgValues[0]);
	if (type == nullptr)
		return;
	const bool aliveonly = ArgCount > 1 && intvalue(ArgValues[1]) != 0;
	// Counts the replacement of the given class, then that class's own replacement if it differs.
	// A class replaced twice counts both stages.
	PClassActor *cls = type->GetReplacement();
	int count = CountExactClass(cls, aliveonly);
	PClassActor *replacement = cls->GetReplacement();
	if (replacement != cls)
		count += CountExactClass(replacement, aliveonly);
	ReturnValue.SetInt(count);
}

void FParser::SF_ObjState()
{
	CheckArgs(1);
	AActor *mo;
	int number;
	if (ArgCount == 1)
	{
		mo = Script->trigger;
		number = intvalue(ArgValues[0]);
	}
	else if (ArgCount == 2)
	{
		mo = actorvalue(ArgValues[0]);
		number = intvalue(ArgValues[1]);
	}
	else
		return;
	// Numbers 1 to 9 map to LegacyStates entries 0 to 8; for example, 6 selects NAME_Death.
	if (number < 1 || number > 9)
		script_error("objstate: invalid state");
	if (mo == nullptr)
		return;
	// Entering a state the class lacks would remove the actor: a class
	// without it is left as it is.
	FState *state = mo->FindState(LegacyStates[number - 1]);
	ReturnValue.SetInt(state != nullptr && mo->SetState(state) ? 1 : 0);
}

void FParser::SF_ObjAwaken()
{
	// ObjectArgument resolves the actor, and the script's trigger is passed in as the activator.
	AActor *mo = ObjectArgument(0);
	if (mo != nullptr)
		mo->CallActivate(Script->trigger);
}

void FParser::SF_Resurrect()
{
	CheckArgs(1);
	AActor *mo = actorvalue(ArgValues[0]);
	if (mo == nullptr)
		return;
	// Only a class with a Raise state can be resurrected, and only when entering it succeeds.
	FState *raise = mo->FindState(NAME_Raise);
	if (raise == nullptr)
		return;
	if (!mo->SetState(raise))
		return;
	// Height and radius are restored from the class defaults before Revive is called.
	const AActor *def = GetDefaultByType(mo->GetClass());
	if (def != nullptr)
	{
		mo->Height = def->Height;
		mo->radius = def->radius;
	}
	mo->Revive();
	// The target is cleared after Revive, so the revived actor keeps no earlier target.
	mo->target = nullptr;
}
