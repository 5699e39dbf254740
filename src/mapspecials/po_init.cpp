// Building the polyobjects at level start: their sides from a start line or
// from explicit lines, their lines and vertices, the move from the anchor to
// the start spot, and their own blockmap.

#include <algorithm>
#include <cmath>

#include "console/c_console.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/po_man.h"
#include "mapspecials/portal.h"
#include "swrenderer/view/r_viewpoint.h"

namespace
{

// The line specials and spawn-record types the build reads: a line's special is compared against
// the first two, a record's type against the last four.
enum
{
	PolySpecialStartLine = 1,
	PolySpecialExplicitLine = 5,
	PolySpawnAnchor = 11,
	PolySpawnPlain = 12,
	PolySpawnCrushing = 13,
	PolySpawnHurting = 14,
};

// The sides whose lines are start or explicit lines, in side order; only
// used while PO_Init runs.
TArray<side_t *> candidateSides;

// The vertex's index in the level's vertex array, found by pointer difference, so the vertex must
// lie in that array.
int PolyVertexNumber(const vertex_t *vertex)
{
	return int(vertex - level.vertexes.Data());
}

int PolyLineSide(const side_t *side)
{
	return side->linedef->sidedef[0] == side ? 0 : 1;
}

// The vertex the side starts at as it faces: v1 for a front side, v2 for a back side. PolySideEnd
// gives the other one.
vertex_t *PolySideStart(const side_t *side)
{
	return PolyLineSide(side) == 0 ? side->linedef->v1 : side->linedef->v2;
}

vertex_t *PolySideEnd(const side_t *side)
{
	return PolyLineSide(side) == 0 ? side->linedef->v2 : side->linedef->v1;
}

// Every side that starts at a vertex reachable from the start side's first
// vertex, whatever line it belongs to: a loop that never closes gives what
// it reaches, and each vertex is walked once.
void PolyVertexWalk(FPolyObj &po, side_t *start)
{
	// vertexList is both the queue and the set of vertices seen: i walks it while new end vertices
	// are appended, and the walk stops when no new vertex turns up.
	TArray<int> vertexList;
	vertexList.Push(PolyVertexNumber(PolySideStart(start)));
	for (unsigned i = 0; i < vertexList.Size(); i++)
	{
		const int vertex = vertexList[i];
		if (unsigned(vertex) >= sidetemp.Size())
			continue;
		// The chain starts at the vertex's entry and follows next through entries indexed by side
		// number. A negative or out-of-range index ends it.
		for (int s = sidetemp[unsigned(vertex)].first; s >= 0 && unsigned(s) < level.sides.Size();
		     s = sidetemp[unsigned(s)].next)
		{
			side_t *side = &level.sides[unsigned(s)];
			po.wallSides.Push(side);
			const int end = PolyVertexNumber(PolySideEnd(side));
			bool listed = false;
			// An end already listed is not walked again, so a square whose corners each start one
			// side pushes four sides and lists four vertices.
			for (unsigned j = vertexList.Size(); j-- > 0;)
			{
				if (vertexList[j] == end)
				{
					listed = true;
					break;
				}
			}
			if (!listed)
				vertexList.Push(end);
		}
	}
}

// Plain start spots do no crush damage and crushing and hurting ones do 3; only hurting ones hurt
// on contact.
void PolySetKind(FPolyObj &po, int number, int kind)
{
	po.crushDamage = kind == PolySpawnPlain ? 0 : 3;
	po.hurtOnContact = kind == PolySpawnHurting;
	po.number = number;
}

bool PolyFromStartLine(FPolyObj &po, int number, int kind)
{
	for (side_t *side : candidateSides)
	{
		po.blocked = false;
		po.hasPortals = 0;
		line_t *line = side->linedef;
		if (line->special != PolySpecialStartLine || line->args[0] != number)
			continue;
		// The special and number are wiped so that the line matches no later search for the same
		// number.
		line->special = 0;
		line->args[0] = 0;
		PolyVertexWalk(po, side);
		po.mirrorNumber = line->args[1];
		PolySetKind(po, number, kind);
		// Values from 0 to 4095 are kept; anything else, a negative value too through the unsigned
		// cast, becomes 0.
		po.soundSequence = unsigned(line->args[2]) < 4096u ? line->args[2] : 0;
		return true;
	}
	return false;
}

// False when the record is abandoned.
bool PolyFromExplicitLines(FPolyObj &po, int number, int kind)
{
	// args[1] is a line's order; after sorting, the first line's args[2] gives the mirror and
	// args[3] the sound sequence.
	for (side_t *side : candidateSides)
	{
		line_t *line = side->linedef;
		if (line->special != PolySpecialExplicitLine || line->args[0] != number)
			continue;
		// An order of 0 abandons the whole polyobject, returning before the sort.
		if (line->args[1] == 0)
		{
			Printf("\034GSpawnPolyobj: Explicit line missing order number in poly %d, linedef %d.\n", number,
			    int(line - level.lines.Data()));
			return false;
		}
		po.wallSides.Push(side);
	}
	// Stable, so that equal orders keep their side order on every build.
	std::stable_sort(po.wallSides.begin(), po.wallSides.end(),
	    [](const side_t *a, const side_t *b) { return a->linedef->args[1] < b->linedef->args[1]; });
	if (po.wallSides.Size() == 0)
	{
		Printf("\034GSpawnPolyobj: Poly %d does not exist\n", number);
		return false;
	}
	const line_t *first = po.wallSides[0]->linedef;
	PolySetKind(po, number, kind);
	po.soundSequence = first->args[3];
	po.mirrorNumber = first->args[2];
	return true;
}

void PolyAddVertex(FPolyObj &po, vertex_t *vertex)
{
	for (unsigned i = po.wallVertices.Size(); i-- > 0;)
	{
		if (po.wallVertices[i] == vertex)
			return;
	}
	po.wallVertices.Push(vertex);
}

void PolyCollectLines(FPolyObj &po)
{
	// A fresh stamp marks lines already taken, so a line with both sides in the polyobject is
	// listed once.
	const int stamp = ValidCountNext();
	for (side_t *side : po.wallSides)
	{
		line_t *line = side->linedef;
		if (line->validcount == stamp)
			continue;
		// A linked passable portal raises hasPortals to 2 and nothing lowers it, so one linked
		// portal among plain ones still gives 2.
		if (line->portalindex < linePortals.Size())
		{
			const FLinePortal &portal = linePortals[line->portalindex];
			if (portal.mKindFlags & PortalFlagPassable)
				po.hasPortals = std::max<uint8_t>(po.hasPortals, portal.mType == LinePortalLinked ? 2 : 1);
		}
		line->validcount = stamp;
		po.wallLines.Push(line);
		PolyAddVertex(po, line->v1);
		PolyAddVertex(po, line->v2);
	}
	po.wallSides.ShrinkToFit();
	po.wallLines.ShrinkToFit();
	po.wallVertices.ShrinkToFit();
}

// The record's angle field carries the number. When both searches fail, PolyCollectLines is not
// run and PolySetKind never set the number, so the entry has no lines or vertices and number 0.
void PolySpawn(FPolyObj &po, const FPolySpawnRecord &record)
{
	po.position = record.pos;
	const int number = record.angle;
	PolyFromStartLine(po, number, record.type);
	if (po.wallSides.Size() == 0 && !PolyFromExplicitLines(po, number, record.type))
		return;
	PolyCollectLines(po);
}

// Shifts every vertex by position minus anchor. With the anchor at (100, 0) and the start spot at
// (0, 0), delta is (100, 0) and a vertex at (110, 5) ends at (10, 5).
void PolyTranslateToStartSpot(int number, const DVector2 &anchor)
{
	FPolyObj *po = PO_GetPolyobj(number);
	if (po == nullptr)
	{
		Printf("\034GTranslateToStartSpot: Unable to match polyobj tag: %d\n", number);
		return;
	}
	if (po->wallSides.Size() == 0)
	{
		Printf("\034GTranslateToStartSpot: Anchor point located without a StartSpot point: %d\n", number);
		return;
	}
	// Both arrays are sized to match wallVertices, so each vertex keeps its rest offset and last
	// position at the same index.
	po->restOffsets.Resize(po->wallVertices.Size());
	po->lastPositions.Resize(po->wallVertices.Size());
	const DVector2 delta = anchor - po->position;
	for (side_t *side : po->wallSides)
		side->Flags |= WALLF_POLYOBJ;
	for (line_t *line : po->wallLines)
	{
		line->bbox[BOXTOP] -= delta.Y;
		line->bbox[BOXBOTTOM] -= delta.Y;
		line->bbox[BOXLEFT] -= delta.X;
		line->bbox[BOXRIGHT] -= delta.X;
	}
	for (unsigned i = 0; i < po->wallVertices.Size(); i++)
	{
		vertex_t *v = po->wallVertices[i];
		v->x -= delta.X;
		v->y -= delta.Y;
		// The offset from the start spot at angle 0, which every later turn rotates; for the
		// vertex above it is (10, 5).
		po->restOffsets[i] = DVector2(v->x, v->y) - po->position;
		po->lastPositions[i] = DVector2(v->x, v->y);
	}
	po->CalcCenter();
	po->centroidSubsector = R_PointInSubsector(FloatToFixed(po->centroid.X), FloatToFixed(po->centroid.Y));
}

void PolyCollectCandidates()
{
	candidateSides.Clear();
	for (side_t &side : level.sides)
	{
		if (side.linedef == nullptr)
			continue;
		const int special = side.linedef->special;
		if (special == PolySpecialStartLine || special == PolySpecialExplicitLine)
			candidateSides.Push(&side);
	}
}

void PolyBuildTable()
{
	polyobjs = po_NumPolyobjs > 0 ? new FPolyObj[unsigned(po_NumPolyobjs)] : nullptr; // freed with the level
	int next = 0;
	// link points at the pointer that holds the current record, so a record can be unlinked and
	// freed without a separate previous pointer.
	FPolySpawnRecord **link = &polyspawns;
	while (*link != nullptr)
	{
		FPolySpawnRecord *record = *link;
		// Anchors and unknown types stay in the list for the second pass.
		if (record->type < PolySpawnPlain || record->type > PolySpawnHurting)
		{
			link = &record->next;
			continue;
		}
		// Start spots past the counted number are freed without being built. The list runs from
		// the last spot spawned to the first, so the table holds them in that reverse order.
		if (next < po_NumPolyobjs)
			PolySpawn(polyobjs[next++], *record);
		*link = record->next;
		delete record;
	}
	// Anchors run only after every start spot is built, because PO_GetPolyobj must find the
	// polyobject. Every remaining record is freed and the list ends empty.
	while (polyspawns != nullptr)
	{
		FPolySpawnRecord *record = polyspawns;
		polyspawns = record->next;
		if (record->type == PolySpawnAnchor)
			PolyTranslateToStartSpot(record->angle, record->pos);
		delete record;
	}
}

// Node lengths come from fixed-point deltas: 196608 and 262144 (3 and 4 map units) give len 5. A
// subsector is marked when any seg shows a side that PolyTranslateToStartSpot flagged.
void PolyMarkOrigins()
{
	for (int i = 0; i < numnodes; i++)
	{
		node_t &node = nodes[i];
		const double dx = node.dx / 65536., dy = node.dy / 65536.;
		node.len = float(std::sqrt(dx * dx + dy * dy));
	}
	for (int i = 0; i < numsubsectors; i++)
	{
		subsector_t &sub = subsectors[i];
		for (uint32_t j = 0; j < sub.numsegs; j++)
		{
			const side_t *side = sub.firstseg[j].sidedef;
			if (side != nullptr && (side->Flags & WALLF_POLYOBJ))
			{
				sub.flags |= SSECF_POLYORG;
				break;
			}
		}
	}
}

} // namespace

