#pragma once
// Interpolation of moving geometry between tics. Movers change floors,
// offsets and polyobjects once per tic; for each frame an interpolation
// puts its piece of geometry between its start-of-tic value and its current
// one, and puts the real value back after the frame.

#include <cstdint>

#include "core/tarray.h"
#include "objects/dobject.h"

struct FPolyObj;
struct sector_t;
struct side_t;

// The abstract base: a link in the interpolator's list with a count of the
// owners (movers, scrollers, polyobject actions, plane interpolations that
// attached it) holding it.
class DInterpolation : public DObject
{
	DECLARE_CLASS(DInterpolation, DObject)
	HAS_OBJECT_POINTERS
public:
	TGCPtr<DInterpolation> Next;
	TGCPtr<DInterpolation> Prev;
	// 0: no owner is left; the object goes once its geometry is at rest.
	int32_t refcount = 0;

	// The new count.
	int AddRef();
	// Releases one owner's reference; with force the object is destroyed
	// when none is left. The new count.
	int DelRef(bool force = false);

	void OnDestroy() override;
	void Serialize(FSerializer &arc) override;
	// Once a load has read every object: the saved key of the target the
	// interpolation cannot move (null or outside it), or null when it is
	// whole.
	virtual const char *InvalidSavedKey() const = 0;

	// Keeps the current value as the start of the tic.
	virtual void UpdateInterpolation() = 0;
	// Puts back the real value saved by Interpolate.
	virtual void Restore() = 0;
	// Saves the real value and sets the one at smoothratio (0..1) of the
	// way from the start of the tic.
	virtual void Interpolate(double smoothratio) = 0;

protected:
	DInterpolation() = default;
};

// The height of a sector's floor or ceiling plane, with the interpolations
// of what moves with it.
class DSectorPlaneInterpolation : public DInterpolation
{
	DECLARE_CLASS(DSectorPlaneInterpolation, DInterpolation)
public:
	sector_t *sector = nullptr;
	double oldheight = 0, oldtexz = 0;
	double SavedPlaneD = 0, SavedTexZ = 0;
	bool ceiling = false;
	// Started together with this one and holding one reference each.
	TArray<DInterpolation *> attached;

	DSectorPlaneInterpolation() = default;
	DSectorPlaneInterpolation(sector_t *sec, bool plane, bool attach);

	void UpdateInterpolation() override;
	void Restore() override;
	void Interpolate(double smoothratio) override;
	void Serialize(FSerializer &arc) override;
	const char *InvalidSavedKey() const override;
	void OnDestroy() override;
	size_t PropagateMark() override;
	int PointerSubstitution(DObject *old, DObject *notOld) override;

private:
	void AfterMove();
};

// The texture offsets of a sector's floor or ceiling.
class DSectorScrollInterpolation : public DInterpolation
{
	DECLARE_CLASS(DSectorScrollInterpolation, DInterpolation)
public:
	sector_t *sector = nullptr;
	double oldx = 0, oldy = 0;
	double SavedX = 0, SavedY = 0;
	bool ceiling = false;

	DSectorScrollInterpolation() = default;
	DSectorScrollInterpolation(sector_t *sec, bool plane);

	void UpdateInterpolation() override;
	void Restore() override;
	void Interpolate(double smoothratio) override;
	void Serialize(FSerializer &arc) override;
	const char *InvalidSavedKey() const override;
	void OnDestroy() override;
};

// The texture offsets of one part of a side: 0 top, 1 middle, 2 bottom.
class DWallScrollInterpolation : public DInterpolation
{
	DECLARE_CLASS(DWallScrollInterpolation, DInterpolation)
public:
	side_t *side = nullptr;
	int32_t part = 0;
	double oldx = 0, oldy = 0;
	double SavedX = 0, SavedY = 0;

	DWallScrollInterpolation() = default;
	DWallScrollInterpolation(side_t *sd, int p);

	void UpdateInterpolation() override;
	void Restore() override;
	void Interpolate(double smoothratio) override;
	void Serialize(FSerializer &arc) override;
	const char *InvalidSavedKey() const override;
	void OnDestroy() override;
};

// The vertices and the centre spot of a polyobject.
class DPolyobjInterpolation : public DInterpolation
{
	DECLARE_CLASS(DPolyobjInterpolation, DInterpolation)
public:
	FPolyObj *poly = nullptr;
	// x, y per vertex of the polyobject, in vertex order.
	TArray<double> oldverts, SavedVertices;
	double oldcx = 0, oldcy = 0;
	double SavedCenterX = 0, SavedCenterY = 0;

	DPolyobjInterpolation() = default;
	explicit DPolyobjInterpolation(FPolyObj *p);

	void UpdateInterpolation() override;
	void Restore() override;
	void Interpolate(double smoothratio) override;
	void Serialize(FSerializer &arc) override;
	const char *InvalidSavedKey() const override;
	void OnDestroy() override;
};

struct FInterpolator
{
	// The first listed interpolation; each links to the next.
	TGCPtr<DInterpolation> Head;
	// The in-between values are in place: the frame's window is open.
	bool Applied = false;
	// How many interpolations are listed.
	int32_t count = 0;

	int CountInterpolations() const { return count; }
	// Puts the object at the head of the list.
	void AddInterpolation(DInterpolation *interp);
	// Unlinks the object; an object not in the list unlinks nothing.
	void RemoveInterpolation(DInterpolation *interp);
	// Every listed interpolation keeps its current value as the start of the
	// tic; at the start of each play tic.
	void UpdateInterpolations();
	// Moves the geometry to smoothratio of the way through the tic; 1 or
	// more leaves it alone.
	void DoInterpolations(double smoothratio);
	// Puts the real values back after a frame drawn by DoInterpolations.
	void RestoreInterpolations();
	// Destroys every interpolation of the level.
	void ClearInterpolations();
};

extern FInterpolator interpolator;
