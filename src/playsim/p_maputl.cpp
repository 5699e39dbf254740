#include "playsim/p_maputl.h"

#include <cstdint>
#include <cstring>

#include "core/numconv.h"
#include "maploader/r_defs.h"

namespace
{

// The product's bits 16 to 47, as the old fixed-point multiply gave them.
int32_t FixedMul(int32_t a, int32_t b)
{
	return int32_t(uint32_t(uint64_t((int64_t(a) * b) >> 16)));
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
	int32_t left = FixedMul(int32_t(line->dy * 256), px);
	int32_t right = FixedMul(py, int32_t(line->dx * 256));
	return right >= left;
}
