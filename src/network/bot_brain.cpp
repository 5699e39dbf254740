// The bot's brain: once per tic it chooses whom to fight, whom to follow
// and where to go, and writes the command of its slot for the next tic.
// Every choice draws from the bots' named streams, so each machine of a
// game computes the same command.

#include <cmath>
#include <initializer_list>

#include "actors/info.h"
#include "combat/p_sight.h"
#include "console/g_state.h"
#include "core/cmath.h"
#include "core/m_random.h"
#include "core/numconv.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "objects/dthinker.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"

namespace
{

FRandom pr_botmove("BotMove");

// Command values: running and walking speeds.
constexpr int16_t ForwardRun = 12800;
constexpr int16_t ForwardWalk = 6400;
constexpr int16_t SideRun = 10240;
constexpr int16_t SideWalk = 6144;

// 65536/360 as the single-precision constant the command conversion uses.
constexpr double ShortAnglesPerDegree = double(182.04445f);

constexpr double DodgeDistance = 686.6455078125;
constexpr double FightItemDistance = 534.0576171875;
constexpr double NearItemDistance = 133.514404296875;
constexpr double MateRunDistance = 457.763671875;
constexpr double MateWalkDistance = 228.8818359375;
constexpr double MateBackDistance = 152.587890625;
constexpr double DarkNoticeDistance = 76.2939453125;
constexpr int DarkLight = 50;
// The pawn moved less than 0.762939453125 units since the last tic.
constexpr double StuckDistanceSquared = 0.5820766091346741;
constexpr int FightMemory = 70;
constexpr int DropOffFight = 34;
constexpr int RoamTime = 140;
constexpr int StrafeLock = 5;
constexpr double NarrowView = 120;
constexpr double FullView = 360;
constexpr double MaxTurn = 15;
constexpr double FineAimTurn = 3;
constexpr double TurnTolerance = 5;

// Returns true on the first name for which FindParentClass on the actor's class finds a match; an
// empty list gives false.
bool IsAnyOf(AActor *actor, std::initializer_list<const char *> names)
{
	for (const char *name : names)
	{
		if (actor->GetClass()->FindParentClass(FName(name)) != nullptr)
			return true;
	}
	return false;
}

// Having no weapon counts as wimpy, so an unarmed bot is treated like one holding a weak weapon.
bool IsWimpy(const AWeapon *weapon)
{
	return weapon == nullptr || (weapon->WeaponFlags & WIF_WIMPY_WEAPON) != 0;
}

// Both player searches skip this pawn. When bot_observer is off it is null, which no client can
// match because null clients are skipped first.
AActor *ObserverPawn()
{
	return bot_observer ? static_cast<AActor *>(players[consoleplayer].mo) : nullptr;
}

// The low 16 bits of the truncated value: a yaw difference near a full
// turn lies outside the 16-bit range, where a direct conversion is
// undefined.
int16_t ToShortAngle(double degrees)
{
	// Example: 359 degrees gives 65353.95, truncated to 65353; its low 16 bits read as -183, the
	// same turn as about -1 degree.
	return int16_t(uint16_t(uint32_t(TruncToInt32(degrees * ShortAnglesPerDegree))));
}

} // namespace

