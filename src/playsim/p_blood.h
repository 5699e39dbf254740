#pragma once
// Blood that actors shed when missiles hit or rip through them.

#include "core/vectors.h"

class AActor;

// Blood splattered at pos by a hit on the bleeding actor from hitangle.
void P_BloodSplatter(const DVector3 &pos, AActor *originator, DAngle hitangle);
// Blood left by a ripping missile passing through the bleeding actor.
void P_RipperBlood(AActor *mo, AActor *bleeder);
// The blood of an axe hit on the bleeding actor from hitangle.
void P_BloodSplatter2(const DVector3 &pos, AActor *originator, DAngle hitangle);
