#pragma once
// The recording stand-ins of the world's services as tests use them: all
// reset between tests, the call log read as lines, expected lines written
// with the same formatting, and actors made from code-built classes under
// a tag that names them in the log.

#include <string>
#include <vector>

#include "playsim/standinlog.h"

class AActor;
class PClassActor;

// What P_CheckSight answers in tests that script sight rather than build
// it: Sight, except for a Blind looker. Test programs start with the script
// in place, and ResetWorldStandIns and UseScriptedSight put it back;
// UseLevelSight makes the level answer. Either way each check is logged as
// "P_CheckSight(looker, target, flags)".
struct FSightScript
{
	bool Sight = true;
	AActor *Blind = nullptr;
};
extern FSightScript SightScript;
void UseLevelSight();
void UseScriptedSight();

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
