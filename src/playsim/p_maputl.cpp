#include "playsim/p_maputl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/numconv.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"

namespace
{

// The product's bits 16 to 47, as the old fixed-point multiply gave them.
int32_t FixedMul(int32_t a, int32_t b)
{
	return int32_t(uint32_t(uint64_t((int64_t(a) * b) >> 16)));
}

// A line delta in 24.8, truncated as the old code did; a delta too long for
// 32 bits saturates, so its sign, which decides the side, survives.
int32_t DeltaTo24Point8(double delta)
{
	return TruncToInt32(std::clamp(delta * 256, -2147483648.0, 2147483647.0));
}

} // namespace

int P_VanillaPointOnLineSide(double x, double y, const line_t *line)
{
	if (line->dx == 0)
	{
		if (x <= line->v1->x)
			return line->dy > 0;
		return line->dy < 0;
	}
	if (line->dy == 0)
	{
		if (y <= line->v1->y)
			return line->dx < 0;
		return line->dx > 0;
	}

	int32_t px = FloatToFixed(x - line->v1->x);
	int32_t py = FloatToFixed(y - line->v1->y);
	int32_t left = FixedMul(DeltaTo24Point8(line->dy), px);
	int32_t right = FixedMul(py, DeltaTo24Point8(line->dx));
	return right >= left;
}

namespace
{

// The side of a node's partition as the older engines decided it.
int PointOnSideBuggy(int32_t x, int32_t y, const node_t *node)
{
	if (node->dx == 0)
	{
		if (x <= node->x)
			return node->dy > 0;
		return node->dy < 0;
	}
	if (node->dy == 0)
	{
		if (y <= node->y)
			return node->dx < 0;
		return node->dx > 0;
	}
	// The relative point wraps to 32 bits, as the old subtraction did.
	const int32_t px = int32_t(uint32_t(x) - uint32_t(node->x));
	const int32_t py = int32_t(uint32_t(y) - uint32_t(node->y));
	// Signs that differ decide without multiplying.
	if ((node->dy ^ node->dx ^ px ^ py) < 0)
		return (node->dy ^ px) < 0;
	return int64_t(node->dy) * px <= int64_t(py) * node->dx;
}

} // namespace

sector_t *P_PointInSectorBuggy(double x, double y)
{
	if (numgamenodes == 0)
		return gamesubsectors->sector;
	const int32_t fx = FloatToFixed(x), fy = FloatToFixed(y);
	void *child = &gamenodes[numgamenodes - 1];
	do
	{
		const node_t *node = static_cast<const node_t *>(child);
		child = node->children[PointOnSideBuggy(fx, fy, node)];
	} while (!IsLeafChild(child));
	return ChildLeaf(child)->sector;
}