void PO_Init()
{
	P_ObserveSetupStep("PO_Init");
	// The order matters: candidates come before the table, the anchors' translation before the
	// blockmap links, and the flagged sides before PolyMarkOrigins.
	PolyCollectCandidates();
	PolyBuildTable();
	for (int i = 0; i < po_NumPolyobjs; i++)
	{
		// restOffsets stays empty when no anchor translated the polyobject.
		if (polyobjs[i].restOffsets.Size() == 0)
			Printf("\034GPO_Init: StartSpot located without an Anchor point: %d\n", polyobjs[i].number);
	}
	const int cells = bmapwidth * bmapheight;
	if (cells > 0)
	{
		// Value-initialised, so every cell's list starts empty. With no blockmap cells, nothing is
		// linked.
		PolyBlockMap = new FPolyBlockLink *[unsigned(cells)](); // freed with the level
		for (int i = 0; i < po_NumPolyobjs; i++)
			polyobjs[i].LinkPolyobj();
	}
	candidateSides.Clear();
	candidateSides.ShrinkToFit();
	PolyMarkOrigins();
	// Start and explicit lines that matched no record still hold their special, so it is cleared
	// on every line.
	for (line_t &line : level.lines)
	{
		if (line.special == PolySpecialStartLine || line.special == PolySpecialExplicitLine)
			line.special = 0;
	}
}