// The order matters: the mate is chosen before the enemy, the move is decided with both, and the
// turn comes last so it uses the angle the move chose.
void DBot::Think()
{
	const int slot = int(player - players);
	// Example: with ticdup 2 and gametic 5, the command goes to entry (6/2) % BACKUPTICS = 3 of
	// this slot's ring.
	ticcmd_t *cmd = &netcmds[slot][((gametic + 1) / ticdup) % BACKUPTICS];
	*cmd = ticcmd_t{};

	// A dead enemy is dropped before any choice, so none of the steps below aim at it.
	if (enemy != nullptr && enemy->health < 1)
		enemy = nullptr;

	AActor *pawn = player->mo;
	if (pawn->health > 0)
	{
		// Mates are chosen only in coop or team games; in plain deathmatch mate keeps whatever
		// value it had.
		if (teamplay || !deathmatch)
			mate = Choose_Mate();

		// The steps below turn the pawn directly. The old angles let the turn be rewritten as a
		// command instead.
		const DAngle oldyaw = pawn->angle;
		const DAngle oldpitch = pawn->pitch;

		Set_enemy();
		ThinkForMove(cmd);
		TurnToAng();

		// Each command runs ticdup times, so the turn is split between them. Example: a 10 degree
		// turn gives 1820, and with ticdup 2 it becomes 910 per tic.
		cmd->ucmd.yaw = int16_t(ToShortAngle((pawn->angle - oldyaw).Degrees) / ticdup);
		int pitch = ToShortAngle((oldpitch - pawn->pitch).Degrees);
		// This keeps the pitch within plus or minus 32767.
		if (pitch == -32768)
			pitch = -32767;
		cmd->ucmd.pitch = int16_t(pitch / ticdup);

		// The command turns the pawn when it runs; the brain's own turn is
		// taken back.
		pawn->angle = oldyaw + DAngle(cmd->ucmd.yaw * ticdup * (360. / 65536.));
		pawn->pitch = oldpitch - DAngle(cmd->ucmd.pitch * ticdup * (360. / 65536.));
	}

	// Each timer counts down once per tic, even while the pawn is dead, and stops at zero.
	for (int *timer : {&active, &strafe, &react, &fight, &rocket, &roam})
	{
		if (*timer != 0)
			(*timer)--;
	}

	// A dead bot presses use on every tic once respawn has counted down to zero.
	if (respawn != 0)
		respawn--;
	else if (pawn->health <= 0)
		cmd->ucmd.buttons |= BT_USE;
}

// Returns false when there is no player or pawn. vangle is the full width of a cone around the
// pawn's facing: 90 accepts targets up to 45 degrees to either side.
bool DBot::Check_LOS(AActor *to, DAngle vangle)
{
	AActor *pawn = player != nullptr ? static_cast<AActor *>(player->mo) : nullptr;
	if (pawn == nullptr || !P_CheckSight(pawn, to, SIGHT_PASTSCRIPTBLOCKALL))
		return false;
	if (vangle.Degrees >= FullView)
		return true;
	if (vangle.Degrees == 0)
		return false;
	return std::fabs((pawn->AngleTo(to) - pawn->angle).Normalized180().Degrees) <= vangle.Degrees / 2;
}

// The old enemy is kept as a fallback only while it is alive and in sight. In deathmatch the
// search runs every tic; elsewhere it runs only when there is no enemy.
void DBot::Set_enemy()
{
	AActor *pawn = player->mo;
	AActor *oldenemy = enemy;
	if (oldenemy != nullptr && (oldenemy->health <= 0 || !P_CheckSight(pawn, oldenemy)))
		oldenemy = nullptr;

	if (deathmatch || enemy == nullptr)
	{
		// Having an enemy makes the next search look all round, and Find_enemy clears the flag
		// after one use.
		allround = enemy != nullptr;
		enemy = Find_enemy();
		if (enemy == nullptr)
			enemy = oldenemy;
	}

	AActor *chosen = enemy;
	if (chosen != nullptr && (chosen->health < 0 || !(chosen->flags & MF_SHOOTABLE) || pawn->IsFriend(chosen)))
		enemy = nullptr;
}

AActor *DBot::Find_enemy()
{
	AActor *pawn = player->mo;
	// Outside deathmatch, monsters are found through the rough monster search.
	if (!deathmatch)
		return P_RoughMonsterSearch(pawn, 20);

	AActor *follow = mate;
	// The narrow cone applies only when there is no all-round request and no live mate.
	const DAngle vangle((allround || (follow != nullptr && follow->health > 0)) ? FullView : NarrowView);
	allround = false;
	AActor *observer = ObserverPawn();

	AActor *target = nullptr;
	double closest = 0;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		AActor *client = players[i].mo;
		if (client == nullptr || client == pawn || client == observer || client->health <= 0 || pawn->IsTeammate(client))
			continue;
		if (!Check_LOS(client, vangle))
			continue;
		const double distance = pawn->Distance2D(client);
		// A client in a sector darker than DarkLight is only noticed within DarkNoticeDistance.
		if (distance > DarkNoticeDistance && client->Sector->lightlevel < DarkLight)
			continue;
		// On equal distances the lower slot is kept.
		if (target == nullptr || distance < closest)
		{
			target = client;
			closest = distance;
		}
	}
	return target;
}

