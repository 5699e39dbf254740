#pragma once
// The view's memory between tics: where each camera was at the last two
// tics, and the portals the console player's camera passed in this tic.

#include "core/tarray.h"
#include "core/vectors.h"

class AActor;
struct player_t;

// A point of the view's path: where the camera left through a portal
// (height 0, turn 0), or where it came out, with the change of height in
// point.Z and the portal's turn.
struct DVector3a
{
	DVector3 point;
	DAngle turn;
};

// One camera's view at the previous tic (from) and at the last (to).
struct InterpolationViewer
{
	struct instance
	{
		DVector3 pos;
		DRotator angles; // pitch, yaw, roll
	};

	AActor *actor = nullptr;
	// The tic of the last snapshot; -1: none yet, the next frame starts
	// afresh.
	int lastTic = -1;
	instance from, to;
};

// The next interpolation starts afresh (from = to).
extern bool NoInterpolateView;

// One entry per actor that has been a camera, searched by actor.
extern TArray<InterpolationViewer> ViewerHistory;
// The portal crossings of the console player's camera in this tic, two
// points each.
extern TArray<DVector3a> PortalPathPoints;

// The actor's entry, appended (and the path forgotten) when it has none.
InterpolationViewer *FindPastViewer(AActor *actor);
// Forgets the actor's view, so that the next frame seen from it does not
// interpolate from where it was once a camera.
void R_ClearPastViewer(AActor *actor);
// Forgets every camera; the level is going away.
void R_FreePastViewers();
// The next frame's view starts afresh instead of interpolating from the
// last one (teleports, moves by sector movers).
void R_ResetViewInterpolation();
// Whether the next frame starts afresh.
bool R_GetViewInterpolationStatus();
// After the player's prediction: a view that must start afresh starts from
// the camera's last tic.
void R_RebuildViewInterpolation(player_t *player);
// A point the view's interpolation must pass through: where the camera left
// a portal and where it came out.
void R_AddInterpolationPoint(const DVector3a &vec);
// Forgets the points of the last tic's view path; at the start of each tic.
void R_ClearInterpolationPath();
