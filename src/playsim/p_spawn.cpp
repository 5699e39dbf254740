// Making actors: every actor enters the world through StaticSpawn, placed,
// linked and counted in its spawn state.

#include "playsim/p_spawn.h"

#include <cfloat>
#include <cstring>

#include "actors/info.h"
#include "actors/states.h"
#include "core/i_error.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_skill.h"
#include "maploader/r_defs.h"
#include "network/b_bot.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "player/d_player.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "playsim/p_map.h"
#include "scripting/vm/vm.h"

// Creates the actor, enters its spawn state without running its action, links it into the world
// and settles its Z, first from the sector planes and again after the floor and ceiling lookup.
// Things not spawned from the map then get BeginPlay here, and nullptr is returned if that
// destroys the actor. Kill, item and secret totals are counted last.
AActor *AActor::StaticSpawn(PClassActor *type, const DVector3 &pos, replace_t allowreplacement, bool SpawningMapThing)
{
	if (type == nullptr)
		I_Error("Tried to spawn a class-less actor\n");
	if (allowreplacement)
		type = type->GetReplacement(true);

	auto *actor = static_cast<AActor *>(type->CreateNew());

	actor->ConversationRoot = GetConversation(type->TypeIdent);
	// A negative root means the class has no conversation.
	actor->Conversation = actor->ConversationRoot >= 0 ? CalvurDialogues[actor->ConversationRoot] : nullptr;

	actor->pos = pos;
	actor->picnum.SetInvalid();
	// Because pos never equals this value, the first UpdateRenderSectorList call builds the render
	// lists.
	actor->RenderListPos = DVector3(FLT_MAX, FLT_MAX, FLT_MAX);
	actor->health = actor->SpawnHealth();

	// Zero gravity implies no gravity at all.
	if (actor->Gravity == 0)
		actor->flags |= MF_NOGRAVITY;

	// Spawns made while bots think draw from pr_botspawnmobj, so they do not advance pr_spawnmobj.
	FRandom &rng = bglobal.Thinking ? pr_botspawnmobj : pr_spawnmobj;

	if (actor->flags3 & MF3_ISMONSTER)
	{
		if (G_SkillProperty(SKILLP_InstantReaction) || (actor->flags5 & MF5_ALWAYSFAST) ||
		    (dmflags & DF_INSTANT_REACTION))
			actor->reactiontime = 0;
		// The value rng() & 7 lies in 0..7.
		actor->LastLookPlayerNumber = int8_t(rng() & 7);
		actor->TIDtoHate = 0;
	}

	// The spawn state is entered as it stands: no action, no fast or slow
	// durations, no special sprites.
	FState *st = actor->SpawnState;
	actor->curstate = st;
	if (st != nullptr)
	{
		actor->tics = st->Tics;
		// A random 0..TicRange is added: Tics 4 with TicRange 2 gives 4, 5 or 6.
		if (st->TicRange != 0)
			actor->tics += int(FState::pr_statetics.GenRand32() % (uint32_t(st->TicRange) + 1));
		actor->sprite = st->sprite;
		actor->frame = st->Frame;
		if (st->FlagBits & FState::bFullbright)
			actor->renderflags |= RF_FULLBRIGHT;
		else
			actor->renderflags &= ~RF_FULLBRIGHT;
	}
	actor->touchingSectors = nullptr;
	actor->touchingSectorPortals = nullptr;

	// FastSpeed is read only when it is a double, copied from the class's meta block or from the
	// actor's own bytes at the field's offset. A negative value keeps Speed.
	if (G_SkillProperty(SKILLP_FastMonsters) || (dmflags & DF_FAST_MONSTERS))
	{
		auto *field = dyn_cast<PField>(type->TypeSymbols.FindSymbol(NAME_FastSpeed, true));
		if (field != nullptr && field->FieldType == TypeFloat64)
		{
			const uint8_t *base = (field->FieldFlags & VFLAG_Meta) ? type->MetaBlock
			                                                      : reinterpret_cast<const uint8_t *>(actor);
			double fastspeed;
			memcpy(&fastspeed, base + field->FieldOffset, sizeof(fastspeed));
			if (fastspeed >= 0)
				actor->Speed = fastspeed;
		}
	}

	// The actor must be linked before the reads below, which depend on actor->Sector.
	actor->LinkToWorld(nullptr, SpawningMapThing, nullptr);

	actor->Prev = actor->pos;
	actor->PrevAngles = DRotator(actor->pitch, actor->angle, actor->roll);
	actor->PrevPortalGroup = actor->Sector != nullptr ? actor->Sector->PortalGroup : 0;

	sector_t *sector = actor->Sector;
	if (sector != nullptr)
	{
		actor->dropoffz = actor->floorz = sector->floorplane.ZatPoint(pos.X, pos.Y);
		actor->ceilingz = sector->ceilingplane.ZatPoint(pos.X, pos.Y);
	}
	// This first pass uses the sector planes; ZPOS_RANDOM starts at the floor and is worked out
	// below.
	if (pos.Z == ZPOS_FLOOR || pos.Z == ZPOS_RANDOM)
		actor->pos.Z = actor->floorz;
	else if (pos.Z == ZPOS_CEILING)
		actor->pos.Z = actor->ceilingz - actor->Height;

	const bool isplayer = type->InheritsFrom(RUNTIME_CLASS(APlayerPawn));
	// Map things and non-interacting players take the sector's planes as they are. Other players
	// use P_FindFloorCeiling with no flags, and everything else uses it in spawn-position mode.
	if (sector != nullptr && (SpawningMapThing || (isplayer && (actor->flags5 & MF5_NOINTERACTION))))
	{
		actor->floorsector = actor->ceilingsector = sector;
		actor->floorpic = sector->GetTexture(sector_t::floor);
		actor->ceilingpic = sector->GetTexture(sector_t::ceiling);
		actor->floorterrain = sector->terrainnum[sector_t::floor];
	}
	else if (isplayer)
		P_FindFloorCeiling(actor, 0);
	else
		P_FindFloorCeiling(actor, FLOORCEIL_SPAWNPOS);

	actor->SpawnPoint.X = pos.X;
	actor->SpawnPoint.Y = pos.Y;
	// This second pass uses the floorz and ceilingz from the lookup above.
	if (pos.Z == ZPOS_FLOOR)
		actor->pos.Z = actor->floorz;
	else if (pos.Z == ZPOS_CEILING)
		actor->pos.Z = actor->ceilingz - actor->Height;
	else if (pos.Z == ZPOS_RANDOM)
	{
		// Space is the room left under the ceiling for the actor's height. Above 48, Z = floorz +
		// 40 + (0..255) * (space - 40) / 256; with space 168, that is floorz + 40 up to floorz +
		// 167.5.
		double space = actor->ceilingz - actor->Height - actor->floorz;
		if (space > 48)
			actor->pos.Z = actor->floorz + 40 + double(rng() & 255) * (space - 40) / 256;
		else
			actor->pos.Z = actor->floorz;
	}
	else
	{
		double floor = sector != nullptr ? sector->floorplane.ZatPoint(actor->pos.X, actor->pos.Y) : 0;
		// For an explicit Z, SpawnPoint.Z keeps the height above the floor.
		actor->SpawnPoint.Z = actor->pos.Z - floor;
	}

	// A phase of 255 is replaced by a random one in 0..255.
	if (actor->FloatBobPhase == 255)
		actor->FloatBobPhase = uint8_t(rng.GenRand32() & 255);

	if (actor->flags2 & MF2_FLOORCLIP)
	{
		if (!(actor->flags3 & MF3_SPECIALFLOORCLIP))
			actor->AdjustFloorClip();
	}
	else
		actor->Floorclip = 0;

	actor->UpdateWaterLevel(false);

	// Map things skip BeginPlay here; P_SpawnMapThing calls it after applying the thing's
	// settings.
	if (!SpawningMapThing)
	{
		actor->CallBeginPlay();
		if (actor->ObjFlags & ObjDestroyed)
			return nullptr;
	}

	// Clearing MF_FRIENDLY before the count below makes such monsters count toward total_monsters.
	if ((level.flags & LEVEL_NOALLIES) && actor->player == nullptr)
		actor->flags &= ~MF_FRIENDLY;

	if ((actor->flags & MF_COUNTKILL) && !(actor->flags & MF_FRIENDLY))
		level.total_monsters++;
	if (actor->flags & MF_COUNTITEM)
		level.total_items++;
	if (actor->flags5 & MF5_COUNTSECRET)
		level.total_secrets++;

	actor->flags8 |= MF8_CARRYPENDING;
	return actor;
}

