#pragma once
// Thinkers that change one decal over time: fading it out, stretching its
// scale, sliding it along the wall and moving its shade colour. Times are
// values of the level's map time, in tics.

#include <cstdint>

#include "objects/dobjgc.h"
#include "objects/dthinker.h"

class DBaseDecal;

enum
{
	STAT_DECALTHINKER = 36,
};

class DDecalThinker : public DThinker
{
	DECLARE_CLASS(DDecalThinker, DThinker)
	HAS_OBJECT_POINTERS
public:
	explicit DDecalThinker(DBaseDecal *decal = nullptr);
	void Serialize(FSerializer &arc) override;

	TGCPtr<DBaseDecal> TheDecal;

protected:
	// The common start of a tick: false when the thinker has ended because
	// its decal is gone.
	bool DecalStillThere();
	// Before the start time or while the bots' freeze holds.
	bool Waiting(int startTime) const;
};

class DDecalFader : public DDecalThinker
{
	DECLARE_CLASS(DDecalFader, DDecalThinker)
public:
	using DDecalThinker::DDecalThinker;
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	int StartTime = 0, EndTime = 0;
	// -1 until the fading starts.
	double StartTrans = -1;
};

class DDecalStretcher : public DDecalThinker
{
	DECLARE_CLASS(DDecalStretcher, DDecalThinker)
public:
	using DDecalThinker::DDecalThinker;
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	int StartTime = 0, EndTime = 0;
	double GoalX = 0, StartX = 0;
	double GoalY = 0, StartY = 0;
	bool StretchX = false, StretchY = false;
	bool Started = false;
};

class DDecalSlider : public DDecalThinker
{
	DECLARE_CLASS(DDecalSlider, DDecalThinker)
public:
	using DDecalThinker::DDecalThinker;
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	int StartTime = 0, EndTime = 0;
	double DistY = 0, StartY = 0;
	bool Started = false;
};

class DDecalColorer : public DDecalThinker
{
	DECLARE_CLASS(DDecalColorer, DDecalThinker)
public:
	using DDecalThinker::DDecalThinker;
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	int StartTime = 0, EndTime = 0;
	// Top byte 0xFF until the change starts.
	uint32_t StartColor = 0xFF000000;
	uint32_t GoalColor = 0;
};
