#pragma once
// The recording stand-ins of the world's services as tests use them: all
// reset between tests, the call log read as lines, expected lines written
// with the same formatting, and actors made from code-built classes under
// a tag that names them in the log.

#include <string>
#include <vector>

#include "combat/p_trace.h"
#include "core/tarray.h"
#include "core/standinlog.h"

class AActor;
class PClassActor;

// P_CheckSight always asks the level; each check is logged as
// "P_CheckSight(looker, target, flags)" and each reset of the sight counters
// as "P_ResetSightCounters(full)".

// Each trace is logged as "Trace(start, direction, maxDist, actorMask,
// wallMask, ignore, flags)" and each callback answer as "TraceCallback(actor,
// status)".

// P_DamageMobj always runs the real pipeline; each call is logged as
// "P_DamageMobj(target, inflictor, source, damage, type, flags, angle)". The
// poison calls are logged as "P_PoisonPlayer(inflictor, source, poison)",
// "P_PoisonDamage(source, damage, playPainSound)" and "P_PoisonMobj(victim,
// inflictor, source, damage, duration, period, type)". UseLevelDamage takes
// away any replacement of the pipeline; the test programs start without one.
void UseLevelDamage();

// Noise alerts always run on the level; each is logged first as
// "P_NoiseAlert(target, emitter, splash, maxdist)" or
// "P_DaggerAlert(target, emitter)".

// P_TouchSpecialThing is logged as "P_TouchSpecialThing(special, toucher)";
// test programs start with the touch doing nothing more, and
// ResetWorldStandIns and UseRecordedTouch put that back; UseLevelTouch runs
// the reach test and the item's Touch.
void UseLevelTouch();
void UseRecordedTouch();

// Empties the log and puts every stand-in's answers back to their defaults;
// takes every player out of the game.
void ResetWorldStandIns();
std::vector<std::string> StandInCalls();

template<class... Args>
std::string ExpectCall(const char *service, const Args &...args)
{
	return StandInCall(service, args...).GetChars();
}

// A new actor of the class, tagged so that the log names it.
AActor *MakeActor(PClassActor *cls, const char *tag);
// Player slot i in the game with a new pawn of the pawn class, tagged.
AActor *MakePlayer(int i, PClassActor *pawnclass, const char *tag);
