// The displacement table between linked portal groups.

#include "mapspecials/portal.h"

FDisplacementTable Displacements;

void FDisplacementTable::Create(int count)
{
	size = count;
	data.Resize(unsigned(count * count));
	for (DVector2 &offset : data)
		offset = DVector2(0., 0.);
}

DVector2 P_GetOffsetPosition(double x, double y, double dx, double dy)
{
	return DVector2(x + dx, y + dy);
}
