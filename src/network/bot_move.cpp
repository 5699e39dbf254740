// How a bot walks: eight compass directions chosen as monsters choose
// them, every step tried first with the engine's own position test, and use
// pressed on the doors and switches in the way.

#include <cstdlib>
#include <cstring>
#include <utility>

#include "combat/p_enemy.h"
#include "core/m_random.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_spec.h"
#include "network/b_bot.h"
#include "platform/d_ticcmd.h"
#include "player/a_keys.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_map.h"

namespace
{

FRandom pr_bottrywalk("BotTryWalk");
FRandom pr_botnewchasedir("BotNewChaseDir");
FRandom pr_botopendoor("BotOpenDoor");

constexpr double StepProbe = 8;
// Higher than this above the floor under the walker, even a jump fails.
constexpr double HighestClimb = 32;
constexpr int16_t StepForward = 12800;
// Doors: the special, and the argument index of its key.
constexpr int DoorLockedRaise = 13;
constexpr int GenericDoor = 202;
// The share of attempts, out of 256, that press use on the bumped line.
constexpr int UseBlockingChance = 203;

// Lines with any other special count as unlocked, so only these two door kinds can stop a bot for
// want of a key.
bool HasKeyFor(AActor *pawn, const line_t *line)
{
	if (line->special == DoorLockedRaise)
		return P_CheckKeys(pawn, line->args[3], false);
	if (line->special == GenericDoor)
		return P_CheckKeys(pawn, line->args[4], false);
	return true;
}

} // namespace

// Only MF_PICKUP is cleared for the test, and the saved flags word is written back whatever the
// test returned.
bool FCajunMaster::SafeCheckPosition(AActor *actor, double x, double y, FCheckPosition &tm)
{
	const uint32_t savedFlags = actor->flags;
	actor->flags &= ~MF_PICKUP;
	const bool result = P_CheckPosition(actor, DVector2(x, y), tm);
	actor->flags = savedFlags;
	return result;
}

// A failed position test or a gap lower than the thing refuses; noclip passes before the gap test
// and missiles skip every floor check. A walker at z 0 with MaxStepHeight 24 facing a floor of 28
// stays under the 32 limit and gets BT_JUMP, yet the step test then refuses unless MF_TELEPORT is
// set.
bool FCajunMaster::CleanAhead(AActor *thing, double x, double y, ticcmd_t *cmd)
{
	FCheckPosition tm;
	if (!SafeCheckPosition(thing, x, y, tm))
		return false;
	if (thing->flags & MF_NOCLIP)
		return true;
	if (thing->Height > tm.ceilingz - tm.floorz)
		return false;
	if (thing->flags & MF_MISSILE)
		return true;

	const double oldfloor = thing->Sector->floorplane.ZatPoint(x, y);
	if (tm.floorz > oldfloor + HighestClimb)
		return false;
	if (tm.floorz > oldfloor + thing->MaxStepHeight && cmd != nullptr)
		cmd->ucmd.buttons |= BT_JUMP;
	if (!(thing->flags & MF_TELEPORT) &&
	    (tm.ceilingz < thing->pos.Z + thing->Height || tm.floorz - thing->pos.Z > thing->MaxStepHeight))
	{
		return false;
	}
	if (!(thing->flags & (MF_DROPOFF | MF_FLOAT)) && tm.floorz - tm.dropoffz > thing->MaxDropOffHeight)
		return false;
	return true;
}

bool DBot::Move(ticcmd_t *cmd)
{
	AActor *pawn = player->mo;
	if (pawn->movedir > DI_SOUTHEAST)
	{
		pawn->movedir = DI_NODIR;
		return false;
	}

	const double tryx = pawn->pos.X + StepProbe * xspeed[pawn->movedir];
	const double tryy = pawn->pos.Y + StepProbe * yspeed[pawn->movedir];
	if (bglobal.CleanAhead(pawn, tryx, tryy, cmd))
	{
		cmd->ucmd.forwardmove = StepForward;
		return true;
	}

	if (spechit.Size() == 0)
		return false;
	pawn->movedir = DI_NODIR;

	bool blockingQualified = false;
	bool otherQualified = false;
	spechit_t spec;
	// Pop empties spechit while judging each line once: a line qualifies with its key held and a
	// passing use or push activation test.
	while (spechit.Pop(spec))
	{
		line_t *line = spec.line;
		if (!HasKeyFor(pawn, line) || !P_TestActivateLine(line, pawn, 0, SPAC_Use | SPAC_Push))
			continue;
		if (line == pawn->BlockingLine)
			blockingQualified = true;
		else
			otherQualified = true;
	}
	if (!blockingQualified && !otherQualified)
		return false;

	// If the blocking line qualified, bytes 0 to 202 press use (203 in 256); if only other lines
	// did, bytes 203 to 255. A byte of 150 presses only in the first case.
	const int byte = pr_botopendoor();
	const bool press = blockingQualified ? byte < UseBlockingChance : byte >= UseBlockingChance;
	if (!press)
		return false;
	cmd->ucmd.buttons |= BT_USE;
	cmd->ucmd.forwardmove = StepForward;
	return true;
}

