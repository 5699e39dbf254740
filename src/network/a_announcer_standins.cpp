// The least versions of the announcer: they record the call and say
// nothing.

#include "network/a_announcer.h"
#include "playsim/actor.h"
#include "playsim/standinlog.h"

void AnnounceGameStart()
{
	StandInLog.Record("AnnounceGameStart");
}

bool AnnounceKill(AActor *killer, AActor *killee)
{
	StandInLog.Record("AnnounceKill", killer, killee);
	return false;
}

bool AnnounceTelefrag(AActor *killer, AActor *killee)
{
	StandInLog.Record("AnnounceTelefrag", killer, killee);
	return false;
}

bool AnnounceSpree(AActor *who)
{
	StandInLog.Record("AnnounceSpree", who);
	return false;
}

bool AnnounceSpreeLoss(AActor *who)
{
	StandInLog.Record("AnnounceSpreeLoss", who);
	return false;
}

bool AnnounceMultikill(AActor *who)
{
	StandInLog.Record("AnnounceMultikill", who);
	return false;
}