AActor *DBot::Choose_Mate()
{
	AActor *current = mate;
	// A live mate is kept, and lastmate records it. A dead mate is cleared before the search.
	if (current != nullptr)
	{
		if (current->health > 0)
		{
			lastmate = current;
			return current;
		}
		mate = nullptr;
	}
	AActor *last = lastmate;
	if (last != nullptr && last->health <= 0)
		lastmate = nullptr;

	AActor *pawn = player->mo;
	AActor *observer = ObserverPawn();
	AActor *target = nullptr;
	double closest = 0;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		AActor *client = players[i].mo;
		if (client == nullptr || client == pawn)
			continue;
		if (!(pawn->IsTeammate(client) || !deathmatch) || client->health <= 0 || client == observer)
			continue;
		// Example: with 100 health, deathmatch clients below 50 health are skipped.
		if (deathmatch && client->health < pawn->health / 2)
			continue;
		// A player that some bot already follows is skipped, which spreads bots across leaders.
		if (bglobal.IsLeader(&players[i]) || !P_CheckSight(pawn, client, SIGHT_IGNOREINVISIBLE))
			continue;
		const double distance = pawn->Distance2D(client);
		if (target == nullptr || distance < closest)
		{
			target = client;
			closest = distance;
		}
	}
	return target;
}

bool FCajunMaster::IsLeader(player_t *player)
{
	if (player == nullptr || player->mo == nullptr)
		return false;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		DBot *bot = players[i].Bot.ForceGet();
		if (bot == nullptr || (bot->ObjFlags & ObjDestroyed))
			continue;
		if (bot->mate == static_cast<AActor *>(player->mo))
			return true;
	}
	return false;
}

