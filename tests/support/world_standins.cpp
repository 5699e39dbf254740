#include "support/world_standins.h"

#include "actors/info.h"
#include "combat/a_specialspot.h"
#include "combat/combat_standins.h"
#include "combat/p_sight.h"
#include "combat/p_trace.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_things.h"
#include "mapspecials/mapspecials_standins.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_map.h"
#include "sound/s_sndseq.h"
#include "sound/s_sound.h"

FSightScript SightScript;

namespace
{

bool ScriptedSight(AActor *looker, AActor *, int)
{
	return SightScript.Sight && looker != SightScript.Blind;
}

void LogSight(AActor *looker, AActor *target, int flags, bool)
{
	StandInLog.Record("P_CheckSight", looker, target, flags);
}

void LogSightReset(bool full)
{
	StandInLog.Record("P_ResetSightCounters", full);
}

// Every test program logs the sight calls and answers them from the script
// until a test asks the level.
const bool SightHooksInstalled = [] {
	SightTestHooks.Observer = LogSight;
	SightTestHooks.ResetObserver = LogSightReset;
	SightTestHooks.Replacement = ScriptedSight;
	return true;
}();

} // namespace

void UseLevelSight()
{
	SightTestHooks.Replacement = nullptr;
}

void UseScriptedSight()
{
	SightScript = FSightScript();
	SightTestHooks.Replacement = ScriptedSight;
}

void ResetWorldStandIns()
{
	UseScriptedSight();
	StandInLog.Calls.Clear();
	CombatStandIn = FCombatStandIn();
	ThingStandIn = FThingStandIn();
	MapSpecialsStandIn = FMapSpecialsStandIn();
	ActorSoundStandIn = FActorSoundStandIn();
	TraceStandIn = FTraceStandIn();
	SpotStandIn = FSpotStandIn();
	SequenceStandIn = FSequenceStandIn();
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		playeringame[i] = false;
		players[i].mo = nullptr;
		players[i].ReadyWeapon = nullptr;
		players[i].refire = 0;
		players[i].ConversationNPC = nullptr;
		players[i].attacker = nullptr;
		players[i].crouchfactor = 1;
		players[i].crouchoffset = 0;
		players[i].cheats = 0;
	}
}

std::vector<std::string> StandInCalls()
{
	std::vector<std::string> lines;
	for (const FString &line : StandInLog.Calls)
		lines.push_back(line.GetChars());
	return lines;
}

AActor *MakeActor(PClassActor *cls, const char *tag)
{
	auto *actor = static_cast<AActor *>(cls->CreateNew());
	actor->SetTag(tag);
	return actor;
}

AActor *MakePlayer(int i, PClassActor *pawnclass, const char *tag)
{
	auto *pawn = static_cast<APlayerPawn *>(MakeActor(pawnclass, tag));
	playeringame[i] = true;
	players[i].mo = pawn;
	pawn->player = &players[i];
	return pawn;
}
