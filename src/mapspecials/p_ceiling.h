#pragma once
// Ceilings and crushers: a sector's ceiling moved to a height found at the
// start, or down and up for ever between the floor and its start.

#include "maploader/r_defs.h"
#include "mapspecials/dsectoreffect.h"
#include "textures/textures.h"

class DCeiling : public DMovingCeiling
{
	DECLARE_CLASS(DCeiling, DMovingCeiling)
public:
	enum ECeiling
	{
		ceilLowerByValue = 0,
		ceilRaiseByValue = 1,
		ceilMoveToValue = 2,
		ceilLowerToHighestFloor = 3,
		ceilLowerInstant = 4,
		ceilRaiseInstant = 5,
		ceilCrushAndRaise = 6,
		ceilLowerAndCrush = 7,
		ceilStill = 8, // keeps the ceiling busy without moving it
		ceilCrushRaiseAndStay = 9,
		ceilRaiseToNearest = 10,
		ceilLowerToLowest = 11,
		ceilLowerToFloor = 12,
		ceilRaiseToHighest = 13,
		ceilLowerToHighest = 14,
		ceilRaiseToLowest = 15,
		ceilLowerToNearest = 16,
		ceilRaiseToHighestFloor = 17,
		ceilRaiseToFloor = 18,
		ceilRaiseByTexture = 19,
		ceilLowerByTexture = 20,
		genCeilingChg0 = 21,
		genCeilingChgT = 22,
		genCeilingChg = 23,
	};

	// How a crusher meets what is in its way.
	enum ECrushMode
	{
		crushThrough = 0,   // on through it
		crushOrsek = 1,     // each blocked step undone: it waits
		crushSlowdown = 2,  // on through it, crushers slowed to 1/8 unit a tic
	};

	DCeiling() = default;
	explicit DCeiling(sector_t *sector) : DMovingCeiling(sector, true) {}

	void Serialize(FSerializer &arc) override;
	void Tick() override;
	void PlayCeilingSound() const;

	int type = 0;
	double bottomheight = 0;
	double topheight = 0;
	double speed = 0;
	double speed1 = 0;
	double speed2 = 0;
	int crush = -1;
	int crushmode = 0;
	int silent = 0;
	// -1 down, 1 up, 0 suspended.
	int direction = 0;
	FTextureID texture;
	secspecial_t newspecial;
	int tag = 0;
	int olddirecton = 0;

private:
	void Arrive(bool turns, int newDirection, double newSpeed);
};

// One ceiling on one sector; false when its ceiling is busy. silent bit 4
// silences a one-step move; change as for floors.
bool P_CreateCeiling(sector_t *sec, int type, line_t *line, int tag, double speed, double speed2, double height,
    int crush, int silent, int change, int crushmode);
// The ceiling behind the line (tag 0) or those of the tag.
bool EV_DoCeiling(int type, line_t *line, int tag, double speed, double speed2, double height, int crush,
    int silent, int change, int crushmode);
// Wakes the suspended ceilings of the tag.
void P_ActivateInStasisCeiling(int tag);
// Removes (remove) or suspends the crushers of the tag; true when any.
bool EV_CeilingCrushStop(int tag, bool remove);
// Removes every ceiling mover of the tag; always true.
bool EV_StopCeiling(int tag, line_t *line);
