// Sector movement: the actors a moving floor or ceiling touches are
// carried, lifted, pushed down or crushed.

#include "playsim/p_changesector.h"

#include <algorithm>
#include <cmath>

#include "combat/p_effects.h"
#include "combat/p_interaction.h"
#include "console/c_cvars.h"
#include "core/m_random.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_fakefloortriggers.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_secnodes.h"
#include "playsim/p_traverse.h"
#include "sound/s_sound.h"
#include "swrenderer/view/r_pastviewer.h"

// cl_bloodtype controls crush blood. Above 1 it hides the spawned blood actor, and above 0 it
// draws a splash, so 0 gives only the actor, 1 gives both and 2 gives only the splash.
EXTERN_CVAR(Int, cl_bloodtype)

TArray<AActor *> intersectors;

namespace
{

FRandom pr_crunch("DoCrunch");


using FChangeCallback = void (*)(AActor *, FChangePosition *);

// An instant plane move carries the actor without interpolation: its last
// snapshot moves as far as it did.
void SkipInterpolation(AActor *thing, double dz, const FChangePosition *cpos)
{
	// Shifting Prev.Z by the same dz makes the carried actor show no movement between its snapshot
	// and its new height.
	if (!cpos->immediate)
		return;
	thing->Prev.Z += dz;
	if (thing->CheckLocalView(consoleplayer))
		R_ResetViewInterpolation();
}

void MoveViewWithBody(AActor *thing, double oldz)
{
	// The player's view height moves by exactly as much as the body did.
	if (thing->player != nullptr && thing->player->mo == thing)
		thing->player->viewz += thing->pos.Z - oldz;
}

// Whether an overlapping actor counts for a push at all.
bool Intersects(AActor *actor, AActor *thing, const FMultiBlockThingsIterator::CheckResult &cres)
{
	// The overlap is checked as a square around cres.Position. For example, radii 16 and 20
	// overlap when both axis distances are below 36.
	const double blockdist = actor->radius + thing->radius;
	if (std::fabs(thing->pos.X - cres.Position.X) >= blockdist || std::fabs(thing->pos.Y - cres.Position.Y) >= blockdist)
		return false;
	if (!(thing->flags & MF_SOLID) || (thing->flags & MF_SPECIAL))
		return false;
	if ((thing->flags & MF_CORPSE) && !(actor->flags & MF_ICECORPSE))
		return false;
	if (thing == actor)
		return false;
	// Overlapping actors that are neither monsters nor CANPASS never stood
	// on each other.
	return ((thing->flags2 | actor->flags2) & MF2_CANPASS) || ((thing->flags3 | actor->flags3) & MF3_ISMONSTER);
}

// Appends matching actors to the global intersectors without clearing it. Noclip and non-solid
// actors find nothing.
template<class Above>
void FindIntersectors(AActor *actor, Above isAbove)
{
	if ((actor->flags & MF_NOCLIP) || !(actor->flags & MF_SOLID))
		return;
	FPortalGroupArray check;
	FMultiBlockThingsIterator it(check, actor, -1, true);
	FMultiBlockThingsIterator::CheckResult cres;
	while (it.Next(&cres))
	{
		if (Intersects(actor, cres.thing, cres) && isAbove(cres.thing))
			intersectors.Push(cres.thing);
	}
}

// The skips every push shares; true when the pushed actor is passed over.
bool PassesThrough(AActor *thing, AActor *intersect)
{
	if ((thing->flags6 & MF6_THRUSPECIES) && thing->GetSpecies() == intersect->GetSpecies())
		return true;
	if ((thing->flags & MF_MISSILE) && (intersect->flags2 & MF2_REFLECTIVE) && (intersect->flags7 & MF7_THRUREFLECT))
		return true;
	return !P_CanCollideWith(thing, intersect);
}

// Bridges and heavier things that are not monsters are not carried along.
bool Unmovable(const AActor *thing, const AActor *intersect)
{
	// Any actor that makes this true makes the push return 2.
	return !(intersect->flags2 & MF2_CANPASS) || (!(intersect->flags3 & MF3_ISMONSTER) && intersect->Mass > thing->Mass) ||
	       (intersect->flags4 & MF4_ACTLIKEBRIDGE);
}

// Runs the callback over every actor touching the sector. A callback may
// change the list, so each round starts again at its head and takes the
// first node not yet seen.
void WalkTouchingActors(sector_t *sector, FChangePosition *cpos, FChangeCallback first, FChangeCallback second = nullptr)
{
	// Clearing every seen flag first lets the loop below handle each node at most once, even
	// though it restarts from the head each round.
	for (msecnode_t *n = sector->touching_thinglist; n != nullptr; n = n->ownernext)
		n->seen = false;
	for (;;)
	{
		msecnode_t *n = sector->touching_thinglist;
		while (n != nullptr && n->seen)
			n = n->ownernext;
		if (n == nullptr)
			return;
		n->seen = true;
		AActor *thing = n->thing;
		// Actors kept out of the blockmap are passed over unless they move with the sector.
		if ((thing->flags & MF_NOBLOCKMAP) && !(thing->flags5 & MF5_MOVEWITHSECTOR))
			continue;
		first(thing, cpos);
		if (second != nullptr)
			second(thing, cpos);
	}
}

FChangeCallback PlaneCallback(bool ceiling, bool up)
{
	// up means the plane rose: amt was zero or positive.
	if (ceiling)
		return up ? PIT_CeilingRaise : PIT_CeilingLower;
	return up ? PIT_FloorRaise : PIT_FloorDrop;
}

void SpawnCrushBlood(AActor *thing, int damage)
{
	P_TraceBleed(damage, thing);
	const DVector3 center(thing->pos.X, thing->pos.Y, thing->pos.Z + thing->Height / 2);
	if (PClassActor *bloodcls = thing->GetBloodType())
	{
		if (AActor *mo = AActor::StaticSpawn(bloodcls, center, ALLOW_REPLACE))
		{
			// Each axis draws its own pair, x first.
			mo->Vel.X = pr_crunch.Random2() / 16.;
			mo->Vel.Y = pr_crunch.Random2() / 16.;
			if (!(mo->flags2 & MF2_DONTTRANSLATE))
				mo->Translation = thing->BloodTranslation;
			if (mo->flags5 & MF5_PUFFGETSOWNER)
				mo->target = thing;
			if (cl_bloodtype > 1)
				mo->renderflags |= RF_INVISIBLE;
		}
	}
	if (cl_bloodtype > 0)
	{
		// M_Random gives 0 to 255, so a draw of 192 gives 64 × 1.40625 = 90°.
		const DAngle an = DAngle((M_Random() - 128) * (360. / 256));
		const PalEntry c = thing->BloodColor;
		// The blood colour is packed as alpha, red, green, blue from the high byte down.
		P_DrawSplash2(32, center, an, 2, int(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b));
	}
}

} // namespace

