/*
 * Connects every test program to the engine's sight, damage, trace and noise test hooks.
 * Initialisers of unused bool constants install observers at program start, and each observer
 * writes the call and its arguments to StandInLog. The remaining functions reset that state
 * between cases, switch the damage and touch replacements, copy the log lines out, and make actors
 * and player pawns.
 */
#include "support/sound_harness.h"
#include "support/world_standins.h"

#include "actors/info.h"
#include "combat/a_specialspot.h"
#include "combat/p_interaction.h"
#include "combat/p_noisealert.h"
#include "combat/p_sight.h"
#include "combat/p_trace.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_map.h"
#include "sound/world/s_sndseq.h"
#include "sound/s_sound.h"

#include <algorithm>


namespace
{

void LogSight(AActor *looker, AActor *target, int flags, bool)
{
	// The bool argument is not recorded.
	StandInLog.Record("P_CheckSight", looker, target, flags);
}

void LogSightReset(bool full)
{
	StandInLog.Record("P_ResetSightCounters", full);
}

// Every test program logs the sight calls and the counter resets.
const bool SightHooksInstalled = [] {
	// This runs once during static initialisation; the constant only gives the lambda somewhere to
	// run.
	SightTestHooks.Observer = LogSight;
	SightTestHooks.ResetObserver = LogSightReset;
	return true;
}();

void LogTrace(const DVector3 &start, const DVector3 &direction, double maxDist, uint32_t actorMask,
    uint32_t wallMask, AActor *ignore, uint32_t traceFlags)
{
	// The masks and flags are recorded as int.
	StandInLog.Record("Trace", start, direction, maxDist, int(actorMask), int(wallMask), ignore, int(traceFlags));
}

void LogTraceCallback(const FTraceResults &res, ETraceStatus status)
{
	StandInLog.Record("TraceCallback", res.Actor, int(status));
}

void LogDamage(AActor *target, AActor *inflictor, AActor *source, int damage, FName mod, int flags, DAngle angle)
{
	StandInLog.Record("P_DamageMobj", target, inflictor, source, damage, mod, flags, angle);
}

void LogPoisonMobj(AActor *victim, AActor *inflictor, AActor *source, int damage, int duration, int period,
    FName type)
{
	StandInLog.Record("P_PoisonMobj", victim, inflictor, source, damage, duration, period, type);
}

// The player records are left out of the poison lines: the code that
// poisons does not see them.
void LogPoisonPlayer(player_t *, AActor *inflictor, AActor *source, int poison)
{
	StandInLog.Record("P_PoisonPlayer", inflictor, source, poison);
}

void LogPoisonDamage(player_t *, AActor *source, int damage, bool playPainSound)
{
	StandInLog.Record("P_PoisonDamage", source, damage, playPainSound);
}

void LogTouch(AActor *special, AActor *toucher)
{
	StandInLog.Record("P_TouchSpecialThing", special, toucher);
}

// This is installed as the touch replacement at start and by UseRecordedTouch, and its body does
// nothing with the pair.
void RecordedTouch(AActor *, AActor *)
{
}

const bool DamageHooksInstalled = [] {
	DamageTestHooks.TouchObserver = LogTouch;
	DamageTestHooks.TouchReplacement = RecordedTouch;
	DamageTestHooks.Observer = LogDamage;
	DamageTestHooks.PoisonMobjObserver = LogPoisonMobj;
	DamageTestHooks.PoisonPlayerObserver = LogPoisonPlayer;
	DamageTestHooks.PoisonDamageObserver = LogPoisonDamage;
	return true;
}();

const bool TraceHooksInstalled = [] {
	TraceTestHooks.Observer = LogTrace;
	TraceTestHooks.CallbackObserver = LogTraceCallback;
	return true;
}();

// The alerts are carried out on the level; the log shows that they were
// raised and with what.
void LogNoise(AActor *target, AActor *emitter, bool splash, double maxdist)
{
	StandInLog.Record("P_NoiseAlert", target, emitter, splash, maxdist);
}

void LogDagger(AActor *target, AActor *emitter)
{
	StandInLog.Record("P_DaggerAlert", target, emitter);
}

const bool NoiseHooksInstalled = [] {
	NoiseTestHooks.NoiseObserver = LogNoise;
	NoiseTestHooks.DaggerObserver = LogDagger;
	return true;
}();

} // namespace

void UseLevelDamage()
{
	// This clears all three replacements, including any that a case installed.
	DamageTestHooks.Replacement = nullptr;
	DamageTestHooks.PoisonPlayerReplacement = nullptr;
	DamageTestHooks.PoisonDamageReplacement = nullptr;
}

void UseLevelTouch()
{
	DamageTestHooks.TouchReplacement = nullptr;
}

void UseRecordedTouch()
{
	DamageTestHooks.TouchReplacement = RecordedTouch;
}

void ResetWorldStandIns()
{
	// Clears the log, puts the damage and touch hooks back to their start-up choice, drops any
	// spot state, and empties every player slot.
	HeardLog().Clear();
	UseLevelDamage();
	UseRecordedTouch();
	// A spot state is destroyed only when GetSpotState returns one.
	if (DSpotState *spots = DSpotState::GetSpotState(false))
		spots->Destroy();
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		playeringame[i] = false;
		players[i].mo = nullptr;
		players[i].ReadyWeapon = nullptr;
		players[i].refire = 0;
		players[i].ConversationNPC = nullptr;
		players[i].attacker = nullptr;
		// The crouch factor goes back to 1, not 0.
		players[i].crouchfactor = 1;
		players[i].crouchoffset = 0;
		players[i].cheats = 0;
	}
}

std::vector<std::string> StandInCalls()
{
	std::vector<std::string> lines;
	// Each log line is copied out as a std::string.
	for (const FString &line : HeardLog())
		lines.push_back(line.GetChars());
	return lines;
}

AActor *MakeActor(PClassActor *cls, const char *tag)
{
	// cls must be an actor class, since the object CreateNew returns is cast to AActor without a
	// check.
	auto *actor = static_cast<AActor *>(cls->CreateNew());
	actor->SetTag(tag);
	return actor;
}

AActor *MakePlayer(int i, PClassActor *pawnclass, const char *tag)
{
	auto *pawn = static_cast<APlayerPawn *>(MakeActor(pawnclass, tag));
	// Links pawn and slot both ways and marks the slot as in the game; i must lie below
	// MAXPLAYERS.
	playeringame[i] = true;
	players[i].mo = pawn;
	pawn->player = &players[i];
	return pawn;
}
