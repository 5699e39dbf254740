// The least versions of the announcer: they record the call and say
// nothing.

#include "network/a_announcer.h"
#include "playsim/actor.h"
#include "core/standinlog.h"

// Records the call by name and speaks no greeting.
void AnnounceGameStart()
{
	StandInRecord("AnnounceGameStart");
}

// Records the call with both actors. False lets the obituary print its own text.
bool AnnounceKill(AActor *killer, AActor *killee)
{
	StandInRecord("AnnounceKill", killer, killee);
	return false;
}

bool AnnounceTelefrag(AActor *killer, AActor *killee)
{
	StandInRecord("AnnounceTelefrag", killer, killee);
	return false;
}

// Records the call with the actor. False leaves the status bar text to print.
bool AnnounceSpree(AActor *who)
{
	StandInRecord("AnnounceSpree", who);
	return false;
}

bool AnnounceSpreeLoss(AActor *who)
{
	StandInRecord("AnnounceSpreeLoss", who);
	return false;
}

bool AnnounceMultikill(AActor *who)
{
	StandInRecord("AnnounceMultikill", who);
	return false;
}
