#pragma once
// Doors: a sector's ceiling that opens to just below its neighbours' lowest
// ceiling and closes onto its floor again, and sliding doors whose middle
// textures play frames while their lines block.

#include "mapspecials/dsectoreffect.h"

class AActor;
class DSeqNode;
struct FDoorAnimation;
struct line_t;
struct vertex_t;

class DDoor : public DMovingCeiling
{
	DECLARE_CLASS(DDoor, DMovingCeiling)
public:
	enum EVlDoor
	{
		doorClose = 0,
		doorOpen = 1,
		doorRaise = 2,
		doorWaitRaise = 3,
		doorCloseWaitOpen = 4,
		doorWaitClose = 5,
	};

	DDoor() = default;
	// speed in units per tic; delay and topcountdown in tics.
	DDoor(sector_t *sector, EVlDoor type, double speed, int delay, int lightTag, int topcountdown);

	void Serialize(FSerializer &arc) override;
	void Tick() override;
	// Starts the sequence of opening (raise) or closing, unless curseq
	// already plays it in that mode.
	void DoorSound(bool raise, DSeqNode *curseq = nullptr) const;

	int type = 0;
	double topdist = 0;
	double botdist = 0;
	double oldfloordist = 0;
	vertex_t *botspot = nullptr;
	double speed = 0;
	// -1 closing, 0 waiting open, 1 opening, 2 waiting to open.
	int direction = 0;
	int topwait = 0;
	int topcountdown = 0;
	int lighttag = 0;

private:
	void LightStep();
};

// Starts doors on the sector behind the line (tag 0) or on the tagged
// sectors; lock is a key number (0 none); boomgen for the generic door
// specials, which never re-trigger a moving door. True when a door started
// or a player closed a manual door.
bool EV_DoDoor(int type, line_t *line, AActor *thing, int tag, double speed, int delay, int lock, int lightTag,
    bool boomgen = false, int topcountdown = 0);

class DAnimatedDoor : public DMovingCeiling
{
	DECLARE_CLASS(DAnimatedDoor, DMovingCeiling)
public:
	enum EADType
	{
		adOpenClose = 0,
		adClose = 1,
	};

	DAnimatedDoor() = default;
	// speed is tics per frame minus one; delay the tics it stays open, 0
	// for good.
	DAnimatedDoor(sector_t *sector, line_t *line, int speed, int delay, FDoorAnimation *anim, EADType type);

	void Serialize(FSerializer &arc) override;
	const char *InvalidSavedKey() const override;
	void Tick() override;
	// Blocks the lines and starts closing; false while something is in the
	// way.
	bool StartClosing();

	line_t *line1 = nullptr;
	line_t *line2 = nullptr;
	int frame = 0;
	FDoorAnimation *dooranim = nullptr;
	int timer = 0;
	double botdist = 0;
	// 0 opening, 1 waiting open, 2 closing, 3 finished.
	int status = 0;
	int type = 0;
	int speed = 0;
	int delay = 0;
	bool setblock1 = false;
	bool setblock2 = false;

private:
	void ShowFrame();
	void Finish();
};

// Opens a sliding door behind the line (tag 0) or on the tagged sectors, or
// closes one that waits open.
bool EV_SlidingDoor(line_t *line, AActor *thing, int tag, int speed, int delay, DAnimatedDoor::EADType type);
