#pragma once
// A screen blend that fades from one colour to another over a time, for the
// view of one actor's player.

#include "objects/dobjgc.h"
#include "objects/dthinker.h"

class AActor;
class FSerializer;

class DFlashFader : public DThinker
{
	DECLARE_CLASS(DFlashFader, DThinker)
	HAS_OBJECT_POINTERS
public:
	// For savegames, which fill in the fields.
	DFlashFader();
	// Colour components and alphas from 0 to 1; time in seconds.
	DFlashFader(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2, float time,
	    AActor *who);

	void OnDestroy() override;
	void Serialize(FSerializer &arc) override;
	void Tick() override;
	// The next tick ends the fade, into the end colour made transparent.
	void Cancel();
	AActor *WhoFor() { return ForWho; }

	float Blends[2][4] = {}; // start, then end: red, green, blue, alpha
	int TotalTics = 0;
	int StartTic = 0; // level time at the start
	TGCPtr<AActor> ForWho;

protected:
	// The player's blend f of the way from the start to the end.
	void SetBlend(float f);
};
