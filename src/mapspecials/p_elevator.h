#pragma once
// Elevators: a sector's floor and ceiling moved together, keeping the
// sector's height; and the floor changes that move nothing.

#include "mapspecials/dsectoreffect.h"

struct line_t;

class DElevator : public DMover
{
	DECLARE_CLASS(DElevator, DMover)
	HAS_OBJECT_POINTERS
public:
	enum EElevator
	{
		elevateUp = 0,      // to the next floor up
		elevateDown = 1,    // to the next floor down
		elevateCurrent = 2, // to the floor of the line's front sector
		elevateRaise = 3,   // up by a height
		elevateLower = 4,   // down by a height
	};

	// The form a savegame restores into.
	DElevator() = default;
	// Owns both planes of the sector.
	explicit DElevator(sector_t *sector);

	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;
	void Tick() override;

	void StartFloorSound() const;

	int type = 0;
	int direction = 0;
	double floordestdist = 0;
	double ceilingdestdist = 0;
	double speed = 0;
	TGCPtr<DInterpolation> interp_ceiling;
	TGCPtr<DInterpolation> interp_floor;
};

// Starts an elevator on each sector of the tag whose floor and ceiling are
// both free; type 2 needs the line. speed in units a tic.
bool EV_DoElevator(line_t *line, int type, double speed, double height, int tag);

// The change types of EV_DoChange.
enum EChange
{
	trigChangeOnly = 0, // from the line's front sector
	numChangeOnly = 1,  // from the sector whose floor lies at this one's
};

// Gives each sector of the tag (tag 0: every untagged sector) a model's
// floor texture and special; true when the tag named a sector.
bool EV_DoChange(line_t *line, int changetype, int tag);
