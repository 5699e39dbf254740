// The least version of the game-start announcer: it records the call.

#include "network/a_announcer.h"
#include "playsim/standinlog.h"

void AnnounceGameStart()
{
	StandInLog.Record("AnnounceGameStart");
}
