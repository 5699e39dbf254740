#pragma once
// Until weapons aim, the least version of the aim records its calls in
// StandInLog and answers what PlayerStandIn holds.

#include "core/vectors.h"

class AActor;

struct FPlayerStandIn
{
	AActor *SlopeTarget = nullptr; // what P_BulletSlope's aim finds
	DAngle SlopePitch;
};
extern FPlayerStandIn PlayerStandIn;
