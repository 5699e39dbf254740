#pragma once
// The thinkers that move polyobjects over time, and the entry points that
// start and stop them. Every action also runs on the polyobject's mirror
// chain, each mirror moving the other way.

#include "core/vectors.h"
#include "objects/dthinker.h"

class DInterpolation;
struct FPolyObj;
struct line_t;

class DPolyAction : public DThinker
{
	DECLARE_CLASS(DPolyAction, DThinker)
	HAS_OBJECT_POINTERS
public:
	// The form a savegame restores into.
	DPolyAction() = default;
	// Takes the polyobject's interpolation.
	explicit DPolyAction(int polyNum);

	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;

	// Stops the polyobject's sound sequence and destroys the action.
	void Stop();
	// Takes the polyobject's interpolation again.
	void SetInterpolation();
	// Releases the interpolation reference and forgets it.
	void StopInterpolation();

	int polyobj = 0;
	double speed = 0; // per tic: map units, or degrees for turns
	double dist = 0;  // still to go; -1 turns for ever
	TGCPtr<DInterpolation> interpolation;
};

class DRotatePoly : public DPolyAction
{
	DECLARE_CLASS(DRotatePoly, DPolyAction)
public:
	DRotatePoly() = default;
	explicit DRotatePoly(int polyNum) : DPolyAction(polyNum) {}
	void Tick() override;
};

class DMovePoly : public DPolyAction
{
	DECLARE_CLASS(DMovePoly, DPolyAction)
public:
	DMovePoly() = default;
	explicit DMovePoly(int polyNum) : DPolyAction(polyNum) {}
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	DAngle angle;    // the direction of travel
	DVector2 speedv; // the step per tic
};

class DMovePolyTo : public DPolyAction
{
	DECLARE_CLASS(DMovePolyTo, DPolyAction)
public:
	DMovePolyTo() = default;
	explicit DMovePolyTo(int polyNum) : DPolyAction(polyNum) {}
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	DVector2 speedv;
	DVector2 target; // where the polyobject's position must end
};

enum podoortype_t
{
	PODOOR_NONE = 0,
	PolyDoorSlide = 1,
	PolyDoorSwing = 2,
};

class DPolyDoor : public DMovePoly
{
	DECLARE_CLASS(DPolyDoor, DMovePoly)
public:
	DPolyDoor() = default;
	DPolyDoor(int polyNum, podoortype_t doorType) : DMovePoly(polyNum), type(doorType) {}
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	double direction = 0; // the slide's direction in degrees, or +-1 for a swing
	double totaldist = 0;
	int tics = 0;      // the wait still to run
	int waittics = 0;  // the wait before closing; negative stays open
	podoortype_t type = PODOOR_NONE;
	bool close = false;

private:
	void TickSlide(FPolyObj *poly);
	void TickSwing(FPolyObj *poly);
};

// The polyobject and its mirrors, each once: a mirror chain that loops ends
// where it repeats.
class FPolyMirrorIterator
{
public:
	explicit FPolyMirrorIterator(FPolyObj *poly);
	// The next polyobject of the chain, starting with the given one; null
	// at the end.
	FPolyObj *NextMirror();

private:
	static constexpr int MaxMirrors = 100;
	FPolyObj *CurPoly;
	int UsedPolys[MaxMirrors];
	int NumUsedPolys;
};

// The line argument is not used. Each returns true when at least one action
// started. EV_RotatePoly takes the special's raw speed and byte angle.
bool EV_RotatePoly(line_t *line, int polyNum, int speed, int byteAngle, int direction, bool overRide);
bool EV_MovePoly(line_t *line, int polyNum, double speed, DAngle angle, double dist, bool overRide);
bool EV_MovePolyTo(line_t *line, int polyNum, double speed, const DVector2 &target, bool overRide);
bool EV_OpenPolyDoor(line_t *line, int polyNum, double speed, DAngle angle, int delay, double distance,
    podoortype_t type);
bool EV_StopPoly(int polyNum);
