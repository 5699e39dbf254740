// Spawning map things: the editor number decides whether a thing is an
// actor, a player or deathmatch start, a polyobject spot or a sound-sequence
// override, and the game's mode, skill and class filters decide whether it
// appears at all.

#include "playsim/p_spawnmapthing.h"

#include "actors/info.h"
#include "actors/sprites.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/numconv.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_editornums.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "maploader/compatibility.h"
#include "maploader/mapthing.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/po_man.h"
#include "player/a_pickups.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"

namespace
{

// Special numbers of editor-number entries without a class.
enum
{
	SMT_Player1Start = 1,
	SMT_Player8Start = 8,
	SMT_DeathmatchStart = 9,
	SMT_SSeqOverride = 10,
	SMT_PolyAnchor = 11,
	SMT_PolySpawnHurt = 14,
};

// Map things keep the class's render style with this number.
constexpr uint32_t STYLE_KEEP = 14;

const AActor *ClassDefaults(PClassActor *cls)
{
	return reinterpret_cast<const AActor *>(cls->DefaultInstance);
}

// The map's compatibility setting that keeps old bobbing things at their
// given height.
bool FloatBobCompat()
{
	return (ib_compatflags & BCOMPATF_FLOATBOB) != 0;
}

// Whether the thing passes the game mode, skill and player class filters.
bool PassesFilters(const FMapThing *mthing)
{
	const uint32_t modemask = deathmatch ? MTF_DEATHMATCH : multiplayer ? MTF_COOPERATIVE : MTF_SINGLE;
	if (!(mthing->flags & modemask))
		return false;

	if (!(mthing->skillmask & G_SkillProperty(SKILLP_SpawnFilter)))
		return false;

	if (!multiplayer)
	{
		const int spawnmask = players[consoleplayer].GetSpawnClass();
		if (spawnmask != 0 && !(mthing->classmask & spawnmask))
			return false;
	}
	else if (!deathmatch)
	{
		// A player whose class has no bits lets every thing spawn.
		int spawnmask = 0;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (!playeringame[i])
				continue;
			const int mask = players[i].GetSpawnClass();
			if (mask == 0)
			{
				spawnmask = 0;
				break;
			}
			spawnmask |= mask;
		}
		if (spawnmask != 0 && !(mthing->classmask & spawnmask))
			return false;
	}
	return true;
}

// Remembers a start of player p, and spawns the player when starts are
// not chosen later.
AActor *RegisterPlayerStart(FMapThing *mthing, int p, int position)
{
	if (mthing->args[0] != position)
		return nullptr;

	FPlayerStart start;
	start.pos = mthing->pos;
	start.angle = mthing->angle;
	start.type = int16_t(p + 1);
	playerstarts[p] = start;

	const bool random = (level.flags2 & LEVEL2_RANDOMPLAYERSTARTS) != 0;
	if (random)
		AllPlayerStarts.Push(start);
	else
	{
		// A later start of one player overrides the earlier one.
		bool replaced = false;
		for (FPlayerStart &other : AllPlayerStarts)
		{
			if (other.type == start.type)
			{
				other = start;
				replaced = true;
				break;
			}
		}
		if (!replaced)
			AllPlayerStarts.Push(start);
	}

	if (deathmatch || random)
		return nullptr;
	const int flags = (level.flags2 & LEVEL2_SPAWNWITHWEAPONRAISED) ? SPF_WEAPONFULLYUP : 0;
	return P_SpawnPlayer(&playerstarts[p], p, flags);
}

void OverrideSoundSequence(const FMapThing *mthing)
{
	int type = mthing->args[0];
	if (type == 255)
		type = -1;
	if (type > 63)
	{
		Printf("Sound sequence %d out of range\n", type);
		return;
	}
	sector_t *sector = P_PointInSubsector(mthing->pos.X, mthing->pos.Y)->sector;
	sector->seqType = int16_t(type);
}

// The class to spawn: the entry's, replaced, or "Unknown" for a class that
// cannot be shown. Null when even that is missing.
PClassActor *SpawnClass(const FMapThing *mthing, PClassActor *cls)
{
	cls = cls->GetReplacement();
	const FState *state = ClassDefaults(cls)->SpawnState;
	if (state != nullptr && unsigned(state->sprite) < sprites.Size() && sprites[state->sprite].numFrames != 0)
		return cls;

	Printf("%s at (%.1f, %.1f) has no frames\n", cls->TypeIdent.GetChars(), mthing->pos.X, mthing->pos.Y);
	PClass *unknown = PClass::FindClass("Unknown");
	if (unknown == nullptr || !unknown->InheritsFrom(RUNTIME_CLASS(AActor)))
		return nullptr;
	return static_cast<PClassActor *>(unknown);
}