bool P_AdjustFloorCeil(AActor *thing, FChangePosition *cpos)
{
	const uint32_t canpass = thing->flags2 & MF2_CANPASS;
	FCheckPosition tm;
	// Monsters that overlap must be able to separate again.
	if ((thing->flags2 & MF2_CANPASS) && (thing->flags3 & MF3_ISMONSTER))
		tm.FromPMove = true;
	if (cpos->midtexmove)
		thing->flags2 |= MF2_CANPASS;

	// P_CheckPosition at the actor's own spot fills tm with the floor and ceiling there, whether
	// or not the actor fits.
	const bool isgood = P_CheckPosition(thing, thing->pos.XY(), tm);
	if (thing->flags4 & MF4_ACTLIKEBRIDGE)
	{
		// What stands on a bridge must not lift it.
		P_FindFloorCeiling(thing, FLOORCEIL_SPAWNPOS);
	}
	else
	{
		thing->floorz = tm.floorz;
		thing->floorpic = tm.floorpic;
		thing->floorterrain = tm.floorterrain;
		thing->ceilingz = tm.ceilingz;
		thing->floorsector = tm.floorsector;
		thing->dropoffz = tm.dropoffz;
		thing->ceilingpic = tm.ceilingpic;
		thing->ceilingsector = tm.ceilingsector;
	}
	thing->flags2 = (thing->flags2 & ~MF2_CANPASS) | canpass;
	return isgood;
}

void P_FindAboveIntersectors(AActor *actor)
{
	// An actor counts as above when its bottom lies over this actor's bottom and no higher than
	// its top.
	FindIntersectors(actor, [actor](AActor *thing) { return thing->pos.Z > actor->pos.Z && thing->pos.Z <= Top(actor); });
}

