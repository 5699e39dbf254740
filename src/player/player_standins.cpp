// The least version of aiming.

#include "player/player_standins.h"

#include "player/d_player.h"
#include "playsim/standinlog.h"

FPlayerStandIn PlayerStandIn;

// Records the call and resets the line target to a fresh one holding only SlopeTarget. The pitch
// returned is whatever PlayerStandIn holds.
DAngle P_BulletSlope(AActor *mo, FTranslatedLineTarget *pLineTarget, int aimflags)
{
	StandInLog.Record("P_BulletSlope", mo, aimflags);
	if (pLineTarget != nullptr)
	{
		*pLineTarget = FTranslatedLineTarget();
		pLineTarget->linetarget = PlayerStandIn.SlopeTarget;
	}
	return PlayerStandIn.SlopePitch;
}