// The rules of the game that keep a class out of this map.
bool GameExcludes(const FMapThing *mthing, const AActor *defaults)
{
	const bool cooperative = multiplayer && !deathmatch;
	const bool dmonly = (mthing->flags & (MTF_DEATHMATCH | MTF_SINGLE)) == MTF_DEATHMATCH;

	if (deathmatch && (defaults->flags & MF_NOTDMATCH))
		return true;
	if (cooperative && (dmflags2 & DF2_NO_THING_SPAWN) && dmonly)
		return true;
	if (cooperative && (dmflags & DF_NO_WEAPON_SPAWN) && (defaults->flags7 & MF7_WEAPONSPAWN) && dmonly)
		return true;
	if (((level.flags2 & LEVEL2_NOMONSTERS) || (dmflags & DF_NO_MONSTERS)) && (defaults->flags3 & MF3_ISMONSTER))
		return true;
	if ((deathmatch || alwaysapplydmflags) && defaults->IsKindOf(RUNTIME_CLASS(AInventory)))
	{
		const uint32_t itemflags = static_cast<const AInventory *>(defaults)->ItemFlags;
		if ((dmflags & DF_NO_HEALTH) && (itemflags & IF_ISHEALTH))
			return true;
		if ((dmflags & DF_NO_ARMOR) && (itemflags & IF_ISARMOR))
			return true;
	}
	return false;
}

// The thing's own settings over the class's defaults.
void ApplyThingSettings(AActor *mobj, const FMapThing *mthing)
{
	mobj->SpawnPoint = mthing->pos;
	mobj->SpawnAngle = uint16_t(mthing->angle);
	mobj->SpawnFlags = mthing->flags;
	if (mthing->floatbobphase >= 0 && mthing->floatbobphase < 64)
		mobj->FloatBobPhase = uint8_t(mthing->floatbobphase);

	if (mthing->gravity < 0)
		mobj->Gravity = -mthing->gravity;
	else if (mthing->gravity > 0)
		mobj->Gravity *= mthing->gravity;
	else
	{
		mobj->flags |= MF_NOGRAVITY;
		mobj->Gravity = 0;
	}

	// A bobbing thing under the old bobbing keeps the height it was given.
	if (!(mobj->specialf1 != 0 && (mobj->flags2 & MF2_FLOATBOB) && FloatBobCompat()))
		P_FindFloorCeiling(mobj, FLOORCEIL_SAMESECTOR | FLOORCEIL_3DONLY | FLOORCEIL_3DLIMIT);

	if (!(mobj->flags2 & MF2_ARGSDEFINED))
	{
		mobj->special = mthing->special;
		for (int i = 0; i < 5; i++)
			mobj->args[i] = mthing->args[i];
	}

	mobj->tid = mthing->id;
	mobj->AddToHash();

	mobj->angle = DAngle(double(mthing->angle));
	mobj->PrevAngles.Yaw = mobj->angle;

	if (mthing->conversation > 0)
	{
		const int root = GetConversation(mthing->conversation);
		if (root != -1)
		{
			mobj->ConversationRoot = root;
			mobj->Conversation = CalvurDialogues[root];
		}
	}

	if (mthing->alpha >= 0)
		mobj->Alpha = mthing->alpha;
	if (mthing->renderstyle != STYLE_KEEP)
		mobj->RenderStyle = LegacyRenderStyles[mthing->renderstyle < STYLE_Count ? mthing->renderstyle : 0];
	if (mthing->scale.X != 0)
		mobj->Scale.X = mthing->scale.X * mobj->Scale.X;
	if (mthing->scale.Y != 0)
		mobj->Scale.Y = mthing->scale.Y * mobj->Scale.Y;
	if (mthing->pitch)
		mobj->pitch = DAngle(double(mthing->pitch));
	if (mthing->roll)
		mobj->roll = DAngle(double(mthing->roll));
	if (mthing->score)
		mobj->Score = mthing->score;
	if (mthing->fillcolor)
		mobj->fillcolor = mthing->fillcolor;
}

