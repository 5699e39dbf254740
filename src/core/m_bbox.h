#pragma once
// Axis-aligned boxes of map geometry and of the area an actor or a trace
// covers.

#include "core/vectors.h"

struct line_t;

enum
{
	BOXTOP,
	BOXBOTTOM,
	BOXLEFT,
	BOXRIGHT
};

class FBoundingBox
{
public:
	FBoundingBox() = default;
	// The square of side 2 * radius around (x, y).
	FBoundingBox(double x, double y, double radius)
	{
		m_Box[BOXTOP] = y + radius;
		m_Box[BOXBOTTOM] = y - radius;
		m_Box[BOXLEFT] = x - radius;
		m_Box[BOXRIGHT] = x + radius;
	}

	// The empty box: every edge beyond the opposite one by the largest
	// single-precision value, so the first point added sets all four.
	void Clear()
	{
		m_Box[BOXTOP] = m_Box[BOXRIGHT] = -3.4028234663852886e38;
		m_Box[BOXBOTTOM] = m_Box[BOXLEFT] = 3.4028234663852886e38;
	}

	// Moves each edge the point lies beyond; the four tests are independent.
	void AddToBox(const DVector2 &pos);

	// 0 or 1 when the whole box lies on that side of the line, -1 when the
	// line's infinite extension crosses it.
	int BoxOnLineSide(const line_t *ld) const;

	double Top() const { return m_Box[BOXTOP]; }
	double Bottom() const { return m_Box[BOXBOTTOM]; }
	double Left() const { return m_Box[BOXLEFT]; }
	double Right() const { return m_Box[BOXRIGHT]; }

	void SetTop(double v) { m_Box[BOXTOP] = v; }
	void SetBottom(double v) { m_Box[BOXBOTTOM] = v; }
	void SetLeft(double v) { m_Box[BOXLEFT] = v; }
	void SetRight(double v) { m_Box[BOXRIGHT] = v; }

protected:
	// Top, bottom, left, right.
	double m_Box[4] = {};
};