void P_FindBelowIntersectors(AActor *actor)
{
	// An actor counts as below when its top lies between this actor's bottom (exclusive) and its
	// top.
	FindIntersectors(actor, [actor](AActor *thing) { return Top(thing) <= Top(actor) && Top(thing) > actor->pos.Z; });
}

int P_PushUp(AActor *thing, FChangePosition *cpos)
{
	if (Top(thing) > thing->ceilingz)
		return 1;
	if (thing->flags2 & MF2_THRUACTORS)
		return 0;
	// Only the entries this call appends, from first to last, belong to it. Recursive pushes
	// append beyond last, and indexes stay valid even if the array grows.
	unsigned first = intersectors.Size();
	P_FindAboveIntersectors(thing);
	const unsigned last = intersectors.Size();
	for (; first < last; first++)
	{
		AActor *intersect = intersectors[first];
		if (PassesThrough(thing, intersect))
			continue;
		if (Unmovable(thing, intersect))
			return 2;
		const double oldz = intersect->pos.Z;
		P_AdjustFloorCeil(intersect, cpos);
		// Each actor on top is lifted to just above this actor's top, then pushes whatever stands
		// on it in turn. If that fails, it is crushed and put back.
		intersect->pos.Z = Top(thing) + EQUAL_EPSILON;
		if (P_PushUp(intersect, cpos) != 0)
		{
			P_DoCrunch(intersect, cpos);
			intersect->pos.Z = oldz;
			return 2;
		}
		SkipInterpolation(intersect, intersect->pos.Z - oldz, cpos);
		intersect->UpdateRenderSectorList();
	}
	thing->CheckPortalTransition(true);
	return 0;
}

int P_PushDown(AActor *thing, FChangePosition *cpos)
{
	// The actor is already on or below its floor, so nothing under it can make room.
	if (thing->floorz >= thing->pos.Z)
		return 1;
	unsigned first = intersectors.Size();
	P_FindBelowIntersectors(thing);
	const unsigned last = intersectors.Size();
	for (; first < last; first++)
	{
		AActor *intersect = intersectors[first];
		if (PassesThrough(thing, intersect))
			continue;
		if (Unmovable(thing, intersect))
			return 2;
		const double oldz = intersect->pos.Z;
		P_AdjustFloorCeil(intersect, cpos);
		// Only ever pushed down, never up.
		if (intersect->pos.Z > thing->pos.Z - intersect->Height)
		{
			// The actor below is lowered so that its top meets this actor's bottom.
			intersect->pos.Z = thing->pos.Z - intersect->Height;
			if (P_PushDown(intersect, cpos) != 0)
			{
				P_DoCrunch(intersect, cpos);
				intersect->pos.Z = oldz;
				return 2;
			}
			intersect->UpdateRenderSectorList();
		}
	}
	thing->CheckPortalTransition(true);
	return 0;
}

void P_DoCrunch(AActor *thing, FChangePosition *cpos)
{
	if (cpos == nullptr || thing == nullptr || !thing->Grind(true))
		return;
	// blocked is set even when no damage is dealt this tic.
	cpos->blocked = true;
	// A crusher bites every fourth tic, not every tic it presses.
	if (cpos->crush <= 0 || (level.maptime & 3) != 0)
		return;

	// Blood uses the damage actually dealt, or the crusher's value if none was dealt. Invulnerable
	// and dormant actors shed no blood.
	const int newdam = P_DamageMobj(thing, nullptr, nullptr, cpos->crush, FName("Crush"), 0, DAngle(0.));
	if (thing->flags2 & (MF2_INVULNERABLE | MF2_DORMANT))
		return;
	if (!(thing->flags & MF_NOBLOOD))
		SpawnCrushBlood(thing, newdam > 0 ? newdam : cpos->crush);
	// A CrushPainSound index of 0 means there is none, and a sound already playing on the voice
	// channel is not restarted.
	if (thing->CrushPainSound.GetIndex() != 0 && !S_IsActorPlayingSomething(thing, CHAN_VOICE, thing->CrushPainSound))
		S_Sound(thing, CHAN_VOICE, thing->CrushPainSound, 1, ATTN_NORM);
}

