// Noise alerts: the breadth-first sound flood that gives monsters a
// LastHeard actor, and the local alert of a quiet weapon's hit.

#include "combat/p_noisealert.h"

#include "combat/p_enemy.h"
#include "core/tarray.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"
#include "swrenderer/view/r_viewpoint.h"

#ifdef THYRREL_TEST_HOOKS
FNoiseTestHooks NoiseTestHooks;
#endif

namespace
{

// One entry of the flood list: a sector reached and the sound-blocking
// lines crossed on the way (0 or 1).
struct NoiseTarget
{
	sector_t *sector;
	int blocks;
};

// Kept for the process so that an alert allocates nothing once the list has
// grown to the largest flood seen.
TArray<NoiseTarget> &NoiseList()
{
	static TArray<NoiseTarget> list = [] {
		TArray<NoiseTarget> made;
		made.Reserve(128);
		made.Clear();
		return made;
	}();
	return list;
}

// The plane flags that must leave only the linked bit for a sound to pass a
// plane portal: not blocking sound, not disabled, not obstructed.
constexpr uint32_t kNoisePortalMask = 0x1e0;

struct NoiseFlood
{
	AActor *target;
	AActor *emitter;
	bool splash;
	double maxdist;

	bool Hears(AActor *actor) const
	{
		if (splash && (actor->flags4 & MF4_NOSPLASHALERT))
			return false;
		return maxdist <= 0 || actor->Distance2D(emitter) <= maxdist;
	}

	void Mark(sector_t *sec, int blocks) const
	{
		if (sec == nullptr)
			return;
		if (sec->validcount == validcount && sec->soundtraversed <= blocks + 1)
			return;
		sec->validcount = validcount;
		sec->soundtraversed = uint8_t(blocks + 1);
		sec->SoundTarget = target;
		for (AActor *actor = sec->thinglist; actor != nullptr; actor = actor->snext)
		{
			if (actor != target && Hears(actor))
				actor->LastHeard = target;
		}
		NoiseList().Push(NoiseTarget{sec, blocks});
	}

	// The sector the plane's portal leads to at the line's midpoint.
	void MarkThroughPlane(const sector_t *sec, int plane, const line_t *line, int blocks) const
	{
		if ((sec->planes[plane].Flags & kNoisePortalMask) != PLANEF_LINKED)
			return;
		const DVector2 beyond = DVector2(line->v1->x + line->dx / 2, line->v1->y + line->dy / 2) +
		    sec->GetPortalDisplacement(plane);
		Mark(P_PointInSubsector(beyond.X, beyond.Y)->sector, blocks);
	}

	void MarkThroughLinePortal(const line_t *line, int blocks) const
	{
		if (line->portalindex >= linePortals.Size())
			return;
		const FLinePortal &portal = linePortals[line->portalindex];
		if ((portal.mFlags & PortalFlagSound) && portal.mDestination != nullptr)
			Mark(portal.mDestination->frontsector, blocks);
	}

	// Closed when, at both ends of the line, a floor meets the other
	// sector's ceiling or the other sector is shut on itself.
	static bool OpeningClosed(const sector_t *sec, const sector_t *other, const line_t *line)
	{
		const vertex_t *ends[2] = {line->v1, line->v2};
		bool raised = true, lowered = true, shut = true;
		for (const vertex_t *v : ends)
		{
			const double secfloor = sec->floorplane.ZatPoint(v->x, v->y);
			const double secceiling = sec->ceilingplane.ZatPoint(v->x, v->y);
			const double otherfloor = other->floorplane.ZatPoint(v->x, v->y);
			const double otherceiling = other->ceilingplane.ZatPoint(v->x, v->y);
			raised &= secfloor >= otherceiling;
			lowered &= otherfloor >= secceiling;
			shut &= otherfloor >= otherceiling;
		}
		return raised || lowered || shut;
	}

	void MarkAcross(sector_t *sec, line_t *line, int blocks) const
	{
		if (line->backsector == nullptr || !(line->flags & ML_TWOSIDED) || line->frontsector == line->backsector)
			return;
		sector_t *other = line->frontsector == sec ? line->backsector : line->frontsector;
		if (OpeningClosed(sec, other, line))
			return;
		if (!(line->flags & ML_SOUNDBLOCK))
			Mark(other, blocks);
		else if (blocks == 0)
			Mark(other, 1);
	}

