#include "swrenderer/view/r_viewpoint.h"

#include "maploader/p_bsp.h"

int validcount = 1;
bool r_NoInterpolate;

DVector3 ViewPos;
DAngle ViewAngle;
DAngle ViewPitch;
DAngle ViewRoll;
AActor *camera;
sector_t *viewsector;
double r_TicFracF;

subsector_t *R_PointInSubsector(int32_t x, int32_t y)
{
	if (numnodes == 0)
		return subsectors;
	void *child = &nodes[numnodes - 1];
	do
	{
		const node_t *node = static_cast<const node_t *>(child);
		// The old fixed-point side test: only the product's integer part
		// counts. Far points may overflow it; it wraps as a 64-bit integer.
		const int64_t cross = int64_t(uint64_t(int64_t(y) - node->y) * uint64_t(int64_t(node->dx)) +
		    uint64_t(int64_t(node->x) - x) * uint64_t(int64_t(node->dy)));
		child = node->children[(cross >> 32) > 0 ? 1 : 0];
	} while (!IsLeafChild(child));
	return ChildLeaf(child);
}