// Only one branch runs, in this priority: dodge a close missile, fight a visible enemy, follow the
// mate, otherwise roam.
void DBot::ThinkForMove(ticcmd_t *cmd)
{
	AActor *pawn = player->mo;
	const double dist = dest != nullptr ? pawn->Distance2D(dest) : 0.;
	const double movedx = pawn->pos.X - old.X;
	const double movedy = pawn->pos.Y - old.Y;
	// old is the position stored at the end of the previous call.
	const bool barelyMoved = movedx * movedx + movedy * movedy < StuckDistanceSquared;
	AWeapon *weapon = player->ReadyWeapon;

	AActor *threat = missile;
	// The missile is forgotten when either velocity component is zero or it leaves the 90 degree
	// cone. The strafe side flips on the same step.
	if (threat != nullptr && (threat->Vel.X == 0 || threat->Vel.Y == 0 || !Check_LOS(threat, DAngle(90.))))
	{
		sleft = !sleft;
		missile = nullptr;
		threat = nullptr;
	}

	bool goRoam = false;
	AActor *foe = enemy;
	AActor *follow = mate;
	if (threat != nullptr && pawn->Distance2D(threat) < DodgeDistance)
	{
		Pitch(threat);
		angle = pawn->AngleTo(threat);
		cmd->ucmd.sidemove = sleft ? -SideRun : SideRun;
		cmd->ucmd.forwardmove = -ForwardRun;
		// If the bot is blocked while dodging, it switches strafe side and keeps that side for
		// StrafeLock tics.
		if (barelyMoved && strafe <= 0)
		{
			strafe = StrafeLock;
			sleft = !sleft;
		}
		if (foe != nullptr && Check_LOS(foe, DAngle(60.)))
			Dofire(cmd);
	}
	else if (foe != nullptr && P_CheckSight(pawn, foe))
	{
		Pitch(foe);
		AActor *goal = dest;
		if (goal != nullptr && (goal->flags & MF_SPECIAL))
		{
			const bool wanted =
			    (pawn->health < skill.isp && IsAnyOf(goal, {"Medikit", "Stimpack", "Soulsphere", "Megasphere", "CrystalVial"})) ||
			    IsAnyOf(goal, {"Invulnerability", "Invisibility", "Megasphere"});
			const bool wimpy = IsWimpy(weapon);
			// Example: armed and not wanting the item, an item 300 away keeps the bot fighting,
			// while one 100 away is taken if it is reachable.
			if ((wanted || dist < NearItemDistance || wimpy) && (dist < FightItemDistance || wimpy) && Reachable(goal))
				goRoam = true;
		}
		if (!goRoam)
		{
			dest = nullptr;
			// MF_DROPOFF is cleared while fighting with a real weapon; the end of this function
			// sets it again once fight is at or below DropOffFight.
			if (!IsWimpy(weapon))
				pawn->flags &= ~MF_DROPOFF;
			const bool monster = (foe->flags3 & MF3_ISMONSTER) != 0;
			if (!monster)
				fight = FightMemory;
			bool stuck = false;
			// The random draw happens only when the bot has moved and the strafe lock has run out,
			// so the stream advances only on those tics.
			if (strafe <= 0 && (barelyMoved || pr_botmove() % 30 == 10))
			{
				stuck = true;
				strafe = StrafeLock;
				sleft = !sleft;
			}
			angle = pawn->AngleTo(foe);
			// Within the weapon's MoveCombatDist the bot backs off, unless it just switched strafe
			// side; farther out it closes in. It walks against monsters and runs against players.
			if (weapon != nullptr && pawn->Distance2D(foe) <= weapon->MoveCombatDist)
			{
				if (!stuck)
					cmd->ucmd.forwardmove = monster ? -ForwardWalk : -ForwardRun;
			}
			else
			{
				cmd->ucmd.forwardmove = monster ? ForwardWalk : ForwardRun;
			}
			const int16_t side = monster ? SideWalk : SideRun;
			cmd->ucmd.sidemove = sleft ? int16_t(-side) : side;
			Dofire(cmd);
		}
	}
	else if (follow != nullptr)
	{
		AActor *goal = dest;
		// An enemy that is out of sight, or a destination other than the mate, sends the bot
		// roaming instead.
		if (foe != nullptr || (goal != nullptr && goal != follow))
		{
			firstshot = true;
			goRoam = true;
		}
		else
		{
			Pitch(follow);
			if (!Reachable(follow))
			{
				// This draw happens only when the mate is the destination; values below 32 drop
				// it.
				if (goal == follow && pr_botmove() < 32)
					dest = nullptr;
				goRoam = true;
			}
			else
			{
				angle = pawn->AngleTo(follow);
				const double d = pawn->Distance2D(follow);
				// Example: at 300 the bot walks forward, at 200 it stands still, and at 100 it
				// backs off.
				if (d > MateRunDistance)
					cmd->ucmd.forwardmove = ForwardRun;
				else if (d > MateWalkDistance)
					cmd->ucmd.forwardmove = ForwardWalk;
				else if (d < MateBackDistance)
					cmd->ucmd.forwardmove = -ForwardWalk;
			}
		}
	}
	else
	{
		firstshot = true;
		goRoam = true;
	}

	if (goRoam)
	{
		foe = enemy;
		if (foe != nullptr && Check_LOS(foe, DAngle(90.)))
			Dofire(cmd);

		AActor *goal = dest;
		// A destination is kept while it is a pickup or its health is not negative; otherwise a
		// new one is chosen.
		if (goal != nullptr && ((goal->flags & MF_SPECIAL) || goal->health >= 0))
		{
			Roam(cmd);
		}
		else
		{
			dest = nullptr;
			ChooseDestination(cmd);
		}
	}

	AActor *goal = dest;
	// When roam runs out, the destination moves to prev, which WhatToGet then refuses to choose
	// again.
	if (roam == 0 && goal != nullptr)
	{
		prev = goal;
		dest = nullptr;
	}
	if (fight <= DropOffFight)
		pawn->flags |= MF_DROPOFF;
	// This position is saved for the next tic's stuck test.
	old = DVector2(pawn->pos.X, pawn->pos.Y);
}

