#pragma once
// Platforms: floors that travel between a low and a high height with waits
// in between. Doors ask whether a lift moves their floor.

#include "mapspecials/dsectoreffect.h"

class DPlat : public DMovingFloor
{
	DECLARE_CLASS(DPlat, DMovingFloor)
public:
	// The types a door treats as a lift under it.
	enum
	{
		platDownWaitUpStay = 1,
		platDownWaitUpStayLip = 2,
	};

	DPlat() = default;
	explicit DPlat(sector_t *sector) : DMovingFloor(sector) {}

	bool IsLift() const { return type == platDownWaitUpStay || type == platDownWaitUpStayLip; }

	int type = 0;
};
