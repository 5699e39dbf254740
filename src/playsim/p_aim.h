#pragma once
// Autoaim: which actor a shot along an angle would hit, and the pitch to
// fire at it. The window of pitches still open narrows at every wall,
// floor, ceiling and 3D floor the path passes; portals continue the aim.

#include "core/vectors.h"
#include "playsim/actor.h"

struct sector_t;
struct secplane_t;

// One candidate target of an aim.
struct AimCandidate : FTranslatedLineTarget
{
	// The largest single-precision float: no fraction of a real trace.
	static constexpr double NoFraction = 3.4028234663852886e38;

	double pitch = 0;      // the pitch to fire at it
	double fraction = NoFraction;
};

// One aim; an aim continued through a portal is a copy with its own start.
struct aim_t
{
	// Bits of aimDir: the portal directions the aim may still follow.
	enum
	{
		aim_up = 1,
		aim_down = 2,
	};

	double defaultPitch = 0;
	double attackRange = 0;
	double shootZ = 0;
	// The height a sector portal's plane must be above (ceiling) or below
	// (floor) to be followed.
	double limitZ = 0;
	AActor *shooter = nullptr;
	AActor *friender = nullptr;
	AActor *aimTarget = nullptr;     // when set, the only actor that can be found
	double topPitch = 0, bottomPitch = 0;   // the open window; positive pitch looks down
	AimCandidate target, friendCandidate, otherCandidate;
	int flags = 0;
	sector_t *lastSector = nullptr;
	secplane_t *lastFloorPlane = nullptr;   // 3D-floor planes bounding the trace in lastSector
	secplane_t *lastCeilingPlane = nullptr;
	int aimDir = 0;
	DVector3 startPos;
	DVector2 aimTrace;               // the horizontal delta of the whole trace
	double startFrac = 0;
	bool crossed3DFloors = false;
	bool unlinked = false;

	// Runs this aim and fills its three candidates.
	void AimTraverse();
};
