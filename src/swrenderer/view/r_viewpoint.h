#pragma once
// The renderer's state that the play simulation reads and moves: the walk
// stamp its geometry searches share with the renderer, the render tree's
// point lookup, and the eye of the frame, which the world's effects aim at
// and whose interpolation a play tic restarts.

#include <cstdint>

#include "core/vectors.h"

class AActor;
struct sector_t;
struct subsector_t;

// Stamps lines and sectors as visited by one pass of a geometry walk. A
// walk advances it through ValidCountNext, which wraps at 2^32: marks are
// only ever compared for equality.
extern int validcount;

inline int ValidCountNext()
{
	validcount = int(unsigned(validcount) + 1u);
	return validcount;
}

// The render tree's leaf holding the point, given in 16.16 fixed point; the
// first render subsector when the tree has no nodes.
subsector_t *R_PointInSubsector(int32_t x, int32_t y);

// The next frame is drawn without interpolating from the last view: set at
// the start of every play tic and cleared when the tic advanced the world.
extern bool r_NoInterpolate;

// The frame's eye: position and angles (degrees, each in -180..180; a
// positive pitch looks down), interpolated between the last two tics.
extern DVector3 ViewPos;
extern DAngle ViewAngle;
extern DAngle ViewPitch;
extern DAngle ViewRoll;
// The actor the frame is seen from, and the sector holding ViewPos.
extern AActor *camera;
extern sector_t *viewsector;
// The fraction of the current tic the frame shows, 0..1.
extern double r_TicFracF;