// The thing's health factor: above 0 scales the class's health, below 0 is
// the health itself, 0 spawns the actor dead.
void ApplyHealth(AActor *mobj, double factor)
{
	if (factor > 0)
		mobj->health = TruncToInt32(factor * mobj->health);
	else
		mobj->health = -TruncToInt32(factor);
	if (factor == 0)
		mobj->CallDie(nullptr, nullptr);
	else if (factor != 1)
		mobj->StartHealth = mobj->health;
}

} // namespace

AActor *P_SpawnMapThing(FMapThing *mthing, int position)
{
	if (mthing->type == 0 || mthing->type == -1)
		return nullptr;

	FYelkEdEntry *mentry = mthing->edentry;
	if (mentry == nullptr)
	{
		Printf("Unknown type %i at (%.1f, %.1f)\n", mthing->type, mthing->pos.X, mthing->pos.Y);
		mentry = YelkEdMap.CheckKey(0);
		if (mentry == nullptr)
			return nullptr;
	}

	// An entry without a class and without a special spawns nothing on purpose.
	if (mentry->ActorClass == nullptr && mentry->SpecialNum <= 0)
		return nullptr;

	if (mentry->ArgsGiven > 0)
	{
		if (mentry->ActorClass != nullptr)
			mthing->special = mentry->SpecialNum;
		for (int i = 0; i < mentry->ArgsGiven && i < 5; i++)
			mthing->args[i] = mentry->ArgValues[i];
	}

	int pnum = -1;
	if (mentry->ActorClass == nullptr)
	{
		const int special = mentry->SpecialNum;
		if (special >= SMT_Player1Start && special <= SMT_Player8Start)
			pnum = special - SMT_Player1Start;
		else if (special == SMT_DeathmatchStart)
		{
			FPlayerStart start;
			start.pos = mthing->pos;
			start.angle = mthing->angle;
			start.type = 0;
			deathmatchstarts.Push(start);
			return nullptr;
		}
		else if (special >= SMT_PolyAnchor && special <= SMT_PolySpawnHurt)
		{
			auto *spot = new FPolySpawnRecord;
			spot->pos = mthing->pos.XY();
			spot->angle = mthing->angle;
			spot->type = int16_t(special);
			spot->next = polyspawns;
			polyspawns = spot;
			if (special != SMT_PolyAnchor)
				po_NumPolyobjs++;
			return nullptr;
		}
	}

	if ((pnum < 0 || (level.flags & LEVEL_FILTERSTARTS)) && !PassesFilters(mthing))
		return nullptr;

	if (pnum >= 0)
		return RegisterPlayerStart(mthing, pnum, position);

	if (mentry->ActorClass == nullptr)
	{
		if (mentry->SpecialNum == SMT_SSeqOverride)
			OverrideSoundSequence(mthing);
		return nullptr;
	}

	PClassActor *cls = SpawnClass(mthing, mentry->ActorClass);
	if (cls == nullptr)
		return nullptr;
	const AActor *defaults = ClassDefaults(cls);
	if (GameExcludes(mthing, defaults))
		return nullptr;

	const double sz = (defaults->flags & MF_SPAWNCEILING) ? ZPOS_CEILING
	                  : (defaults->flags2 & MF2_SPAWNFLOAT) ? ZPOS_RANDOM
	                                                        : ZPOS_FLOOR;
	AActor *mobj = AActor::StaticSpawn(cls, DVector3(mthing->pos.XY(), sz), NO_REPLACE, true);
	if (sz == ZPOS_FLOOR)
	{
		mobj->pos.Z += mthing->pos.Z;
		if ((mobj->flags2 & MF2_FLOATBOB) && FloatBobCompat())
			mobj->specialf1 = mthing->pos.Z;
	}
	else if (sz == ZPOS_CEILING)
		mobj->pos.Z -= mthing->pos.Z;

	if ((mobj->flags2 & MF2_FLOORCLIP) && !(mobj->flags3 & MF3_SPECIALFLOORCLIP))
		mobj->AdjustFloorClip();

	ApplyThingSettings(mobj, mthing);

	mobj->CallBeginPlay();
	if (mobj->ObjFlags & ObjDestroyed)
		return nullptr;
	mobj->LevelSpawned();
	if (mobj->ObjFlags & ObjDestroyed)
		return nullptr;

	ApplyHealth(mobj, mthing->health);
	return mobj;
}
