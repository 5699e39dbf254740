#pragma once
// The state of one slide along walls or one bounce off a wall.

#include "core/vectors.h"

class AActor;
struct line_t;

struct FSlide
{
	double bestfrac = 0;     // fraction along the traced move of the nearest blocking line
	double secondfrac = 0;   // the previous best
	line_t *bestline = nullptr;
	line_t *secondline = nullptr;
	AActor *mover = nullptr;
	DVector2 move;           // the move being clipped

	// Slides the actor along the walls in the way of tryp; its velocity
	// becomes the clipped move times numsteps.
	void SlideMove(AActor *mo, DVector2 tryp, int numsteps);
	// Clips move along the line.
	void HitSlideLine(line_t *ld);
	// Records the nearest line blocking the path from start to end.
	void SlideTraverse(const DVector2 &start, const DVector2 &end);
	// The same for a bounce; true when no line blocks.
	bool BounceTraverse(const DVector2 &start, const DVector2 &end);
	// Bounces the actor off the nearest wall ahead of it.
	bool BounceWall(AActor *mo);
};