PClassActor *ClassForSpawn(FName classname)
{
	PClass *cls = PClass::FindClass(classname);
	if (cls == nullptr)
		I_Error("Attempt to spawn actor of unknown type '%s'\n", classname.GetChars());
	if (!cls->InheritsFrom(RUNTIME_CLASS(AActor)))
		I_Error("Attempt to spawn non-actor of type '%s'\n", classname.GetChars());
	return static_cast<PClassActor *>(cls);
}

namespace
{

// Spawn(class<Actor> type, vector3 pos = (0, 0, 0), int replace = NO_REPLACE),
// static.
int AActor_Spawn(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Arguments: 0 is the type, 1 to 3 the position, and 4 the replace switch.
	auto *type = static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, 0));
	if (type == nullptr)
		NullParam("type");
	const DVector3 pos(VMReadFloat(params, defaults, numparams, 1), VMReadFloat(params, defaults, numparams, 2),
	    VMReadFloat(params, defaults, numparams, 3));
	const int replace = VMReadInt(params, defaults, numparams, 4);
	AActor *actor = AActor::StaticSpawn(type, pos, replace != 0 ? ALLOW_REPLACE : NO_REPLACE, false);
	// Without a return slot the actor is still spawned, and only the result is dropped.
	if (numrets < 1)
		return 0;
	rets[0].SetObject(actor);
	return 1;
}

VMNativeFunction *AActor_Spawn_VMPtr;
const AFuncDesc AActor_Spawn_Desc = {"AActor", "Spawn", AActor_Spawn, &AActor_Spawn_VMPtr};

} // namespace

AREG_RECORD(AActor_Spawn_Desc);
