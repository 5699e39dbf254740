/*
 * Runs the bots' brains as thinkers on their own status list, keeps their actor pointers for the
 * collector and the savegame, and measures in seconds the time spent in them. Tick calls Think
 * only for a brain that has a player and a pawn while the freeze is off. BotTick, given one actor,
 * lets every live bot in the game weigh it as an enemy, an item or a missile. Both set
 * bglobal.Thinking while they run and add their clock time to the cycle counters. The manager's
 * three actor pointers are marked and substituted here as well.
 */
#include "network/b_bot.h"

#include <ctime>

#include "combat/p_sight.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "objects/dthinker.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "playsim/actor.h"

// The six actor pointers are listed so the collector traces them.
IMPLEMENT_CLASS(DBot, false, true)
IMPLEMENT_POINTERS_START(DBot)
IMPLEMENT_POINTER(dest)
IMPLEMENT_POINTER(prev)
IMPLEMENT_POINTER(enemy)
IMPLEMENT_POINTER(missile)
IMPLEMENT_POINTER(mate)
IMPLEMENT_POINTER(lastmate)
IMPLEMENT_POINTERS_END

FCajunMaster bglobal;

CVAR(Bool, bot_observer, false, 0)

int BotWTG;
double BotThinkCycles;
double BotSupportCycles;

namespace
{

// A monster nearer than this to a bot's pawn, and seen by it, becomes the
// bot's enemy.
constexpr double EnemyNoticeDistance = 762.939453125;

// Lines that block everything yet run this map's script on impact let a
// bot's eyes through.
constexpr int BotSightFlags = SIGHT_PASTSCRIPTBLOCKALL;

// A monotonic clock, which does not jump when the wall clock changes.
double MonotonicSeconds()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

DBot *LiveBotOf(player_t &player)
{
	// A brain already marked destroyed counts as none.
	DBot *bot = player.Bot.ForceGet();
	return bot != nullptr && !(bot->ObjFlags & ObjDestroyed) ? bot : nullptr;
}

} // namespace

DBot::DBot() : DThinker(STAT_BOT)
{
}

void DBot::OnDestroy()
{
	// The player's record is cleared only if it still points at this brain, so a newer brain
	// stays.
	if (player != nullptr && player->Bot == this)
		player->Bot = nullptr;
	Super::OnDestroy();
}

void DBot::Clear()
{
	player = nullptr;
	angle = DAngle();
	dest = nullptr;
	prev = nullptr;
	enemy = nullptr;
	missile = nullptr;
	mate = nullptr;
	lastmate = nullptr;
	skill = botskill_t();
	active = 0;
	respawn = 0;
	strafe = 0;
	react = 0;
	fight = 0;
	roam = 0;
	rocket = 0;
	firstshot = true;
	sleft = false;
	allround = false;
	increase = false;
	old = DVector2(0, 0);
}

void DBot::Tick()
{
	Super::Tick();
	// Super::Tick runs even then; only the brain's thinking waits.
	if (player == nullptr || player->mo == nullptr || bglobal.Freeze)
		return;
	const double start = MonotonicSeconds();
	bglobal.Thinking = true;
	Think();
	bglobal.Thinking = false;
	BotThinkCycles += MonotonicSeconds() - start;
}

void DBot::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "player", player, static_cast<player_t **>(nullptr));
	::Serialize(arc, "angle", angle, static_cast<DAngle *>(nullptr));
	::Serialize(arc, "dest", dest, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "prev", prev, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "enemy", enemy, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "missile", missile, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "mate", mate, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "lastmate", lastmate, static_cast<TGCPtr<AActor> *>(nullptr));
	// The skill fields nest in a "skill" object. When BeginObject fails, skill keeps its values.
	if (arc.BeginObject("skill"))
	{
		::Serialize(arc, "aiming", skill.aiming, static_cast<int *>(nullptr));
		::Serialize(arc, "perfection", skill.perfection, static_cast<int *>(nullptr));
		::Serialize(arc, "reaction", skill.reaction, static_cast<int *>(nullptr));
		::Serialize(arc, "isp", skill.isp, static_cast<int *>(nullptr));
		arc.EndObject();
	}
	::Serialize(arc, "active", active, static_cast<int *>(nullptr));
	::Serialize(arc, "respawn", respawn, static_cast<int *>(nullptr));
	::Serialize(arc, "strafe", strafe, static_cast<int *>(nullptr));
	::Serialize(arc, "react", react, static_cast<int *>(nullptr));
	::Serialize(arc, "fight", fight, static_cast<int *>(nullptr));
	::Serialize(arc, "roam", roam, static_cast<int *>(nullptr));
	::Serialize(arc, "rocket", rocket, static_cast<int *>(nullptr));
	::Serialize(arc, "firstshot", firstshot, static_cast<bool *>(nullptr));
	::Serialize(arc, "sleft", sleft, static_cast<bool *>(nullptr));
	::Serialize(arc, "allround", allround, static_cast<bool *>(nullptr));
	::Serialize(arc, "increase", increase, static_cast<bool *>(nullptr));
	::Serialize(arc, "old", old, static_cast<DVector2 *>(nullptr));
}

bool FCajunMaster::IsDangerous(sector_t *sec)
{
	// Any positive damage counts, however small.
	return sec->damageamount > 0;
}

void FCajunMaster::BotTick(AActor *mo)
{
	const double start = MonotonicSeconds();
	Thinking = true;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		DBot *bot = LiveBotOf(players[i]);
		if (bot == nullptr)
			continue;
		AActor *pawn = players[i].mo;

		if (mo->flags3 & MF3_ISMONSTER)
		{
			// A live monster that has a player becomes the enemy of a bot that has none, unless it
			// is on the pawn's team. In every other case, a monster the pawn sees within the
			// notice distance replaces the bot's enemy.
			if (mo->health > 0 && bot->enemy == nullptr && mo->player != nullptr)
			{
				if (pawn == nullptr || !mo->IsTeammate(pawn))
					bot->enemy = mo;
			}
			else if (pawn != nullptr && mo->Distance2D(pawn) < EnemyNoticeDistance &&
			         P_CheckSight(pawn, mo, BotSightFlags))
			{
				bot->enemy = mo;
			}
		}
		else if (mo->flags & MF_SPECIAL)
		{
			bot->WhatToGet(mo);
			BotWTG++;
		}
		else if (mo->flags & MF_MISSILE)
		{
			// A missile is noticed only when none is held already, it warns bots, it was not fired
			// by the bot's own pawn, and it lies in a 90-degree view.
			if (bot->missile == nullptr && (mo->flags3 & MF3_WARNBOT) && mo->target != pawn &&
			    bot->Check_LOS(mo, DAngle(90.)))
			{
				bot->missile = mo;
			}
		}
	}
	Thinking = false;
	BotSupportCycles += MonotonicSeconds() - start;
}

void MarkBotGlobals()
{
	GC::Mark(bglobal.ItemScanStart);
	GC::Mark(bglobal.Body1);
	GC::Mark(bglobal.Body2);
}

int SubstituteInBotGlobals(DObject *old, DObject *notOld, bool)
{
	int changed = 0;
	// Each of the three fields that holds old gets notOld, and the number of fields replaced is
	// returned.
	for (TGCPtr<AActor> *field : {&bglobal.ItemScanStart, &bglobal.Body1, &bglobal.Body2})
	{
		if (field->ForceGet() != nullptr && static_cast<DObject *>(field->ForceGet()) == old)
		{
			*field = static_cast<AActor *>(notOld);
			changed++;
		}
	}
	return changed;
}
