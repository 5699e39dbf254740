#pragma once
// Thinkers that own a plane or the light of a sector while they act on it.
// A sector's floordata, ceilingdata and lightingdata point to the effect
// that owns that part; a plane with an owner is busy, and no second mover
// starts on it.

#include "objects/dthinker.h"

class DInterpolation;
struct sector_t;

enum
{
	// The status list of every sector mover.
	STAT_SECTOREFFECT = 101,
};

class DSectorEffect : public DThinker
{
	DECLARE_CLASS(DSectorEffect, DThinker)
public:
	// The form a savegame restores into: no sector.
	DSectorEffect();
	explicit DSectorEffect(sector_t *sector);

	void Serialize(FSerializer &arc) override;
	// Once a load has read every object: the saved key of a reference or
	// index the effect cannot act on (null, absent or out of its range), or
	// null when it is whole. Overrides ask their Super first.
	virtual const char *InvalidSavedKey() const;
	void OnDestroy() override;

	sector_t *GetSector() const { return sector; }

	sector_t *sector = nullptr;
};

// A sector effect that moves a plane, with the render interpolation of that
// plane's height.
class DMover : public DSectorEffect
{
	DECLARE_CLASS(DMover, DSectorEffect)
	HAS_OBJECT_POINTERS
public:
	DMover() = default;
	explicit DMover(sector_t *sector);

	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;

	// Gives up the interpolation; force destroys it when no other owner is
	// left, as for a move done in one step.
	void StopInterpolation(bool force = false);

	TGCPtr<DInterpolation> interpolation;
};

// A mover of the sector's floor, which it marks busy.
class DMovingFloor : public DMover
{
	DECLARE_CLASS(DMovingFloor, DMover)
public:
	DMovingFloor() = default;
	explicit DMovingFloor(sector_t *sector);
};

// A mover of the sector's ceiling, which it marks busy; a ceiling that
// moves in jumps asks for no interpolation.
class DMovingCeiling : public DMover
{
	DECLARE_CLASS(DMovingCeiling, DMover)
public:
	DMovingCeiling() = default;
	explicit DMovingCeiling(sector_t *sector, bool interpolate = true);
};
