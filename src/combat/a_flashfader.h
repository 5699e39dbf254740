#pragma once
// A screen blend that fades from one colour to another over a time, for the
// view of one actor's player.

#include "objects/dobjgc.h"
#include "objects/dthinker.h"

class AActor;

class DFlashFader : public DThinker
{
	DECLARE_CLASS(DFlashFader, DThinker)
	HAS_OBJECT_POINTERS
public:
	DFlashFader();
	// Colour components and alphas from 0 to 1; time in seconds.
	DFlashFader(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2, float time,
	    AActor *who);

	// The least fader only holds what it was given; it blends nothing until
	// the screen effects exist.
	float Blends[2][4] = {};
	float Time = 0;
	TGCPtr<AActor> ForWho;
};
