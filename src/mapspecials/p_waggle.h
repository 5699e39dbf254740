#pragma once
// Waggles: a floor or ceiling that bobs along a sine wave whose amplitude
// grows, holds and dies away.

#include "mapspecials/dsectoreffect.h"

struct line_t;

class DWaggleBase : public DMover
{
	DECLARE_CLASS(DWaggleBase, DMover)
public:
	enum EState
	{
		WGLSTATE_EXPAND = 1,
		WGLSTATE_STABLE = 2,
		WGLSTATE_REDUCE = 3,
	};

	DWaggleBase() = default;
	explicit DWaggleBase(sector_t *sector) : DMover(sector) {}

	void Serialize(FSerializer &arc) override;
	// One tic of the waggle of the ceiling, or of the floor.
	void DoWaggle(bool ceiling);

	double originaldist = 0; // the plane's D at the start
	double accumulator = 0;  // phase, in 64ths of a wave
	double accdelta = 0;
	double targetscale = 0;
	double scale = 0;
	double scaledelta = 0;
	int ticker = 0; // tics left at full amplitude; -1 for ever
	int state = WGLSTATE_EXPAND;
};

class DFloorWaggle : public DWaggleBase
{
	DECLARE_CLASS(DFloorWaggle, DWaggleBase)
public:
	DFloorWaggle() = default;
	explicit DFloorWaggle(sector_t *sector);
	void Tick() override;
};

class DCeilingWaggle : public DWaggleBase
{
	DECLARE_CLASS(DCeilingWaggle, DWaggleBase)
public:
	DCeilingWaggle() = default;
	explicit DCeilingWaggle(sector_t *sector);
	void Tick() override;
};

// Starts a waggle on the floor (the ceiling) of each sector of the tag
// whose plane is free. height: the amplitude in 64ths of 8 units; speed:
// the phase step in 64ths of a 64th of a wave; offset: the starting phase;
// timer: seconds at full amplitude, 0 for ever.
bool EV_StartWaggle(int tag, line_t *line, int height, int speed, int offset, int timer, bool ceiling);
