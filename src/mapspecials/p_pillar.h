#pragma once
// Pillars: a sector's floor and ceiling moved toward each other until they
// meet, or apart from a closed sector, both arriving at the same tic.

#include "mapspecials/dsectoreffect.h"

struct line_t;

class DPillar : public DMover
{
	DECLARE_CLASS(DPillar, DMover)
	HAS_OBJECT_POINTERS
public:
	enum EPillar
	{
		pillarBuild = 0,
		pillarOpen = 1,
	};

	// The form a savegame restores into.
	DPillar() = default;
	// Owns both planes of the sector. height: the floor's rise (build) or
	// fall (open), 0 for half way (build) or the lowest neighbour floor
	// (open); height2: the ceiling's rise of an open, 0 for the highest
	// neighbour ceiling.
	DPillar(sector_t *sector, int type, double speed, double height, double height2, int crush, bool orsekcrush);

	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;
	void Tick() override;

	int type = pillarBuild;
	double floorspeed = 0;
	double ceilingspeed = 0;
	double floortarget = 0;
	double ceilingtarget = 0;
	int crush = -1;
	bool orsekcrush = false;
	TGCPtr<DInterpolation> interp_ceiling;
	TGCPtr<DInterpolation> interp_floor;
};

// Starts a pillar on each sector of the tag whose planes are both free: a
// build where floor and ceiling differ at the centre, an open where they
// meet.
bool EV_DoPillar(int type, line_t *line, int tag, double speed, double height, double height2, int crush,
    bool orsekcrush);