void DBot::ChooseDestination(ticcmd_t *cmd)
{
	AActor *pawn = player->mo;
	AActor *foe = enemy;
	AWeapon *weapon = player->ReadyWeapon;
	if (fight != 0 && foe != nullptr)
	{
		if (foe->player != nullptr)
		{
			AWeapon *theirs = foe->player->ReadyWeapon;
			// The draw happens only when the player's weapon is not explosive. Example: with isp
			// 70, draws whose value mod 100 is 71 to 99 count as danger.
			const bool dangerous = (theirs != nullptr && (theirs->WeaponFlags & WIF_EXPLOSIVE)) || pr_botmove() % 100 > skill.isp;
			// A wimpy bot never chases a player; it only faces them.
			if (dangerous && !IsWimpy(weapon))
				dest = foe;
			else
				angle = pawn->AngleTo(foe);
		}
		else
		{
			dest = foe;
		}
	}
	else
	{
		// One draw decides: values of 128 or more pick a player to go to, lower values pick an
		// item.
		const int r = pr_botmove();
		if (r >= 128)
		{
			AActor *follow = mate;
			// r % 8 picks a slot among the first eight. The mate is taken when r is below 179 or
			// the mate is in sight.
			AActor *other = playeringame[r % 8] ? static_cast<AActor *>(players[r % 8].mo) : nullptr;
			if (follow != nullptr && (r < 179 || P_CheckSight(pawn, follow)))
				dest = follow;
			else if (other != nullptr && other->health > 0)
				dest = other;
		}
		else
		{
			// The scan goes on from where the last one stopped, over every
			// ticking list, and starts over at the end.
			FThinkerIterator it(RUNTIME_CLASS(AInventory), MAX_STATNUM + 1, bglobal.ItemScanStart);
			DThinker *item = it.Next();
			// A null at the end of the lists is retried once, which restarts the scan from the
			// top.
			if (item == nullptr)
				item = it.Next();
			if (item != nullptr)
			{
				// Example: r = 100 skips 36 more items.
				for (int i = 0; i < r % 64; i++)
					item = it.Next();
				if (item == nullptr)
					item = it.Next();
				// Remembered so that the next scan continues from this item.
				bglobal.ItemScanStart = static_cast<AActor *>(item);
				dest = static_cast<AActor *>(item);
			}
		}
	}

	if (dest != nullptr)
	{
		// Any new destination gets RoamTime tics and is moved toward on this same tic.
		roam = RoamTime;
		Roam(cmd);
	}
}

void DBot::TurnToAng()
{
	AActor *pawn = player->mo;
	double maxturn = MaxTurn;
	AWeapon *weapon = player->ReadyWeapon;
	AActor *foe = enemy;
	if (weapon != nullptr)
	{
		// With an explosive weapon, the bot does not turn while roaming unless a missile is
		// tracked.
		if ((weapon->WeaponFlags & WIF_EXPLOSIVE) && roam != 0 && missile == nullptr)
			return;
		// Hitscan, non-melee weapons aim finely at an enemy within a 65 degree cone when there is
		// no destination.
		if (foe != nullptr && dest == nullptr && weapon->ProjectileType == nullptr &&
		    !(weapon->WeaponFlags & WIF_MELEEWEAPON) && Check_LOS(foe, DAngle(65.)))
		{
			maxturn = FineAimTurn;
		}
	}

	double distance = (angle - pawn->angle).Normalized180().Degrees;
	// With an enemy, even small differences are closed.
	if (std::fabs(distance) < TurnTolerance && foe == nullptr)
		return;
	// Example: a 30 degree difference gives a 10 degree turn; 60 degrees gives 20, clamped to 15,
	// or to 3 when aiming finely.
	distance /= 3;
	if (distance > maxturn)
		distance = maxturn;
	else if (distance < -maxturn)
		distance = -maxturn;
	pawn->angle += DAngle(distance);
}

void DBot::Pitch(AActor *target)
{
	AActor *pawn = player->mo;
	// PosRelative gives the target's position as seen from the pawn, which is the one the height
	// and flat distance are measured against.
	const DVector3 there = target->PosRelative(pawn);
	const double dz = there.Z - pawn->pos.Z;
	const double flat = DVector2(there.X - pawn->pos.X, there.Y - pawn->pos.Y).Length();
	// The arc tangent of both parts: straight above or below gives a right
	// angle and the same point 0, where the quotient would have none.
	pawn->pitch = DAngle::FromRadians(c_atan2(dz, flat));
}