void PIT_FloorRaise(AActor *thing, FChangePosition *cpos)
{
	const double oldfloorz = thing->floorz;
	const double oldz = thing->pos.Z;
	P_AdjustFloorCeil(thing, cpos);
	// A move that leaves this actor's floor unchanged does not touch it.
	if (oldfloorz == thing->floorz)
		return;

	if (thing->pos.Z <= thing->floorz)
	{
		if (thing->flags4 & MF4_ACTLIKEBRIDGE)
		{
			cpos->blocked = true;
			return;
		}
		// A fresh push empties the shared stack, since nested pushes only append to it.
		intersectors.Clear();
		SkipInterpolation(thing, thing->floorz - thing->pos.Z, cpos);
		thing->pos.Z = thing->floorz;
	}
	else if ((thing->flags & MF_NOGRAVITY) && (thing->flags5 & MF5_MOVEWITHSECTOR))
	{
		intersectors.Clear();
		SkipInterpolation(thing, thing->floorz - oldfloorz, cpos);
		thing->pos.Z += thing->floorz - oldfloorz;
	}
	else
	{
		return;
	}

	// 1 means the actor itself hits the ceiling; it is crushed but keeps its new height. 2 means
	// something above could not move; the actor is crushed and returns to its old height.
	switch (P_PushUp(thing, cpos))
	{
	case 1:
		P_DoCrunch(thing, cpos);
		P_CheckFakeFloorTriggers(thing, oldz);
		thing->UpdateRenderSectorList();
		break;
	case 2:
		P_DoCrunch(thing, cpos);
		thing->pos.Z = oldz;
		break;
	default:
		P_CheckFakeFloorTriggers(thing, oldz);
		thing->UpdateRenderSectorList();
		break;
	}
	MoveViewWithBody(thing, oldz);
}

void PIT_FloorDrop(AActor *thing, FChangePosition *cpos)
{
	const double oldfloorz = thing->floorz;
	const double oldz = thing->pos.Z;
	P_AdjustFloorCeil(thing, cpos);
	if (oldfloorz == thing->floorz || (thing->flags4 & MF4_ACTLIKEBRIDGE))
		return;

	const bool liftdrop = !(thing->flags & MF_NOLIFTDROP);
	// Only actors at rest qualify: those with gravity, or floaters at the old floor height that
	// may drop with lifts.
	if (thing->Vel.Z == 0 && (!(thing->flags & MF_NOGRAVITY) || (thing->pos.Z == oldfloorz && liftdrop)))
	{
		// A slow floor, or a "Dropactors" one, takes along what stood on it;
		// what stood higher falls by itself later.
		const bool follows = (thing->flags & MF_NOGRAVITY) || (thing->flags5 & MF5_MOVEWITHSECTOR) ||
		                     (((cpos->sector->Flags & SECF_FLOORDROP) || cpos->distance < 9) &&
		                         thing->pos.Z - thing->floorz <= cpos->distance);
		// For example, a drop of 8 (under 9) carries an actor standing on the floor. A drop of 16
		// without SECF_FLOORDROP leaves it to fall.
		if (follows)
		{
			SkipInterpolation(thing, thing->floorz - oldz, cpos);
			thing->pos.Z = thing->floorz;
			P_CheckFakeFloorTriggers(thing, oldz);
			thing->UpdateRenderSectorList();
		}
	}
	else if (thing->pos.Z != oldfloorz && liftdrop && (thing->flags & MF_NOGRAVITY) &&
	         (thing->flags6 & MF6_RELATIVETOFLOOR))
	{
		SkipInterpolation(thing, thing->floorz - oldfloorz, cpos);
		thing->pos.Z += thing->floorz - oldfloorz;
		P_CheckFakeFloorTriggers(thing, oldz);
		thing->UpdateRenderSectorList();
	}
	MoveViewWithBody(thing, oldz);
}

void PIT_CeilingLower(AActor *thing, FChangePosition *cpos)
{
	const double oldz = thing->pos.Z;
	// onfloor is taken before the adjustment, while floorz is still the old one.
	const bool onfloor = thing->floorz >= oldz;
	P_AdjustFloorCeil(thing, cpos);

	if (Top(thing) > thing->ceilingz)
	{
		if (thing->flags4 & MF4_ACTLIKEBRIDGE)
		{
			cpos->blocked = true;
			return;
		}
		intersectors.Clear();
		// The actor is not placed below its floor. For example, ceilingz 100, height 56 and floorz
		// 60 give max(44, 60) = 60.
		thing->pos.Z = std::max(thing->ceilingz - thing->Height, thing->floorz);
		thing->UpdateRenderSectorList();
		if (P_PushDown(thing, cpos) != 0)
		{
			if (onfloor)
				thing->pos.Z = thing->floorz;
			P_DoCrunch(thing, cpos);
		}
		P_CheckFakeFloorTriggers(thing, oldz);
		thing->UpdateRenderSectorList();
	}
	MoveViewWithBody(thing, oldz);
}

