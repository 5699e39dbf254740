#pragma once
// Platforms: floors that travel between a low and a high height with waits
// in between, perpetual platforms, raise-and-stay floors and toggles. Doors
// ask whether a lift moves their floor.

#include "mapspecials/dsectoreffect.h"

struct line_t;

class DPlat : public DMovingFloor
{
	DECLARE_CLASS(DPlat, DMovingFloor)
public:
	enum EPlatState
	{
		up = 0,
		down = 1,
		waiting = 2,
		in_stasis = 3,
	};

	enum EPlatType
	{
		platPerpetualRaise = 0,
		platDownWaitUpStay = 1,
		platDownWaitUpStayLip = 2,
		platUpWaitDownStay = 3,
		platUpNearestWaitDownStay = 4,
		platDownByValue = 5,
		platUpByValue = 6,
		platUpByValueStay = 7,
		platRaiseAndStay = 8,
		platToggle = 9,
		platDownToNearestFloor = 10,
		platDownToLowestCeiling = 11,
		platRaiseAndStayLockout = 12,
	};

	// The form a savegame restores into.
	DPlat() = default;
	explicit DPlat(sector_t *sector) : DMovingFloor(sector) {}

	void Serialize(FSerializer &arc) override;
	void Tick() override;

	bool IsLift() const { return type == platDownWaitUpStay || type == platDownWaitUpStayLip; }

	// The sector's own sequence, else the named one; nothing for a silent
	// sector.
	void PlayPlatSound(const char *sound);
	// "Floor" for the second down-wait-up lift, "Platform" for the rest.
	const char *GetSoundByType() const;
	// Suspends a moving or waiting platform; wakes a suspended one, a
	// toggle in the direction it did not go last.
	void Stop();
	void Reactivate();

	double speed = 0;
	double low = 0;  // floor D at the low end
	double high = 0; // floor D at the high end
	int wait = 0;
	int count = 0;
	int status = up;
	int oldstatus = up;
	int crush = -1;
	int tag = 0;
	int type = 0;

private:
	// The sound of a platform that turned or stopped waiting.
	void PlayMoveSound();
	void Arrived(bool wentUp);
};

// Starts a platform of the type on each free floor of the tag (tag 0: the
// line's back sector). height in units, speed in units a tic, delay the wait
// at each end in tics; lip lifts the low end of the lowering types; change 1
// takes the line's front floor and clears the special, 2 the floor only.
bool EV_DoPlat(int tag, line_t *line, int type, double height, double speed, int delay, int lip, int change);
// Removes or suspends every platform of the tag that is not suspended.
void EV_StopPlat(int tag, bool remove);
// Wakes every suspended platform of the tag.
void P_ActivateInStasis(int tag);
