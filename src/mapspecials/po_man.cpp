// The polyobject table, its lookups and its own blockmap.

#include "mapspecials/po_man.h"

#include <algorithm>
#include <cmath>

#include "maploader/p_blockmap.h"
#include "maploader/p_setup.h"
#include "maploader/r_defs.h"
#include "objects/dobjgc.h"

FPolyObj *polyobjs;
FPolyBlockLink **PolyBlockMap;
int po_NumPolyobjs;
FPolySpawnRecord *polyspawns;

const GC::FGeometryMarking PolyobjGeometryMarking = {
    []() -> unsigned { return polyobjs != nullptr && po_NumPolyobjs > 0 ? unsigned(po_NumPolyobjs) : 0; },
    sizeof(FPolyObj), [](unsigned index) {
	    GC::Mark(polyobjs[index].interpolation);
	    GC::Mark(polyobjs[index].specialdata);
    }};

namespace
{

// A map coordinate's blockmap cell, truncated toward zero. Far outside the
// map (a polyobject sent away at a huge speed) the cell is held at a value
// that still lies outside, so the conversion is always defined.
int PolyBlockCoord(double coord, double origin)
{
	const double cell = (coord - origin) / 128;
	if (!(cell > -1073741824.)) // NaN too
		return -1073741824;
	if (cell > 1073741824.)
		return 1073741824;
	return int(cell);
}

} // namespace

FPolyObj *PO_GetPolyobj(int number)
{
	for (int i = 0; i < po_NumPolyobjs; i++)
	{
		if (polyobjs[i].number == number)
			return &polyobjs[i];
	}
	return nullptr;
}

void FPolyObj::CalcCenter()
{
	DVector2 sum(0., 0.);
	for (vertex_t *v : wallVertices)
		sum += DVector2(v->x, v->y);
	if (wallVertices.Size() > 0)
		centroid = sum / double(wallVertices.Size());
}

void FPolyObj::UpdateBBox()
{
	for (line_t *line : wallLines)
		P_AdjustLine(line);
	CalcCenter();
}

void FPolyObj::LinkPolyobj()
{
	extent.Clear();
	for (side_t *side : wallSides)
	{
		extent.AddToBox(DVector2(side->linedef->v1->x, side->linedef->v1->y));
		extent.AddToBox(DVector2(side->linedef->v2->x, side->linedef->v2->y));
	}
	blockBox[BOXTOP] = PolyBlockCoord(extent.Top(), bmaporgy);
	blockBox[BOXBOTTOM] = PolyBlockCoord(extent.Bottom(), bmaporgy);
	blockBox[BOXLEFT] = PolyBlockCoord(extent.Left(), bmaporgx);
	blockBox[BOXRIGHT] = PolyBlockCoord(extent.Right(), bmaporgx);
	if (PolyBlockMap == nullptr)
		return;
	// Cells outside the blockmap are skipped: only the overlap is walked.
	const int bottom = std::max(blockBox[BOXBOTTOM], 0), top = std::min(blockBox[BOXTOP], bmapheight - 1);
	const int left = std::max(blockBox[BOXLEFT], 0), right = std::min(blockBox[BOXRIGHT], bmapwidth - 1);
	for (int y = bottom; y <= top; y++)
	{
		for (int x = left; x <= right; x++)
		{
			FPolyBlockLink **head = &PolyBlockMap[y * bmapwidth + x];
			if (*head == nullptr)
			{
				*head = new FPolyBlockLink{this, nullptr, nullptr}; // owned by the cell until the level is freed
				continue;
			}
			FPolyBlockLink *link = *head;
			while (link->polyobj != nullptr && link->next != nullptr)
				link = link->next;
			if (link->polyobj == nullptr)
				link->polyobj = this;
			else
				link->next = new FPolyBlockLink{this, link, nullptr};
		}
	}
}

void FPolyObj::UnLinkPolyobj()
{
	if (PolyBlockMap == nullptr)
		return;
	const int bottom = std::max(blockBox[BOXBOTTOM], 0), top = std::min(blockBox[BOXTOP], bmapheight - 1);
	const int left = std::max(blockBox[BOXLEFT], 0), right = std::min(blockBox[BOXRIGHT], bmapwidth - 1);
	for (int y = bottom; y <= top; y++)
	{
		for (int x = left; x <= right; x++)
		{
			for (FPolyBlockLink *link = PolyBlockMap[y * bmapwidth + x]; link != nullptr; link = link->next)
			{
				if (link->polyobj == this)
				{
					link->polyobj = nullptr;
					break;
				}
			}
		}
	}
}
