// GlassBreak: a window line whose switch textures shatter. The line stops
// blocking, its switches change for good, pieces of glass fly off in front
// of it, and a quest switch hands out the rewards of breaking it.

#include "mapspecials/p_thingspecials.h"

#include "actors/info.h"
#include "core/m_random.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_specialargs.h"
#include "mapspecials/p_switch.h"
#include "mapspecials/p_things.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_maputl.h"

namespace
{

FRandom pr_glass("GlassBreak");

constexpr int kGlassPieces = 7;

// The state count frames after the spawn state, when the class that owns
// the spawn state has that many after it; the spawn state otherwise.
FState *GlassJunkState(AActor *piece, int offset)
{
	FState *spawn = piece->SpawnState;
	for (PClass *cls = piece->GetClass(); cls != nullptr; cls = cls->Parent)
	{
		auto *actorClass = static_cast<PClassActor *>(cls);
		if (!cls->InheritsFrom(RUNTIME_CLASS(AActor)) || !actorClass->OwnsState(spawn))
			continue;
		return actorClass->OwnsState(spawn + offset) ? spawn + offset : spawn;
	}
	return spawn;
}

void SpawnGlassPieces(line_t *line, int spawnnum)
{
	PClassActor *cls = spawnnum <= 0 ? PClass::FindActor("GlassJunk") : P_GetSpawnableType(spawnnum);
	if (cls == nullptr)
		return;
	const double length = DVector2(line->dx, line->dy).Length();
	if (length <= 0)
		return;
	// Two units out from the middle of the line, on its front side.
	const double x = line->v1->x + line->dx / 2 + line->dy / length * 2;
	const double y = line->v1->y + line->dy / 2 - line->dx / length * 2;
	const double z = P_PointInSectorBuggy(x, y)->floorplane.ZatPoint(x, y) + 24;
	for (int i = 0; i < kGlassPieces; i++)
	{
		AActor *piece = AActor::StaticSpawn(cls, DVector3(x, y, z), ALLOW_REPLACE);
		if (piece == nullptr)
			continue;
		if (spawnnum <= 0 && piece->health > 0)
		{
			if (!piece->SetState(GlassJunkState(piece, pr_glass() % piece->health)))
				continue;
		}
		piece->angle = SpecialByteAngle(pr_glass());
		piece->VelFromAngle(pr_glass() & 3);
		piece->Vel.Z = pr_glass() & 7;
		piece->tics += pr_glass();
	}
}

// The activator, else the pawn of the lowest-numbered player in the game.
AActor *GlassRewardTaker(AActor *activator)
{
	if (activator != nullptr)
		return activator;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i])
			return players[i].mo;
	}
	return nullptr;
}

} // namespace

int LS_GlassBreak(line_t *ln, AActor *it, bool, int arg0, int arg1, int, int, int)
{
	// A script without a line has no window to break.
	if (ln == nullptr)
		return false;
	ln->flags &= ~(ML_BLOCKING | ML_BLOCKEVERYTHING);
	bool frontQuest = false;
	bool switched = ln->sidedef[0] != nullptr && P_ChangeSwitchTexture(ln->sidedef[0], false, 0, &frontQuest);
	ln->special = 0;
	bool backQuest = frontQuest;
	if (ln->sidedef[1] != nullptr)
	{
		backQuest = false;
		switched |= P_ChangeSwitchTexture(ln->sidedef[1], false, 0, &backQuest);
	}
	if (!switched)
		return false;

	if (arg0 == 0)
		SpawnGlassPieces(ln, arg1);

	if (frontQuest || backQuest)
	{
		if (AActor *taker = GlassRewardTaker(it))
		{
			for (const char *reward : {"QuestItem29", "UpgradeAccuracy", "UpgradeStamina"})
			{
				if (PClassActor *cls = PClass::FindActor(reward))
					taker->GiveInventoryType(cls);
			}
		}
	}
	// The switches are already changed and the special cleared, so the
	// activation has nothing left to do.
	return false;
}
