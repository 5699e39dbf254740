// GL nodes: whether the render tree is one, and the render sectors of its
// leaves.

#include <cmath>
#include <vector>

#include "console/c_console.h"
#include "core/cmath.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"

bool hasglnodes;

namespace
{

double SegLength(const seg_t &seg)
{
	const double dx = seg.v2->x - seg.v1->x, dy = seg.v2->y - seg.v1->y;
	return c_sqrt(dx * dx + dy * dy);
}

bool InSegs(const seg_t *seg)
{
	return seg >= segs && seg < segs + numsegs;
}

void CleanPartners()
{
	for (int i = 0; i < numsegs; i++)
	{
		if (segs[i].partner != nullptr && !InSegs(segs[i].partner))
			segs[i].partner = nullptr;
	}
	// A wall seg and a miniseg are never two sides of one edge.
	for (int i = 0; i < numsegs; i++)
	{
		seg_t &seg = segs[i];
		if (seg.linedef != nullptr && seg.partner != nullptr && seg.partner->linedef == nullptr)
		{
			seg.partner->partner = nullptr;
			seg.partner = nullptr;
		}
	}
	for (int i = 0; i < numsegs; i++)
	{
		if (segs[i].partner != nullptr && segs[i].partner->partner != &segs[i])
			segs[i].partner = nullptr;
	}
}

// A leaf is degenerate unless a seg from the third on starts off the line
// through its first seg.
void SetDegenerate(subsector_t &sub)
{
	sub.flags |= SSECF_DEGENERATE;
	if (sub.numsegs < 3)
		return;
	const seg_t &first = sub.firstseg[0];
	const double x1 = FloatToFixed(first.v1->x), y1 = FloatToFixed(first.v1->y);
	const double dx = FloatToFixed(first.v2->x) - x1, dy = FloatToFixed(first.v2->y) - y1;
	const double len = std::sqrt(dx * dx + dy * dy);
	for (uint32_t j = 2; j < sub.numsegs; j++)
	{
		const double x = FloatToFixed(sub.firstseg[j].v1->x), y = FloatToFixed(sub.firstseg[j].v1->y);
		const double d = std::fabs(dx * (y1 - y) - dy * (x1 - x));
		if (d >= 17179869184.0 || (len > 0 && d / len >= 6.5536))
		{
			sub.flags &= ~SSECF_DEGENERATE;
			return;
		}
	}
}

// The sector of the first side seg that faces another sector or no other
// side; null when none does.
sector_t *OwnRenderSector(const subsector_t &sub)
{
	for (uint32_t j = 0; j < sub.numsegs; j++)
	{
		const seg_t &seg = sub.firstseg[j];
		if (seg.sidedef == nullptr)
			continue;
		if (seg.partner == nullptr)
			return seg.sidedef->sector;
		const sector_t *other = seg.partner->sidedef != nullptr ? seg.partner->sidedef->sector : seg.partner->frontsector;
		if (other != seg.sidedef->sector)
			return seg.sidedef->sector;
	}
	return nullptr;
}

sector_t *NeighbourRenderSector(const subsector_t &sub)
{
	for (uint32_t j = 0; j < sub.numsegs; j++)
	{
		const seg_t *partner = sub.firstseg[j].partner;
		if (partner != nullptr && partner->subsector != nullptr && partner->subsector->render_sector != nullptr)
			return partner->subsector->render_sector;
	}
	return nullptr;
}

} // namespace

int CountMissingSegs()
{
	std::vector<double> covered(level.sides.Size(), 0);
	for (int i = 0; i < numsegs; i++)
	{
		if (segs[i].sidedef != nullptr)
			covered[unsigned(segs[i].sidedef - level.sides.Data())] += SegLength(segs[i]);
	}
	int missing = 0;
	for (unsigned i = 0; i < level.sides.Size(); i++)
	{
		const line_t *line = level.sides[i].linedef;
		if (line != nullptr && c_sqrt(line->dx * line->dx + line->dy * line->dy) - 1 > covered[i])
			missing++;
	}
	return missing;
}

bool P_CheckForGLNodes()
{
	for (int i = 0; i < numsubsectors; i++)
	{
		const subsector_t &sub = subsectors[i];
		if (sub.numsegs == 0)
			return false;
		if (sub.firstseg[0].v1 != sub.firstseg[sub.numsegs - 1].v2)
			return false;
		for (uint32_t j = 0; j < sub.numsegs; j++)
		{
			if (sub.firstseg[j].linedef == nullptr)
				return true;
		}
	}
	const int missing = CountMissingSegs();
	if (missing > 0)
		Printf("%d missing segs counted\nThe BSP needs to be rebuilt.\n", missing);
	return missing == 0;
}

void P_SetRenderSector()
{
	CleanPartners();
	std::vector<subsector_t *> undecided;
	for (int i = 0; i < numsubsectors; i++)
	{
		subsector_t &sub = subsectors[i];
		SetDegenerate(sub);
		if (sector_t *sector = OwnRenderSector(sub))
			sub.render_sector = sector;
		else if (sub.render_sector == nullptr)
			undecided.push_back(&sub);
	}
	// Leaves without a wall of their own borrow across a partner, until a
	// pass decides nothing.
	for (bool changed = true; changed && !undecided.empty();)
	{
		changed = false;
		for (size_t k = undecided.size(); k-- > 0;)
		{
			if (sector_t *sector = NeighbourRenderSector(*undecided[k]))
			{
				undecided[k]->render_sector = sector;
				undecided.erase(undecided.begin() + long(k));
				changed = true;
			}
		}
	}
	for (subsector_t *sub : undecided)
		sub->render_sector = sub->sector;
}
