#pragma once
// A line portal record that moves what crosses it by a plain offset, as a
// finished portal that does not turn does: its destination is a line whose
// second vertex lies the offset away from the origin's first, with sine 0
// and cosine 1. The destination lines live as long as the program.

#include <deque>

#include "maploader/r_defs.h"
#include "mapspecials/portal.h"

inline void MakeShiftingPortal(FLinePortal &port, const DVector2 &offset)
{
	static std::deque<vertex_t> vertices;
	static std::deque<line_t> lines;
	const vertex_t *from = port.mOrigin->v1;
	vertices.push_back({from->x + offset.X, from->y + offset.Y});
	line_t &dest = lines.emplace_back();
	dest.v1 = dest.v2 = &vertices.back();
	dest.frontsector = port.mOrigin->frontsector;
	port.mDestination = &dest;
	port.mDisplacement = offset;
	port.mRotation = 0;
	port.mRotationSin = 0;
	port.mRotationCos = 1;
}
