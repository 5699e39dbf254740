#pragma once
// Sector portals: the sky and stacked-sector views of a sector plane.

#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dobject.h"

class AActor;

struct FSectorPortal
{
	// The skybox viewpoint actor of the portal.
	TGCPtr<AActor> mSkybox;
};

template<> struct IsRelocatable<FSectorPortal> : std::true_type {};

// The offsets between linked portal groups: getOffset(a, b) added to a
// position in group a gives the position as group b sees it. Until linked
// portals are built every level has one group, and every offset is zero.
struct FDisplacementTable
{
	TArray<DVector2> data;   // size * size entries, a + size * b
	int size = 1;

	// count groups, every offset zero.
	void Create(int count);
	DVector2 getOffset(int fromgroup, int togroup) const
	{
		if (fromgroup == togroup || fromgroup < 0 || togroup < 0 || fromgroup >= size || togroup >= size ||
		    data.Size() == 0)
			return DVector2(0., 0.);
		return data[fromgroup + size * togroup];
	}
	DVector2 &operator()(int fromgroup, int togroup) { return data[fromgroup + size * togroup]; }
};
extern FDisplacementTable Displacements;

// The point reached from (x, y) by (dx, dy), through the linked line portals
// on the way. Until line portals exist, the plain sum.
DVector2 P_GetOffsetPosition(double x, double y, double dx, double dy);