void PIT_CeilingRaise(AActor *thing, FChangePosition *cpos)
{
	const double oldz = thing->pos.Z;
	const bool isgood = P_AdjustFloorCeil(thing, cpos);
	if (thing->flags4 & MF4_ACTLIKEBRIDGE)
		return;

	// Only what the ceiling held sunk into the floor comes up with it.
	if (thing->pos.Z < thing->floorz && Top(thing) >= thing->ceilingz - cpos->distance && !(thing->flags & MF_NOLIFTDROP))
	{
		// The actor rises to the floor, or as high as the ceiling allows when the gap is shorter
		// than the actor.
		thing->pos.Z = thing->ceilingz < thing->floorz + thing->Height ? thing->ceilingz - thing->Height : thing->floorz;
		P_CheckFakeFloorTriggers(thing, oldz);
		thing->UpdateRenderSectorList();
	}
	else if ((thing->flags2 & MF2_CANPASS) && !isgood && Top(thing) < thing->ceilingz)
	{
		// A CANPASS actor that does not fit and rests on another actor is placed on top of it,
		// kept under the ceiling.
		AActor *onmobj = nullptr;
		if (!P_TestMobjZ(thing, true, &onmobj) && onmobj != nullptr && onmobj->pos.Z <= thing->pos.Z)
		{
			thing->pos.Z = std::min(thing->ceilingz - thing->Height, Top(onmobj));
			thing->UpdateRenderSectorList();
		}
	}
	MoveViewWithBody(thing, oldz);
}

bool P_ChangeSector(sector_t *sector, int crunch, double amt, int floorOrCeil, bool isreset, bool instant)
{
	FChangePosition cpos;
	cpos.sector = sector;
	cpos.distance = std::fabs(amt);
	cpos.crush = crunch;
	cpos.immediate = instant;

	// This sector's floor is the bottom of the 3D floors it controls, which
	// is a ceiling to the actors below them, and the other way round.
	if (floorOrCeil != 2 && sector->e != nullptr)
	{
		// For attached sectors the plane roles swap, so a floor move runs the ceiling callbacks
		// and the other way round. A sector whose heightsec is this sector is skipped.
		for (sector_t *sec : sector->e->XFloor.attached)
		{
			P_Recalculate3DFloors(sec);
			if (sector == sec->heightsec)
				continue;
			WalkTouchingActors(sec, &cpos, PlaneCallback(floorOrCeil == sector_t::floor, amt >= 0));
			sec->CheckPortalPlane(!floorOrCeil);
		}
	}
	P_Recalculate3DFloors(sector);

	switch (floorOrCeil)
	{
	case 0:
	case 1:
		// Case 0 runs the floor callbacks and case 1 the ceiling callbacks. Any other value
		// returns false after the 3D-floor pass.
		WalkTouchingActors(sector, &cpos, PlaneCallback(floorOrCeil == sector_t::ceiling, amt >= 0));
		break;
	case 2:
		cpos.midtexmove = true;
		// Each actor gets the floor callback and then the ceiling callback.
		WalkTouchingActors(sector, &cpos, PlaneCallback(false, amt >= 0), PlaneCallback(true, amt >= 0));
		break;
	default:
		return false;
	}
	if (floorOrCeil != 2)
		sector->CheckPortalPlane(floorOrCeil);

	// The fake-floor pass runs only when nothing was blocked and the move is not a reset.
	if (cpos.blocked || isreset || sector->e == nullptr)
		return cpos.blocked;
	// Actors in sectors whose fake floor this sector is may have crossed it.
	for (sector_t *sec : sector->e->FakeFloor.Sectors)
	{
		for (msecnode_t *n = sec->touching_thinglist; n != nullptr; n = n->ownernext)
		{
			AActor *thing = n->thing;
			if (thing->Sector != sec)
				continue;
			thing->UpdateWaterLevel(true);
			// Only actors centred in the sector are checked, with their old height taken as the
			// current one minus amt.
			P_CheckFakeFloorTriggers(thing, thing->pos.Z - amt);
		}
	}
	return cpos.blocked;
}