bool DBot::TryWalk(ticcmd_t *cmd)
{
	if (!Move(cmd))
		return false;
	// The mask keeps bits 2 to 5, so the count is a multiple of 4 from 0 to 60; Roam lowers it
	// once per call.
	player->mo->movecount = int16_t(pr_bottrywalk() & 60);
	return true;
}

void DBot::NewChaseDir(ticcmd_t *cmd)
{
	AActor *goal = dest;
	if (goal == nullptr)
		return;
	AActor *pawn = player->mo;

	const int olddir = pawn->movedir <= DI_NODIR ? int(pawn->movedir) : int(DI_NODIR);
	const int turnaround = opposite[olddir];
	const DVector3 there = goal->PosRelative(pawn);
	const double dx = there.X - pawn->pos.X;
	const double dy = there.Y - pawn->pos.Y;

	auto attempt = [&](int dir) {
		pawn->movedir = uint8_t(dir);
		return TryWalk(cmd);
	};

	int d1 = dx > 10 ? int(DI_EAST) : dx < -10 ? int(DI_WEST) : int(DI_NODIR);
	int d2 = dy < -10 ? int(DI_SOUTH) : dy > 10 ? int(DI_NORTH) : int(DI_NODIR);

	if (d1 != DI_NODIR && d2 != DI_NODIR)
	{
		// Bit 1 of the index is dy < 0 and bit 0 is dx > 0, so dx 50, dy -30 picks diags[3].
		const int diagonal = diags[((dy < 0) << 1) + (dx > 0)];
		pawn->movedir = uint8_t(diagonal);
		if (diagonal != turnaround && TryWalk(cmd))
			return;
	}

	// d1 starts on the x axis and is swapped for y when |dy| is larger or a draw is above 200; the
	// draw only matters when x is the larger.
	if (pr_botnewchasedir() > 200 || std::abs(dy) > std::abs(dx))
		std::swap(d1, d2);
	if (d1 == turnaround)
		d1 = DI_NODIR;
	if (d2 == turnaround)
		d2 = DI_NODIR;
	if (d1 != DI_NODIR && attempt(d1))
		return;
	if (d2 != DI_NODIR && attempt(d2))
		return;

	// Then all eight in a sweep whose order is a coin flip, skipping the turnaround, then the
	// turnaround; with nothing walkable movedir ends at DI_NODIR.
	if (olddir != DI_NODIR && attempt(olddir))
		return;

	if (pr_botnewchasedir() & 1)
	{
		for (int dir = DI_EAST; dir <= DI_SOUTHEAST; dir++)
		{
			if (dir != turnaround && attempt(dir))
				return;
		}
	}
	else
	{
		for (int dir = DI_SOUTHEAST; dir >= DI_EAST; dir--)
		{
			if (dir != turnaround && attempt(dir))
				return;
		}
	}

	if (turnaround != DI_NODIR && attempt(turnaround))
		return;
	pawn->movedir = DI_NODIR;
}

void DBot::Roam(ticcmd_t *cmd)
{
	AActor *pawn = player->mo;
	if (Reachable(dest))
	{
		angle = pawn->AngleTo(dest);
	}
	else if (pawn->movedir < DI_NODIR)
	{
		// Toward the walking direction in steps of an eighth of a turn:
		// the top three bits of the wanted angle against the direction's.
		const uint32_t difference = (angle.BAMs() & 0xE0000000u) - (uint32_t(pawn->movedir) << 29);
		// Top bits 0 against movedir 7 give 0x20000000, positive, so 45 degrees are subtracted;
		// against 4 they give 0x80000000, negative as a signed value, so 45 are added.
		int32_t signedDifference;
		std::memcpy(&signedDifference, &difference, sizeof(signedDifference));
		if (signedDifference > 0)
			angle -= DAngle(45.);
		else if (signedDifference < 0)
			angle += DAngle(45.);
	}

	// The count is lowered first and Move runs only while it is 0 or more; an expired count or a
	// failed walk takes a new direction.
	pawn->movecount--;
	if (pawn->movecount < 0 || !Move(cmd))
		NewChaseDir(cmd);
}