	void Run()
	{
		validcount++;
		TArray<NoiseTarget> &list = NoiseList();
		list.Clear();
		Mark(emitter->Sector, 0);
		// Marking appends, so the walk takes each entry once in the order
		// reached; a sector is appended at most twice (across a blocking
		// line, then freely), which bounds the walk by twice the sectors.
		for (unsigned i = 0; i < list.Size(); i++)
		{
			sector_t *sec = list[i].sector;
			const int blocks = list[i].blocks;
			for (int l = 0; l < sec->linecount; l++)
			{
				line_t *line = sec->Lines[l];
				MarkThroughPlane(sec, sector_t::ceiling, line, blocks);
				MarkThroughPlane(sec, sector_t::floor, line, blocks);
				MarkThroughLinePortal(line, blocks);
				MarkAcross(sec, line, blocks);
			}
		}
	}
};

bool SeesTheAttack(AActor *looker, AActor *target, AActor *emitter)
{
	return P_CheckSight(looker, target, 0) || P_CheckSight(looker, emitter, 0);
}

} // namespace

void P_NoiseAlert(AActor *target, AActor *emitter, bool splash, double maxdist)
{
#ifdef THYRREL_TEST_HOOKS
	if (NoiseTestHooks.NoiseObserver != nullptr)
		NoiseTestHooks.NoiseObserver(target, emitter, splash, maxdist);
#endif
	// An emitter outside the level's sectors has nowhere to be heard from.
	if (emitter == nullptr || emitter->Sector == nullptr)
		return;
	if (target != nullptr && target->player != nullptr && (target->player->cheats & CHEAT_NOTARGET))
		return;
	NoiseFlood{target, emitter, splash, maxdist}.Run();
}

void P_DaggerAlert(AActor *target, AActor *emitter)
{
#ifdef THYRREL_TEST_HOOKS
	if (NoiseTestHooks.DaggerObserver != nullptr)
		NoiseTestHooks.DaggerObserver(target, emitter);
#endif
	// Without an attacker there is nobody to turn on.
	if (emitter == nullptr || target == nullptr)
		return;
	if (emitter->LastHeard != nullptr || emitter->health <= 0 || !(emitter->flags3 & MF3_ISMONSTER) ||
	    (emitter->flags4 & MF4_INCOMBAT))
		return;
	emitter->target = target;
	emitter->flags4 |= MF4_INCOMBAT;
	if (FState *painstate = emitter->FindState(NAME_Pain, NAME_Dagger))
		emitter->SetState(painstate);
	if (emitter->Sector == nullptr)
		return;

	AActor *next = nullptr;
	for (AActor *looker = emitter->Sector->thinglist; looker != nullptr; looker = next)
	{
		// Entering the see state may move the looker to another sector.
		next = looker->snext;
		if (looker == emitter || looker == target || looker->health <= 0 || !(looker->flags4 & MF4_SEESDAGGERS) ||
		    (looker->flags4 & MF4_INCOMBAT) || !SeesTheAttack(looker, target, emitter))
			continue;
		looker->target = target;
		if (looker->SeeSound != 0)
			S_Sound(looker, CHAN_VOICE, looker->SeeSound, 1, ATTN_NORM);
		// Without a see state the looker stays where it is rather than
		// being removed by an empty state.
		if (looker->SeeState != nullptr)
			looker->SetState(looker->SeeState);
		looker->flags4 |= MF4_INCOMBAT;
	}
}

unsigned P_NoiseListCapacity()
{
	return NoiseList().Max();
}

unsigned P_NoiseMarkedCount()
{
	return NoiseList().Size();
}

// void SoundAlert(Actor target, bool splash = false, double maxdist = 0)
ACTOR_NATIVE(SoundAlert)
{
	P_NoiseAlert(a.Object(1), a.Self(), a.Bool(2), a.Float(3));
	return 0;
}

// void DaggerAlert(Actor target)
ACTOR_NATIVE(DaggerAlert)
{
	P_DaggerAlert(a.Object(1), a.Self());
	return 0;
}
