#pragma once
// Floors: a sector's floor moved to a height found once at the start, with
// a change of texture and special on arrival; also the steps of staircases.

#include "maploader/r_defs.h"
#include "mapspecials/dsectoreffect.h"
#include "textures/textures.h"

class DFloor : public DMovingFloor
{
	DECLARE_CLASS(DFloor, DMovingFloor)
public:
	enum EFloor
	{
		floorLowerToLowest = 0,
		floorLowerToNearest = 1,
		floorLowerToHighest = 2,
		floorLowerByValue = 3,
		floorRaiseByValue = 4,
		floorRaiseToHighest = 5,
		floorRaiseToNearest = 6,
		floorRaiseAndCrush = 7,
		floorRaiseAndCrushYelk = 8,
		floorCrushStop = 9,
		floorLowerInstant = 10,
		floorRaiseInstant = 11,
		floorMoveToValue = 12,
		floorRaiseToLowestCeiling = 13,
		floorRaiseByTexture = 14,
		floorLowerAndChange = 15,
		floorRaiseAndChange = 16,
		floorRaiseToLowest = 17,
		floorRaiseToCeiling = 18,
		floorLowerToLowestCeiling = 19,
		floorLowerByTexture = 20,
		floorLowerToCeiling = 21,
		donutRaise = 22,
		buildStair = 23,
		waitStair = 24,
		resetStair = 25,
		genFloorChg0 = 26,
		genFloorChgT = 27,
		genFloorChg = 28,
	};

	DFloor() = default;
	explicit DFloor(sector_t *sector) : DMovingFloor(sector) {}

	void Serialize(FSerializer &arc) override;
	void Tick() override;
	// The sector's own sequence, or the floor's.
	void StartFloorSound() const;
	// Takes the model's floor texture for arrival and, by change & 3, what
	// becomes of the special.
	void SetFloorChangeType(sector_t *model, int change);

	int type = 0;
	int crush = -1;
	bool crushmode = false;
	bool instant = false;
	int direction = 0;
	secspecial_t newspecial;
	FTextureID texture;
	double floordestdist = 0;
	double speed = 0;
	double orgdist = 0;
	int resetcount = 0;
	int delay = 0;
	int pausetime = 0;
	int steptime = 0;
	int persteptime = 0;

private:
	void ApplyTexture();
	void ReleaseStairLock();
};

// The floor-position sound of a mover of the sector: its own sequence,
// else "Floor"; nothing for a silent sector.
void P_StartFloorSound(sector_t *sector);

// One floor on one sector; false when its floor is busy or the type is
// none a floor can start with. change: bits 0-1 what changes on arrival,
// bit 2 the model is found by height instead of being the line's front.
bool P_CreateFloor(sector_t *sec, int floortype, line_t *line, double speed, double height, int crush, int change,
    bool orsekcrush, bool forceOffset);
// The same on each sector of the tag (tag 0: the line's back sector); true
// when one started.
bool EV_DoFloor(int floortype, line_t *line, int tag, double speed, double height, int crush, int change,
    bool orsekcrush, bool forceOffset = false);
// Removes the crushing floors of the tag (always true), and every floor
// mover of the tag (always true).
bool EV_FloorCrushStop(int tag, line_t *line);
bool EV_StopFloor(int tag, line_t *line);
