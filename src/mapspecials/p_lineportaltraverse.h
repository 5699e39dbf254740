#pragma once
// A path walk that meets only portal lines, and only those it enters from
// their front: how an offset position finds the portals on its way.

#include "playsim/p_traverse.h"

class FLinePortalTraverse : public FPathTraverse
{
public:
	FLinePortalTraverse(double x1, double y1, double x2, double y2, int flags) { init(x1, y1, x2, y2, flags); }

	// The lines of the portal blockmap's cell instead of the blockmap's.
	void AddLineIntercepts(int bx, int by) override;
};
