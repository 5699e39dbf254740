// Boss deaths: the map's special actions for the dead boss's class, then
// the classic reactions its level flags name (floors, doors, a massacre,
// the exit), once the last boss of that class is dead.

#include "combat/a_bossdeath.h"

#include "actors/info.h"
#include "combat/p_enemy.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_doors.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_lnspec.h"
#include "objects/dthinker.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"

namespace
{

// The level flag that lets each boss's death act.
struct FBossSpecial
{
	uint32_t Flag;
	// Compared with the replacee's name, so an actor replacing this class matches it too.
	const char *Class;
};
const FBossSpecial BossSpecials[] = {
    {LEVEL_MAP07SPECIAL, "Fatso"},
    {LEVEL_MAP07SPECIAL, "Arachnotron"},
    {LEVEL_BARONSPECIAL, "BaronOfHell"},
    {LEVEL_CYBERDEMONSPECIAL, "Cyberdemon"},
    {LEVEL_SPIDERSPECIAL, "SpiderMastermind"},
    {LEVEL_IRONLICHSPECIAL, "Ironlich"},
    {LEVEL_MINOTAURSPECIAL, "Minotaur"},
    {LEVEL_DSPARILSPECIAL, "Sorcerer2"},
};
// The union of every flag in the table; with none of them set, A_BossDeath stops after the map's
// special actions.
constexpr uint32_t BossSpecialFlags = LEVEL_MAP07SPECIAL | LEVEL_BARONSPECIAL | LEVEL_CYBERDEMONSPECIAL |
                                      LEVEL_SPIDERSPECIAL | LEVEL_IRONLICHSPECIAL | LEVEL_MINOTAURSPECIAL |
                                      LEVEL_DSPARILSPECIAL;

// True when the level sets the flag paired with the type. Fatso and Arachnotron share one flag.
bool BossTypeHasItsFlag(FName type)
{
	for (const FBossSpecial &boss : BossSpecials)
	{
		if ((level.flags & boss.Flag) && type == FName(boss.Class))
			return true;
	}
	return false;
}

// Only a player in the game with health above 0 counts.
bool AnyPlayerAlive()
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && players[i].health > 0)
			return true;
	}
	return false;
}

// Runs the map's own actions for the class; false when the boss's death
// does not count yet.
bool RunSpecialActions(AActor *self, FName type, FName mytype)
{
	// Without map info there are no actions, and the death still counts.
	if (level.info == nullptr)
		return true;
	// CheckBossDeath runs at most once, and only when an action matches, so a map with no matching
	// actions never scans the thinkers here.
	bool checked = false;
	for (const FMapSpecialAction &action : level.info->SpecialActions)
	{
		// An action matches the replacee's name or the actor's own class name.
		if (action.Type != type && action.Type != mytype)
			continue;
		if (!checked)
		{
			if (!CheckBossDeath(self))
				return false;
			checked = true;
		}
		// The boss is the activator, and no line is passed.
		P_ExecuteSpecial(action.Action, nullptr, self, false, action.Args[0], action.Args[1], action.Args[2],
		    action.Args[3], action.Args[4]);
	}
	return true;
}

} // namespace

bool CheckBossDeath(AActor *actor)
{
	// With every player dead, the death never counts: no floor moves and the level does not exit.
	if (!AnyPlayerAlive())
		return false;
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (DThinker *thinker = it.Next())
	{
		auto *other = static_cast<AActor *>(thinker);
		// Only exactly the same class counts, so subclasses and other classes replacing the same
		// boss never hold the death back.
		if (other == actor || other->GetClass() != actor->GetClass())
			continue;
		// A frozen boss is not dead until it shatters.
		if (other->health > 0 || (other->flags & MF_ICECORPSE))
			return false;
	}
	return true;
}

void A_BossDeath(AActor *self)
{
	auto *cls = static_cast<PClassActor *>(self->GetClass());
	const FName mytype = cls->TypeIdent;
	// A replacement acts as the boss it replaces.
	const FName type = cls->GetReplacee()->TypeIdent;

	// False means matching actions exist but other bosses still live, so nothing further runs.
	if (!RunSpecialActions(self, type, mytype))
		return;
	if (!(level.flags & BossSpecialFlags))
		return;
	// Without COMPATF_ANYBOSSDEATH, the replacee must pair with a set flag. For example, a
	// Cyberdemon on a level with only LEVEL_BARONSPECIAL stops here.
	if (!(i_compatflags & COMPATF_ANYBOSSDEATH) && !BossTypeHasItsFlag(type))
		return;
	if (!CheckBossDeath(self))
		return;

	// The massacre comes first and does not stop the floor, door or exit that follows.
	if (level.flags & LEVEL_SPECKILLMONSTERS)
		P_Massacre();

	// Any other class under the MAP07 flag skips the action mask and goes on to the exit.
	if (level.flags & LEVEL_MAP07SPECIAL)
	{
		if (type == FName("Fatso"))
		{
			EV_DoFloor(DFloor::floorLowerToLowest, nullptr, 666, 1., 0., -1, 0, false);
			return;
		}
		if (type == FName("Arachnotron"))
		{
			EV_DoFloor(DFloor::floorRaiseByTexture, nullptr, 667, 1., 0., -1, 0, false);
			return;
		}
	}
	else
	{
		// At most one masked action runs, on tag 666, and it returns without exiting the level.
		switch (level.flags & LEVEL_SPECACTIONSMASK)
		{
		case LEVEL_SPECOPENDOOR:
			EV_DoDoor(DDoor::doorOpen, nullptr, nullptr, 666, 8., 0, 0, 0);
			return;
		case LEVEL_SPECLOWERFLOORTOHIGHEST:
			EV_DoFloor(DFloor::floorLowerToHighest, nullptr, 666, 1., 0., -1, 0, false);
			return;
		case LEVEL_SPECLOWERFLOOR:
			EV_DoFloor(DFloor::floorLowerToLowest, nullptr, 666, 1., 0., -1, 0, false);
			return;
		default:
			break;
		}
	}
	// In deathmatch, or with dmflags always applied, DF_NO_EXIT keeps the level running.
	if ((*deathmatch || *alwaysapplydmflags) && (*dmflags & DF_NO_EXIT))
		return;
	G_ExitLevel(0, false);
}

// Sums what each monster's own Massacre reports. Dormant actors and non-monsters are skipped, and
// with baddiesOnly friendly ones are skipped too.
int P_Massacre(bool baddiesOnly)
{
	int killcount = 0;
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (DThinker *thinker = it.Next())
	{
		auto *actor = static_cast<AActor *>(thinker);
		if ((actor->flags2 & MF2_DORMANT) || !(actor->flags3 & MF3_ISMONSTER))
			continue;
		if (baddiesOnly && (actor->flags & MF_FRIENDLY))
			continue;
		killcount += actor->Massacre();
	}
	return killcount;
}

// bool CheckBossDeath()
ACTOR_NATIVE(CheckBossDeath)
{
	// Hands the result to the script's return slots.
	return NativeReturn(rets, numrets, CheckBossDeath(a.Self()));
}

// void A_BossDeath()
ACTOR_NATIVE(A_BossDeath)
{
	A_BossDeath(a.Self());
	return 0;
}
