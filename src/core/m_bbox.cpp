// Growing a box. Which side of a line a box lies on needs the map's lines
// and the play code's side test, so BoxOnLineSide lives with the play code.

#include "core/m_bbox.h"

void FBoundingBox::AddToBox(const DVector2 &pos)
{
	if (pos.X < m_Box[BOXLEFT])
		m_Box[BOXLEFT] = pos.X;
	if (pos.X > m_Box[BOXRIGHT])
		m_Box[BOXRIGHT] = pos.X;
	if (pos.Y < m_Box[BOXBOTTOM])
		m_Box[BOXBOTTOM] = pos.Y;
	if (pos.Y > m_Box[BOXTOP])
		m_Box[BOXTOP] = pos.Y;
}
